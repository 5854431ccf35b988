#include "ui/cabinet/autoplay.h"

#include "engine/spin.h"
#include "engine/step.h"
#include "engine/timings.h"
#include "players/record.h"
#include "ui/shared/bookkeeper.h"
#include "ui/cabinet/machine.h"
#include "ui/shared/texts.h"

namespace morvessa {

namespace {

const QString kAutoplayNotice = QStringLiteral(" ..............PLEASE READ.................\r"
                                               " When you use AUTOPLAY all other Functions are\r"
                                               "   unavailable to you until you turn the AUTOPLAY OFF \r"
                                               " To turn AUTOPLAY OFF Click on the AUTOPLAYOFF button.\r"
                                               "  \r"
                                               "  This message will not appear again");

} // namespace

Autoplay::Autoplay(QObject* owner, Machine& machine, std::function<void(int)> pressBet)
    : QObject(owner)
    , m(machine)
    , m_pressBet(std::move(pressBet))
{
    setObjectName(QStringLiteral("autoplay"));
    tmrautospin = new QTimer(this);
    tmrautospin->setObjectName(QStringLiteral("tmrautospin"));
    tmrautospin->setInterval(timings::kAutoplayTickMs);
    connect(tmrautospin, &QTimer::timeout, this, &Autoplay::due);
}

void Autoplay::switchOn()
{
    Store& store = m.platform().store();
    if (const auto flag = parseInt16(store.read(keys::noticeSection, keys::autoplayNotice)))
        m_notice = *flag;
    if (m_notice == 0)
        m.inform(kAutoplayNotice);
    m_notice = -1;
    store.write(keys::noticeSection, keys::autoplayNotice, "-1");
    m.books().commitStore();
    tmrautospin->start();
    // Autoplay's off button takes the place of its on button, the menus it
    // locks go off; the focus of the on button goes where the mode says.
    m.mode().setAutoplay(true);
    m.tell(CabinetEvent::AutoplayOn);
    // Switched on where a running spin lets events run, or under an open
    // gamble, the press is refused: the spin's end or the autoplay timer
    // carries autoplay on from there.
    const int button = buttonOfBet(m.state().betPerLine);
    if (button != 0)
        m_pressBet(button);
}

void Autoplay::tick()
{
    MachineState& s = m.state();
    if (m.mode().autoplay() && s.autoplayTicks >= s.autoplayDelay) {
        s.autoplayTicks = 0;
        s.autoplayDelay = 0;
        const int button = buttonOfBet(s.betPerLine);
        if (button == 1)
            m.platform().processEvents();
        if (button != 0)
            m_pressBet(button);
    }
}

void Autoplay::end()
{
    if (m.mode().autoplay())
        m.tell(CabinetEvent::AutoplayOff);
    // Its on button back, the menus on, the bets, coin and note free (once
    // a spin under way has settled); the focus goes to the current bet.
    m.mode().setAutoplay(false);
}

void Autoplay::switchOff()
{
    end();
    tmrautospin->stop();
    m.mode().keysBack();
}

void Autoplay::pause() { tmrautospin->stop(); }

void Autoplay::resume()
{
    if (m.mode().autoplay())
        tmrautospin->start();
}

void Autoplay::stopTimer() { tmrautospin->stop(); }

} // namespace morvessa
