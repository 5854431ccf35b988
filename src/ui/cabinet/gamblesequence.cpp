/*
 * Runs the gamble's steps on the shared MachineState through the Machine, the panel and the mode.
 * open has to come first: it stops the win show and puts the mode in its gamble state, and
 * openGamble then sets the stake. guess draws a card, keeps a journal entry with the meters before
 * and after, and either leaves the panel open with the new stake or shows the loss and closes it.
 * collect ends the gamble through collectGamble.
 */
#include "ui/cabinet/gamblesequence.h"

#include "engine/step.h"
#include "engine/timings.h"
#include "ui/shared/bookkeeper.h"
#include "ui/cabinet/gamblepanel.h"
#include "ui/cabinet/machine.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/winpresenter.h"
#include "ui/shared/texts.h"

namespace morvessa {

GambleSequence::GambleSequence(Machine& machine, GamblePanel& panel, ReelView& reels, WinPresenter& presenter)
    : m(machine)
    , s(machine.state())
    , m_panel(panel)
    , m_reels(reels)
    , m_presenter(presenter)
{
}

void GambleSequence::open()
{
    m.click();
    m_panel.open();
    m_reels.hideBoxes();
    m_presenter.stopForGamble();
    // The open gamble shows its panel and holds Double UP, the coin, the
    // lines and the bets (the note as it was).
    m.mode().openGamble();

    openGamble(s);
    m.books().keepRecord();
    m.showWon(s.gambleStake);
    m_panel.showStake(s.gambleStake, true);
    m.showCredit();
    m.tell(CabinetEvent::GambleOpened);
    // Pending events run here, so the opened panel and its meters are painted before the handler
    // goes on.
    m.platform().processEvents();
}

void GambleSequence::guess(Guess g)
{
    Bookkeeper& books = m.books();
    m.click();
    m_panel.hideWonBanner();
    step([&] { s.gambleCardCount = nextCardCount(s.gambleCardCount); });
    m_panel.showAtRisk(s.gambleStake);

    // The meters are read before the draw so the journal entry can pair them with the meters read
    // after the outcome.
    const Meters before = books.metersOnDisk();
    const std::int32_t stakeBefore = s.gambleStake;
    PlatformRandom rng{m.platform()};
    const int card = drawCard(rng);

    step([&] { m_panel.placeHistory(s.gambleCardCount, card); });
    m_panel.showCard(card);
    m.platform().processEvents();

    if (guessWins(g, card)) {
        winGuess(s, g);
        books.keepEvent(guessEntry(s, static_cast<int>(g), card, true, stakeBefore, before, books.metersOnDisk()));
        m_panel.showStake(s.gambleStake, false);
        m_panel.showWonBanner();
        m.tell(CabinetEvent::GambleWon, card);
        return;
    }
    // The mode leaves its guessing state before the entry is kept. A guess press queued during the
    // pause below then finds Input::Guess refused in MainWindow::guess.
    m.mode().loseGamble();
    books.keepEvent(guessEntry(s, static_cast<int>(g), card, false, stakeBefore, before, books.metersOnDisk()));
    m_panel.showLost();
    m.tell(CabinetEvent::GambleLost, card);
    m.platform().processEvents();
    // The wait blocks the handler while the lost card and banner stay up; the mode is still busy,
    // because MainWindow::guess holds WindowMode::Busy around this call.
    m.platform().sleepMs(timings::kLostGuessShownMs);

    m.mode().closeGamble();
    m.showCredit();
    m.showWinText(texts::kNoWin);
    m.clearWonDollars();
}

void GambleSequence::collect()
{
    collectGamble(s);
    m.mode().closeGamble();
    m.books().keepRecord();
    m.showCredit();
    m.showWon(s.gambleStake);
    m.tell(CabinetEvent::WinCollected);
}

} // namespace morvessa
