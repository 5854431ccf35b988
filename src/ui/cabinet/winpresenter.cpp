/*
 * Runs the win presentation on four timers: line flashing, scatter frames, wild frames and the
 * rolling win counter. Each timer's tick asks the engine for that step from the machine state and
 * autoplay, then applies it to the paylines, the reel boxes or the meters. The stop methods group
 * the timers differently for a spin, a chain of draws, the gamble and a full stop.
 */
#include "ui/cabinet/winpresenter.h"

#include "engine/step.h"
#include "engine/timings.h"
#include "presentation/wincounter.h"
#include "presentation/winpresentation.h"
#include "ui/shared/artwork.h"
#include "ui/cabinet/machine.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"

namespace morvessa {

namespace {

// Timers are made stopped; the owner deletes them with itself.
QTimer* designTimer(QObject* owner, const char* name, int ms)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    return t;
}

} // namespace

WinPresenter::WinPresenter(QObject* owner, Machine& machine, Artwork& art, ReelView& reels, PaylineView& lines)
    : QObject(owner)
    , m(machine)
    , s(machine.state())
    , m_art(art)
    , m_reels(reels)
    , m_lines(lines)
{
    setObjectName(QStringLiteral("presenter"));
    tmrlineflash = designTimer(this, "tmrlineflash", timings::kLineFlashMs);
    Tmrscatters = designTimer(this, "Tmrscatters", timings::kScatterFrameMs);
    timerwild = designTimer(this, "timerwild", timings::kWildFrameMs);
    Tmrwincounter = designTimer(this, "Tmrwincounter", timings::kWinCounterMs);
    connect(Tmrwincounter, &QTimer::timeout, this, &WinPresenter::counterTick);
    connect(tmrlineflash, &QTimer::timeout, this, &WinPresenter::lineFlashTick);
    connect(Tmrscatters, &QTimer::timeout, this, &WinPresenter::scatterTick);
    connect(timerwild, &QTimer::timeout, this, &WinPresenter::wildTick);
}

void WinPresenter::startWin()
{
    // The counter restarts from its first step before its timer starts. Scatters are not started
    // here; the spin sequence runs them.
    s.winCounterStep = 1;
    Tmrwincounter->start();
    timerwild->start();
    tmrlineflash->start();
}

void WinPresenter::run(Animation animation, bool on)
{
    // Any value other than Lines, Scatters or Wilds selects the counter timer.
    QTimer* timer = animation == Animation::Lines ? tmrlineflash
        : animation == Animation::Scatters        ? Tmrscatters
        : animation == Animation::Wilds           ? timerwild
                                                  : Tmrwincounter;
    if (on)
        timer->start();
    else
        timer->stop();
}

void WinPresenter::stopForSpin()
{
    tmrlineflash->stop();
    Tmrscatters->stop();
}

void WinPresenter::stopForChain()
{
    // The counter keeps running across a chain, while the wilds stop.
    stopForSpin();
    timerwild->stop();
}

void WinPresenter::stopForGamble()
{
    // The wilds keep running here, unlike in stopForChain.
    stopForSpin();
    Tmrwincounter->stop();
}

void WinPresenter::stopAll()
{
    stopForChain();
    Tmrwincounter->stop();
}

bool WinPresenter::lineFlashActive() const { return tmrlineflash->isActive(); }

void WinPresenter::lineFlashTick()
{
    const LineFlashStep tick = morvessa::lineFlashTick(s, m.mode().autoplay());
    if (tick.line == 0)
        return;
    if (tick.show)
        m_lines.drawPayline(tick.line); // segments past the line's own are left as they are
    else
        m_lines.hideSegments();
    // A line's marker is hidden while its line is drawn and shown again when the segments hide.
    m_lines.showMarker(tick.line, !tick.show);
    // Boxes with no value in the step are left as they are.
    for (int box = 1; box <= 15; ++box)
        if (const auto& visible = tick.box[static_cast<std::size_t>(box)])
            m_reels.showBox(box, *visible);
}

void WinPresenter::scatterTick()
{
    const ScatterStep tick = morvessa::scatterTick(s, m.mode().autoplay());
    step([&] {
        const QPixmap frame = m_art.scatterFrame(tick.frame);
        for (const int box : tick.boxes)
            if (box != 0)
                m_reels.setBoxPicture(box, frame, true);
    });
}

void WinPresenter::wildTick()
{
    const WildStep tick = morvessa::wildTick(s, tmrlineflash->isActive(), m.mode().autoplay());
    if (tick.stop) {
        timerwild->stop();
        return;
    }
    step([&] {
        const QPixmap frame = m_art.wildFrame(tick.frame);
        // Only reels 2 to 4 carry wild frames. Boxes get the frame without being shown, so only
        // boxes already visible change on screen.
        for (int r = 2; r <= 4; ++r)
            if (tick.reel[static_cast<std::size_t>(r - 1)])
                for (const int box : wildBoxesOfReel(r))
                    m_reels.setBoxPicture(box, frame);
    });
}

void WinPresenter::counterTick()
{
    const WinCounterTick tick = morvessa::winCounterTick(s, m.mode().autoplay());
    m.showWon(tick.shown);
    // When the counter finishes, the credit is redrawn and the timer stops itself.
    if (tick.complete) {
        m.showCredit();
        Tmrwincounter->stop();
    }
}

} // namespace morvessa
