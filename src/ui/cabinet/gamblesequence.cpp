#include "ui/cabinet/gamblesequence.h"

#include "engine/spoken.h"
#include "engine/step.h"
#include "engine/timings.h"
#include "ui/shared/announcer.h"
#include "ui/cabinet/bookkeeper.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/gamblepanel.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/cabinet/reelview.h"
#include "ui/shared/texts.h"
#include "ui/cabinet/winpresenter.h"

#include <QWidget>

namespace morvessa {

void GambleSequence::open()
{
    MachineState& s = c.s;
    c.click();
    c.panel.open();
    c.reels.hideBoxes();
    c.presenter.stopForGamble();
    // The open gamble shows its panel and holds Double UP, the coin, the
    // lines and the bets (the note as it was).
    c.mode.openGamble();

    openGamble(s);
    c.books.keepRecord();
    c.meters.showWon(s.gambleStake);
    c.panel.showStake(s.gambleStake, true);
    c.showCredit();
    c.announcer.announce(spoken::gambleOpened(s.gambleStake));
    c.platform.processEvents();
}

void GambleSequence::guess(Guess g)
{
    MachineState& s = c.s;
    c.click();
    c.panel.hideWonBanner();
    step([&] { s.gambleCardCount = nextCardCount(s.gambleCardCount); });
    c.panel.showAtRisk(s.gambleStake);

    const Meters before = c.books.metersOnDisk();
    const std::int32_t stakeBefore = s.gambleStake;
    PlatformRandom rng{c.platform};
    const int card = drawCard(rng);

    step([&] { c.panel.placeHistory(s.gambleCardCount, card); });
    c.panel.showCard(card);
    c.platform.processEvents();

    if (guessWins(g, card)) {
        c.sounds.heard(CabinetEvent::GambleWon);
        winGuess(s, g);
        c.books.keepEvent(guessEntry(s, static_cast<int>(g), card, true, stakeBefore, before, c.books.metersOnDisk()));
        c.panel.showStake(s.gambleStake, false);
        c.panel.showWonBanner();
        c.announcer.announce(spoken::guessWon(card, s.gambleStake));
        return;
    }
    c.mode.loseGamble();
    c.books.keepEvent(guessEntry(s, static_cast<int>(g), card, false, stakeBefore, before, c.books.metersOnDisk()));
    c.sounds.heard(CabinetEvent::GambleLost);
    c.panel.showLost();
    c.announcer.announce(spoken::guessLost(card));
    c.platform.processEvents();
    c.platform.sleepMs(timings::kLostGuessShownMs);

    c.mode.closeGamble();
    c.showCredit();
    c.meters.showWinText(texts::kNoWin);
    c.meters.clearWonDollars();
}

void GambleSequence::collect()
{
    MachineState& s = c.s;
    collectGamble(s);
    c.mode.closeGamble();
    c.books.keepRecord();
    c.sounds.heard(CabinetEvent::WinCollected);
    c.showCredit();
    c.meters.showWon(s.gambleStake);
    c.announcer.announce(spoken::winTaken(s.gambleStake));
}

} // namespace morvessa
