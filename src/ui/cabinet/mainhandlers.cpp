// The design's handlers of the main window, as entry points: the mode says
// whether the input is taken, and the part or the sequence that owns it
// acts.

#include "engine/spin.h"
#include "engine/step.h"
#include "players/slots.h"
#include "ui/windows/aboutwindow.h"
#include "ui/cabinet/autoplay.h"
#include "ui/cabinet/gamblesequence.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/cabinet/moneyin.h"
#include "ui/windows/optionswindow.h"
#include "ui/cabinet/paylineview.h"
#include "ui/windows/paytablewindow.h"
#include "ui/windows/recallwindow.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/spinsequence.h"
#include "ui/shared/texts.h"
#include "ui/cabinet/viewersequence.h"
#include "ui/cabinet/winpresenter.h"

#include <QApplication>

namespace morvessa {

using Input = WindowMode::Input;

void MainWindow::play_Click(int index)
{
    // Never a spin inside a spin, under a gamble, or once the window is closing.
    if (m_mode.takes(Input::Bet))
        spin(index);
}

void MainWindow::autoplayPress(int index)
{
    // Autoplay presses the bet it holds: the tables say whether a spin may
    // start (never under a gamble), and never inside a spin's last events.
    if (m_mode.accepts(Input::Bet) && !m_mode.spinUnsettled())
        spin(index);
}

void MainWindow::spin(int index)
{
    {
        WindowMode::Busy busy(m_mode);
        // Under autoplay a spin without a win presses its bet button again
        // as its handler's last step, so the next spin starts before the
        // handler ends. Nothing follows that press, so running the next spin
        // right here keeps that order at a constant depth, however long the
        // run of losing spins.
        while (index != 0)
            index = m_spin->once(index);
    }
    afterHandler();
}

void MainWindow::doublebutton_Click()
{
    // One gamble per win, and none while the window is closing.
    if (m_mode.takes(Input::DoubleUp))
        m_gamble->open();
}

void MainWindow::betred_Click() { guess(Guess::Red); }
void MainWindow::betblack_Click() { guess(Guess::Black); }
void MainWindow::suitbet_Click(int index)
{
    step([&] { guess(suitGuess(index)); });
}

void MainWindow::guess(Guess g)
{
    // A press queued behind a lost guess or the collect does nothing.
    if (!m_mode.takes(Input::Guess))
        return;
    {
        WindowMode::Busy busy(m_mode);
        m_gamble->guess(g);
    }
    afterHandler();
}

void MainWindow::cancelbet_Click()
{
    if (!m_mode.takes(Input::Collect))
        return;
    m_gamble->collect();
    if (m_input.recallWanted() && !m_mode.busy())
        openRecall();
}

void MainWindow::payline_Click(int index)
{
    if (m_mode.takes(Input::Lines))
        m_money->chooseLines(index);
}

void MainWindow::COINSIN_Click()
{
    if (m_mode.takes(Input::Coin))
        m_money->coin();
}

void MainWindow::notes_Click()
{
    if (m_mode.takes(Input::Note))
        m_money->note();
}

void MainWindow::autoplayon_Click()
{
    if (m_mode.takes(Input::AutoplayOn))
        m_autoplay->switchOn();
}

void MainWindow::autoplayoff_Click()
{
    if (m_mode.takes(Input::AutoplayOff))
        m_autoplay->switchOff();
}

void MainWindow::tmrautospin_Timer()
{
    // The spin in progress or the gamble decides what comes next.
    if (m_mode.accepts(Input::AutoplayTick))
        m_autoplay->tick();
}

void MainWindow::tmrlineflash_Timer() { m_presenter->lineFlashTick(); }
void MainWindow::Tmrscatters_Timer() { m_presenter->scatterTick(); }
void MainWindow::timerwild_Timer() { m_presenter->wildTick(); }
void MainWindow::Tmrwincounter_Timer() { m_presenter->counterTick(); }

void MainWindow::Mnupaylines_Click()
{
    // Autoplay locks the menu item; an entry from code still finds the
    // viewer open to it, and the viewer then holds autoplay while it is up.
    if (m_mode.accepts(Input::ViewerOpen)) {
        m_viewerLine = 0;
        m_viewer->enter();
    }
}

void MainWindow::lin_MouseMove(int index)
{
    if (m_mode.takesMarker(index))
        m_lines->drawOnly(index);
}

void MainWindow::Btnreturn2game_Click()
{
    if (m_mode.takes(Input::ViewerReturn))
        m_viewer->leave();
}

// The secondary windows block the main window by their modality while they
// are open; it keeps its look under them.
void MainWindow::mnuplayer_Click()
{
    // The gamble holds a stake that the options window's saves would miss.
    if (!m_mode.takes(Input::Options))
        return;
    m_machine.click();
    step([&] { m_mode.setWinToGamble(false); });
    auto* options = new OptionsWindow(*this, m_books, m_listener, m_platform, s);
    connect(options, &OptionsWindow::playerShown, this, &MainWindow::showPlayer);
    connect(options, &OptionsWindow::creditMetersCleared, this, &MainWindow::clearCreditMeters);
    connect(options, &OptionsWindow::optionsDone, this, &MainWindow::afterOptions);
    options->Form_Load();
}

void MainWindow::mnuptble_Click()
{
    if (!m_mode.takes(Input::PayTable))
        return;
    m_machine.click();
    m_machine.showNoMoney(false);
    auto* pays = new PayTableWindow(*this, m_art);
    pays->show();
    pays->activateWindow();
    pays->CenterForm();
}

void MainWindow::mnuabout_Click()
{
    if (!m_mode.takes(Input::About))
        return;
    m_machine.click();
    auto* about = new AboutWindow(*this, m_platform, m_art);
    about->Form_Load();
    about->show();
    about->activateWindow(); // so that Enter and Escape reach it at once
    about->lblTitle->show();
    about->centreform();
}

void MainWindow::showPlayer(bool capitals)
{
    m_machine.showCredit();
    const QString name = QString::fromStdString(s.currentPlayer);
    setWindowTitle(texts::playerCaption(capitals ? name.toUpper() : name));
}

void MainWindow::clearCreditMeters() { m_machine.clearCredit(); }

void MainWindow::afterOptions()
{
    m_reels->hideBoxes();
    m_mode.setWinToGamble(false);
}

void MainWindow::openRecall()
{
    m_input.wantRecall(false);
    JournalStore* journal = m_books.journal();
    if (!journal || m_mode.down() || QApplication::activeModalWidget() || !m_mode.accepts(Input::Recall))
        return;
    const auto slot = slotNumber(s.playerSlot);
    if (!slot)
        return;
    m_machine.click();
    RecallWindow::open(*this, *journal, *slot, m_art);
}

} // namespace morvessa
