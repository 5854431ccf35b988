#include "ui/cabinet/spinsequence.h"

#include "engine/money.h"
#include "engine/reelanimation.h"
#include "engine/spin.h"
#include "engine/spoken.h"
#include "engine/step.h"
#include "ui/shared/announcer.h"
#include "ui/shared/artwork.h"
#include "ui/cabinet/autoplay.h"
#include "ui/cabinet/bookkeeper.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/controlbar.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/shared/texts.h"
#include "ui/cabinet/winpresenter.h"

#include <algorithm>

namespace morvessa {

// The cabinet's part at the points of the spin chain where it acts.
struct SpinSequence::Hooks {
    SpinSequence& q;

    // The start of each chain: presentation stopped, markers and boxes reset.
    void chainStarting()
    {
        Cabinet& c = q.c;
        ++q.m_spinChains;
        step([&] { c.mode.setWinToGamble(false); });
        c.presenter.stopForChain();
        c.lines.resetForSpin();
        c.platform.processEvents();
        c.reels.resetBoxes(c.art.scatterFrame(11));
        c.presenter.run(WinPresenter::Animation::Scatters, false);
    }
    void scatterPaid() { q.c.presenter.run(WinPresenter::Animation::Scatters, true); }
    void betBooked() { q.c.showTotalBet(); }
};

SpinSequence::SpinSequence(Cabinet& cabinet, Autoplay& autoplay)
    : c(cabinet)
    , m_autoplay(autoplay)
{
}

int SpinSequence::once(int index)
{
    MachineState& s = c.s;
    c.click();
    s.autoplayTicks = 0;
    s.gambleStake = 0;
    s.winCounter = 0;
    step([&] { s.betPerLine = betOfButton(index); });
    c.bar.markChoice(s.linesPlayed, s.betPerLine);

    bool shortOfCredit = false;
    step([&] { shortOfCredit = s.totalBet() > s.creditCoins; });
    if (shortOfCredit) {
        c.sounds.heard(CabinetEvent::SpinRefused);
        c.meters.showNoMoney(true);
        c.announcer.announce(texts::kNotEnoughCredit);
        m_autoplay.end();
        c.platform.processEvents();
        return 0;
    }

    if (c.refuseUnlessBooked(meterRoomForSpin(s))) {
        m_autoplay.end();
        return 0;
    }

    // The spin holds the bets, lines, coin, note, Double UP and the markers;
    // the focus on one of them waits on the cabinet until it settles.
    c.mode.startSpin();
    c.meters.showNoMoney(false);
    c.presenter.stopForSpin();
    c.meters.showWinText(texts::kGoodLuck);
    c.meters.clearWonDollars();
    c.showTotalBet();
    c.showCredit();
    c.presenter.run(WinPresenter::Animation::Counter, false);

    s.scatterCell.fill(0);
    s.lineMatchCount.fill(0);

    SpinReel1();
    c.mode.endSpin();

    c.platform.processEvents();
    c.mode.settleSpin();
    if (s.spinWin > 0 || !c.mode.autoplay() || !c.mode.running() || c.mode.gambleShown())
        return 0;
    const int button = buttonOfBet(s.betPerLine);
    if (button == 1)
        c.platform.processEvents();
    return button;
}

void SpinSequence::SpinReel1()
{
    const Meters before = c.books.metersOnDisk();
    PlatformRandom rng{c.platform};
    m_spinChains = 0;
    spinUntilAccepted(c.s, rng, Hooks{*this});
    // The result stands from here on: on disk it is whole, win included,
    // even while the reels still turn.
    c.books.setWinPending(true);
    c.books.keepEvent(gameEntry(c.s, m_spinChains - 1, before, c.books.metersOnDisk()));
    EvaluateSpin();
}

// What the evaluation does once the payout control has let a result stand:
// credit shown, reels landed, win sound, win paid, presentation started.
void SpinSequence::EvaluateSpin()
{
    MachineState& s = c.s;
    c.showCredit();
    c.platform.processEvents();

    runReelAnimation();

    c.sounds.heardWin(settleWinSound(s, c.presenter.lineFlashActive()));

    c.platform.processEvents();
    step([&] { addTo(s.creditCoins, s.spinWin); });
    c.books.setWinPending(false);
    c.books.keepRecord();
    c.meters.showBank(s.creditCoins);
    c.showTotalBet();
    if (s.spinWin < 1)
        c.meters.showWinText(texts::kNoWin);
    else
        c.presenter.run(WinPresenter::Animation::Counter, true);

    const JournalEntry game = gameEntry(s, 0, {}, {});
    c.reels.describe(spoken::reels(game.stops));
    c.announcer.announce(spoken::spinResult(game));
    if (s.spinWin > 0) {
        c.presenter.startWin();
        c.mode.setWinToGamble(true);
    } else {
        c.mode.setWinToGamble(false);
        c.meters.showWinText(texts::kNoWin);
    }
}

void SpinSequence::runReelAnimation()
{
    const auto plan = reelAnimationPlan(c.s.reelTargetTop, c.s.reelSpeed);
    // The waits are kept against the animation's start, not one after the
    // other: painting eats into each wait instead of adding to it, so the
    // spin keeps its pace. A placement that is late still shows, with no
    // wait after it.
    const std::int64_t start = c.platform.monotonicMs();
    std::int64_t due = 0;
    for (const ReelPlacement& p : plan) {
        if (!c.mode.running())
            break; // the player is leaving: land the reels at once
        if (p.landingSound)
            c.sounds.heard(CabinetEvent::ReelLanded);
        for (int r = 1; r <= kReelCount; ++r)
            if (const auto& top = p.top[static_cast<std::size_t>(r - 1)])
                c.reels.placeStrip(r, *top);
        // Each placement must reach the screen now: no events run meanwhile.
        c.reels.repaintNow();
        due += p.waitMs;
        const std::int64_t left = due - (c.platform.monotonicMs() - start);
        c.platform.sleepMs(static_cast<int>(std::max<std::int64_t>(left, 0)));
    }
    for (int r = 1; r <= kReelCount; ++r)
        c.reels.placeStrip(r, c.s.reelTargetTop[r]);
}

} // namespace morvessa
