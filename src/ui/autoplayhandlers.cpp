// Autoplay, and the payline viewer that pauses it.

#include "engine/spin.h"
#include "engine/step.h"
#include "players/record.h"
#include "presentation/paylines.h"
#include "ui/mainwindow.h"
#include "ui/texts.h"

namespace morvessa {

namespace {

// Shown only while the stored flag reads 0. Each switch-on then writes -1, so the notice appears
// once.
const QString kAutoplayNotice = QStringLiteral(
    " ..............PLEASE READ.................\r"
    " When you use AUTOPLAY all other Functions are\r"
    "   unavailable to you until you turn the AUTOPLAY OFF \r"
    " To turn AUTOPLAY OFF Click on the AUTOPLAYOFF button.\r"
    "  \r"
    "  This message will not appear again");

} // namespace

void MainWindow::autoplayon_Click()
{
    if (m_shutDown)
        return;
    setKeyPreview(false);
    Store& store = m_platform.store();
    // A flag that does not parse, such as a key never stored, leaves m_autoplayNotice as it
    // already is.
    if (const auto flag = parseInt16(store.read(keys::noticeSection, keys::autoplayNotice)))
        m_autoplayNotice = *flag;
    if (m_autoplayNotice == 0)
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                              kAutoplayNotice);
    // The flag is set in memory and in the store and committed before autoplay starts, so later
    // presses skip the notice.
    m_autoplayNotice = -1;
    store.write(keys::noticeSection, keys::autoplayNotice, "-1");
    reportSave(m_keeper.commit());
    tmrautospin->start();
    for (QAction* a : {Mnupaylines, mnuplayer, mnuabout, mnuptble})
        a->setEnabled(false);
    // Any positive value means on: the timer and Btnreturn2game_Click test autoplayOn > 0.
    s.autoplayOn = 10;
    autoplayoff->show();
    autoplayoff->setEnabled(true);
    autoplayon->hide();
    // Switched on where a running spin lets events run, or under an open
    // gamble, the press is refused: the spin's end or the autoplay timer
    // carries autoplay on from there.
    const int button = buttonOfBet(s.betPerLine);
    // Button 0, a bet per line that no bet button carries, presses nothing here.
    if (button != 0)
        play_Click(button);
}

void MainWindow::tmrautospin_Timer()
{
    if (m_spinning || m_gamble != Gamble::Closed)
        return;   // the spin in progress or the gamble decides what comes next
    // autoplayTicks is counted up by the win animations while autoplay runs. Once it reaches the
    // delay both are cleared, so the wait after the next spin starts from zero; a delay of 0 lets
    // the first tick press.
    if (s.autoplayOn > 0 && s.autoplayTicks >= s.autoplayDelay) {
        s.autoplayTicks = 0;
        s.autoplayDelay = 0;
        const int button = buttonOfBet(s.betPerLine);
        if (button == 1)
            m_platform.processEvents();
        if (button != 0)
            play_Click(button);
    }
}

// The timer is left running. Its ticks do nothing while autoplayOn is 0, and autoplayoff_Click
// stops it afterwards.
void MainWindow::endAutoplay()
{
    for (QAction* a : {Mnupaylines, mnuplayer, mnuabout, mnuptble})
        a->setEnabled(true);
    s.autoplayOn = 0;
    autoplayon->show();
    autoplayon->setEnabled(true);
    autoplayoff->hide();
    for (auto* b : play) b->setEnabled(true);
    for (auto* b : payline) b->setEnabled(true);
    COINSIN->setEnabled(true);
    notes->setEnabled(true);
}

void MainWindow::autoplayoff_Click()
{
    endAutoplay();
    tmrautospin->stop();
    setKeyPreview(true);
    // Focus goes to the bet button of the current bet per line, where keys resume.
    step([&] { play(buttonOfBet(s.betPerLine))->setFocus(); });
}

// ---------------------------------------------------------------------------
// The payline viewer

void MainWindow::Mnupaylines_Click()
{
    // Both timers stop, so no line flashes and no autoplay spin runs while the viewer hides the
    // reels.
    tmrlineflash->stop();
    tmrautospin->stop();
    for (auto* segment : Lineflash)
        segment->hide();
    for (int r = 1; r <= kReelCount; ++r) {
        reel[r]->hide();
        Picture[r]->hide();
    }
    // Markers are enabled while the viewer is up. Btnreturn2game_Click disables markers 1 to 25
    // again.
    for (auto* marker : lin) {
        marker->setEnabled(true);
        marker->show();
    }
    for (auto* box : flasher)
        box->hide();
    setKeyPreview(false);
    for (auto* b : play) b->hide();
    for (auto* b : payline) b->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{COINSIN, doublebutton, notes, autoplayon, autoplayoff})
        w->hide();
    for (QAction* a : {mnuplayer, mnuabout, mnuptble, Mnupaylines})
        a->setVisible(false);
    Btnreturn2game->show();
    Btnreturn2game->raise();
}

void MainWindow::lin_MouseMove(int index)
{
    if (index < 1 || index > 26)
        return;
    const int line = index == 26 ? 1 : index;
    drawPayline(line);
    // Segments past this line's count are hidden, so a longer line viewed before leaves none
    // behind. For example, a 2-segment line hides Lineflash 3 to 6.
    for (int k = paylineDrawing(line).segmentCount + 1; k <= 6; ++k)
        Lineflash[k]->hide();
}

void MainWindow::Btnreturn2game_Click()
{
    // Flashing always restarts. The autoplay timer restarts only if autoplayOn is still positive.
    tmrlineflash->start();
    if (s.autoplayOn > 0)
        tmrautospin->start();
    for (auto* segment : Lineflash)
        segment->hide();
    for (int r = 1; r <= kReelCount; ++r) {
        reel[r]->show();
        Picture[r]->show();
    }
    for (auto* box : flasher)
        box->hide();
    setKeyPreview(true);
    for (auto* b : play) {
        b->show();
        b->setEnabled(true);
    }
    for (auto* b : payline) {
        b->show();
        b->setEnabled(true);
    }
    COINSIN->show();
    doublebutton->show();
    // Exactly one of the two autoplay buttons is made visible, chosen by autoplayOn.
    autoplayon->setVisible(s.autoplayOn <= 0);
    autoplayoff->setVisible(s.autoplayOn > 0);
    autoplayon->setEnabled(true);
    notes->show();
    notes->setEnabled(true);
    COINSIN->setEnabled(true);
    for (QAction* a : {mnuplayer, mnuabout, mnuptble, Mnupaylines})
        a->setVisible(true);
    Btnreturn2game->hide();
    // Markers 1 to 25 stay visible but disabled during play. Marker 26 is only shown, and its
    // enabled state is left as it was.
    for (int line = 1; line <= kLineCount; ++line) {
        lin[line]->setEnabled(false);
        lin[line]->show();
    }
    lin[26]->show();
}

} // namespace morvessa
