#include "ui/cabinet/spinsequence.h"

#include "engine/money.h"
#include "engine/reelanimation.h"
#include "engine/spin.h"
#include "engine/spoken.h"
#include "engine/step.h"
#include "ui/cabinet/autoplay.h"
#include "ui/shared/bookkeeper.h"
#include "ui/cabinet/machine.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/winpresenter.h"
#include "ui/shared/texts.h"

#include <algorithm>

namespace morvessa {

// The cabinet's part at the points of the spin chain where it acts.
struct SpinSequence::Hooks {
    SpinSequence& q;

    // The start of each chain: presentation stopped, markers and boxes reset.
    void chainStarting()
    {
        ++q.m_spinChains;
        step([&] { q.m.mode().setWinToGamble(false); });
        q.m_presenter.stopForChain();
        q.m_lines.resetForSpin();
        q.m.platform().processEvents();
        q.m_reels.resetBoxesForSpin();
        q.m_presenter.run(WinPresenter::Animation::Scatters, false);
    }
    void scatterPaid() { q.m_presenter.run(WinPresenter::Animation::Scatters, true); }
    void betBooked() { q.m.showTotalBet(); }
};

SpinSequence::SpinSequence(Machine& machine, ReelView& reels, PaylineView& lines, WinPresenter& presenter,
                           Autoplay& autoplay)
    : m(machine)
    , s(machine.state())
    , m_reels(reels)
    , m_lines(lines)
    , m_presenter(presenter)
    , m_autoplay(autoplay)
{
}

int SpinSequence::once(int index)
{
    m.click();
    s.autoplayTicks = 0;
    s.gambleStake = 0;
    s.winCounter = 0;
    step([&] { s.betPerLine = betOfButton(index); });
    m.markChoice();

    bool shortOfCredit = false;
    step([&] { shortOfCredit = s.totalBet() > s.creditCoins; });
    if (shortOfCredit) {
        m.showNoMoney(true);
        m.tell(CabinetEvent::SpinRefused);
        m_autoplay.end();
        m.platform().processEvents();
        return 0;
    }

    if (m.refuseUnlessBooked(meterRoomForSpin(s))) {
        m_autoplay.end();
        return 0;
    }

    // The spin holds the bets, lines, coin, note, Double UP and the markers;
    // the focus on one of them waits on the cabinet until it settles.
    m.mode().startSpin();
    m_reels.describe(spoken::kReelsSpinning);
    m.showNoMoney(false);
    m_presenter.stopForSpin();
    m.showWinText(texts::kGoodLuck);
    m.clearWonDollars();
    m.showTotalBet();
    m.showCredit();
    m_presenter.run(WinPresenter::Animation::Counter, false);

    s.scatterCell.fill(0);
    s.lineMatchCount.fill(0);

    SpinReel1();
    m.mode().endSpin();

    m.platform().processEvents();
    m.mode().settleSpin();
    if (s.spinWin > 0 || !m.mode().autoplay() || !m.mode().running() || m.mode().gambleShown())
        return 0;
    const int button = buttonOfBet(s.betPerLine);
    if (button == 1)
        m.platform().processEvents();
    return button;
}

void SpinSequence::SpinReel1()
{
    Bookkeeper& books = m.books();
    const Meters before = books.metersOnDisk();
    PlatformRandom rng{m.platform()};
    m_spinChains = 0;
    spinUntilAccepted(s, rng, Hooks{*this});
    // The result stands from here on: on disk it is whole, win included,
    // even while the reels still turn.
    books.setWinPending(true);
    books.keepEvent(gameEntry(s, m_spinChains - 1, before, books.metersOnDisk()));
    EvaluateSpin();
}

// What the evaluation does once the payout control has let a result stand:
// credit shown, reels landed, win sound, win paid, presentation started.
void SpinSequence::EvaluateSpin()
{
    m.showCredit();
    m.platform().processEvents();

    runReelAnimation();

    m.tell(CabinetEvent::ReelsStopped, settleWinSound(s, m_presenter.lineFlashActive()));

    m.platform().processEvents();
    step([&] { addTo(s.creditCoins, s.spinWin); });
    m.books().setWinPending(false);
    m.books().keepRecord();
    m.showBank();
    m.showTotalBet();
    if (s.spinWin < 1)
        m.showWinText(texts::kNoWin);
    else
        m_presenter.run(WinPresenter::Animation::Counter, true);

    m_reels.describe(spoken::reels(gameEntry(s, 0, {}, {}).stops));
    m.tell(CabinetEvent::SpinResult);
    if (s.spinWin > 0) {
        m_presenter.startWin();
        m.mode().setWinToGamble(true);
    } else {
        m.mode().setWinToGamble(false);
        m.showWinText(texts::kNoWin);
    }
}

void SpinSequence::runReelAnimation()
{
    const auto plan = reelAnimationPlan(s.reelTargetTop, s.reelSpeed);
    // The waits are kept against the animation's start, not one after the
    // other: painting eats into each wait instead of adding to it, so the
    // spin keeps its pace. A placement that is late still shows, with no
    // wait after it.
    Platform& platform = m.platform();
    const std::int64_t start = platform.monotonicMs();
    std::int64_t due = 0;
    for (const ReelPlacement& p : plan) {
        if (!m.mode().running())
            break; // the player is leaving: land the reels at once
        if (p.landingSound)
            m.tell(CabinetEvent::ReelLanded);
        for (int r = 1; r <= kReelCount; ++r)
            if (const auto& top = p.top[static_cast<std::size_t>(r - 1)])
                m_reels.placeStrip(r, *top);
        // Each placement must reach the screen now: no events run meanwhile.
        m_reels.repaintNow();
        due += p.waitMs;
        const std::int64_t left = due - (platform.monotonicMs() - start);
        platform.sleepMs(static_cast<int>(std::max<std::int64_t>(left, 0)));
    }
    for (int r = 1; r <= kReelCount; ++r)
        m_reels.placeStrip(r, s.reelTargetTop[r]);
}

} // namespace morvessa
