/*
 * Runs the options window, from opening through the player slots and option handlers to closing.
 * Form_Load fills the controls from the shared MachineState `s`, and selecting a control, whether
 * the player or the program does it, runs its _Click handler, which writes back into `s`. Saves
 * and the journal go through the bookkeeper, and signals ask the main window to act. Message
 * boxes, processEvents and a slot change let events run, so the window may close meanwhile: a
 * QPointer and m_closed are checked before going on. Closing runs Form_QueryUnload once, then
 * hides the window and deletes it later.
 */
#include "ui/windows/optionswindow.h"

#include "engine/journal.h"
#include "engine/step.h"
#include "players/record.h"
#include "players/slots.h"
#include "ui/shared/announcer.h"
#include "ui/shared/bookkeeper.h"
#include "ui/windows/modalwindow.h"
#include "ui/shared/soundlistener.h"
#include "ui/shared/texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QWindow>

#include <array>

namespace morvessa {

namespace T = optionstexts;

namespace {

// A name is the player's text, never markup, and an "&" in it is a letter,
// not a keyboard accelerator.
QString buttonCaption(const QString& text)
{
    // Each "&" is doubled so the button draws it as a letter: "R&B" becomes "R&&B" and shows as
    // "R&B" with nothing underlined.
    QString t = text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString toQ(const std::string& s) { return QString::fromStdString(s); }

} // namespace

int userCharacterCount(const QString& text)
{
    // Each successful toNextBoundary moves past one grapheme. Empty text finds no boundary and
    // counts 0, and "e" plus a combining accent (two UTF-16 units) counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

OptionsWindow::OptionsWindow(QWidget& main, Bookkeeper& books, SoundListener& sounds, Platform& platform,
                             MachineState& state)
    : QWidget(nullptr, kSecondaryFrame)
    , m_main(&main)
    , m_books(books)
    , m_sounds(sounds)
    , m_platform(platform)
    , s(state)
{
    setObjectName(QStringLiteral("frmmorvessaoptions"));
    // The window deletes itself through Form_QueryUnload's deleteLater instead of on every close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildDesign();
    connectHandlers();
    // Everything here works on the main window and the machine it shows.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

// ---------------------------------------------------------------------------
// Opening and closing

void OptionsWindow::Form_Load()
{
    QPointer<OptionsWindow> self(this);
    // Modality and the transient parent are set before the window is first shown, because modality
    // takes effect at show.
    step([&] { makeModalOver(this, m_main); });
    show();
    activateWindow();
    clickSound();
    // Writes the state before listSlots selects a slot, since that selection loads the slot's
    // record afresh.
    step([&] { save(); });
    listSlots();
    // The slot change let events run: the player may have closed us.
    if (!self || m_closed)
        return;
    // Opening uses its own "on" caption, not the one wincounter_Click sets.
    showWinCounter(T::kCounterOnAtOpening);
    selectReelSpeed();
    // Checking the matching button runs Amtpayout_Click, which writes back the same value. A pay
    // found in no entry leaves every payout button unchecked.
    step([&] {
        for (int k = 0; k < static_cast<int>(kPayouts.size()); ++k)
            if (s.machinePay == kPayouts.at(static_cast<std::size_t>(k)))
                Amtpayout(k)->setChecked(true);
    });
    step([&] {
        // -1 is on and 0 is off, as sounds_Click sets them. Any other value keeps the design's
        // "on" selection, and no handler runs for it.
        if (s.soundOn == -1)
            sounds(1)->setChecked(true);
        else if (s.soundOn == 0)
            sounds(2)->setChecked(true);
    });
    showStatistics(StatisticsMoment::Opening);
    // Offered only where a switch can be tried at all (an X server with
    // RandR; never natively on Wayland).
    step([&] { cmdlargescreen->setEnabled(m_platform.canSwitchScreen()); });
}

void OptionsWindow::closeEvent(QCloseEvent* event)
{
    // The close box and close() go through the same once-only steps, and the event is accepted
    // even when they have already run.
    closeWindow();
    event->accept();
}

void OptionsWindow::closeWindow()
{
    if (!m_closed)
        Form_QueryUnload();
}

void OptionsWindow::Form_QueryUnload()
{
    // Set first, so a close reached again during the sound or the signals below does nothing, and
    // the checks in Form_Load and machine_Click stop there.
    m_closed = true;
    clickSound();
    step([&] {
        if (m_main)
            emit optionsDone();
    });
    // Comes before the save below, which writes whatever it leaves in `s`.
    settleReelSpeed(s);
    step([&] { save(); });
    player1->clear();
    step([&] {
        if (!m_main)
            return;
        m_main->show();
        emit optionsDone();
    });
    // deleteLater waits for the event loop, so a handler still on the stack that called
    // closeWindow can return first.
    hide();
    deleteLater();
}

// ---------------------------------------------------------------------------
// Player slots

void OptionsWindow::listSlots()
{
    for (int n = 1; n <= kSlotCount; ++n)
        step([&] {
            const std::string name = m_platform.store().read(sectionOfSlot(std::to_string(n)), keys::currentPlayer);
            // A slot with no stored name shows the vacant caption, and any other name is shown in
            // capitals.
            machine(n)->setText(name.empty() ? toQ(std::string(kVacant)) : buttonCaption(toQ(name).toUpper()));
        });
    // Selecting the slot's button loads its record afresh (machine_Click).
    step([&] {
        // No slot number leaves every slot unchecked. Checking a button that is not yet checked
        // runs machine_Click.
        if (const auto n = slotNumber(s.playerSlot))
            machine(*n)->setChecked(true);
    });
}

void OptionsWindow::machine_Click(int index)
{
    QPointer<OptionsWindow> self(this);
    // The spin count text from the change is kept for the statistics and for a reset.
    step([&] { m_spinCount = changeSlot(m_platform.store(), s, index); });
    step([&] {
        if (m_main)
            m_books.reconcileWithJournal();
    });
    player1->setFocus();
    // Events run here, so the player may close the window before the slot is shown.
    m_platform.processEvents();
    if (!self || m_closed)
        return;
    step([&] {
        if (m_main)
            emit playerShown(true);
    });
    step([&] {
        machine(index)->setText(s.currentPlayer.empty() ? toQ(std::string(kVacant)) : buttonCaption(nameInCapitals()));
    });
    showStatistics(StatisticsMoment::SlotChange);
    showWinCounter(T::kCounterOnAtOpening);
    selectReelSpeed();
}

void OptionsWindow::player1_KeyPress(int keyAscii)
{
    // Return and Enter reach here as 13 through eventFilter.
    if (keyAscii != 13)
        return;
    const QString typed = player1->text();
    // An empty name, or one over kMaxNameCharacters graphemes, is refused, and the current name
    // stays.
    if (typed.isEmpty() || userCharacterCount(typed) > kMaxNameCharacters) {
        QPointer<OptionsWindow> self(this);
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, T::kMessageTitle,
                              typed.isEmpty() ? T::kNothingEntered : T::kNameTooLong);
        if (!self || m_closed)
            return;
        player1->clear();
        // Shows the current name again, unchanged.
        lblcurrentplayer->setText(T::kEnteredPlayerPrefix + nameInCapitals());
        return;
    }
    // Stored as UTF-8.
    s.currentPlayer = typed.toStdString();
    player1->clear();
    lblcurrentplayer->setText(T::kEnteredPlayerPrefix + nameInCapitals());
    step([&] {
        if (m_main)
            emit playerShown(true);
    });
    step([&] {
        const auto n = slotNumber(s.playerSlot);
        machine(n ? *n : 0)->setText(buttonCaption(nameInCapitals()));
    });
    step([&] { save(); });
    if (m_announcer)
        m_announcer->announce(QStringLiteral("Name saved: %1").arg(nameInCapitals()));
}

void OptionsWindow::Btndeletedetails_Click()
{
    QPointer<OptionsWindow> self(this);
    // Any answer but Yes leaves the statistics alone, and the window closes either way.
    const auto answer = m_platform.messageBox(this, Platform::Icon::Stop, Platform::Buttons::YesNo, T::kMessageTitle,
                                              T::kResetQuestion);
    if (!self || m_closed)
        return;
    if (answer == Platform::Answer::Yes) {
        // Taken before the reset, so the journal records the meters that were cleared.
        const Meters before = metersOf(s);
        resetStatistics(s);
        m_spinCount = "0";
        step([&] {
            if (m_main) {
                m_books.journalReset(before);
                m_books.saveFromOptions(m_spinCount);
            }
        });
        showStatistics(StatisticsMoment::Reset);
        // The meters show nothing until the credit next changes.
        step([&] {
            if (m_main)
                emit creditMetersCleared();
        });
    }
    closeWindow();
}

void OptionsWindow::showStatistics(StatisticsMoment moment)
{
    // Each text is optional for the moment given, and a label left without one keeps what it
    // shows.
    const StatisticsTexts t = statisticsTexts(moment, s, nameInCapitals().toStdString(), m_spinCount);
    const auto put = [](QLabel* l, const std::optional<std::string>& text) {
        if (text)
            l->setText(toQ(*text));
    };
    put(lblcurrentplayer, t.currentPlayer);
    put(lblgames, t.games);
    put(lblwager, t.wager);
    put(lbltotalwon, t.totalWon);
    put(lblwinlose, t.winLose);
    put(lblreturned, t.returned);
    put(lblinvested, t.invested);
    put(lblfreespins, t.freeSpins);
}

// ---------------------------------------------------------------------------
// Options

void OptionsWindow::showWinCounter(const QString& onCaption)
{
    step([&] {
        // Any winRollMode other than 1 counts as off.
        if (s.winRollMode == 1) {
            wincounter(1)->setText(onCaption);
            wincounter(1)->setChecked(true);
        } else {
            wincounter(2)->setText(T::kCounterOff);
            wincounter(2)->setChecked(true);
        }
    });
}

void OptionsWindow::selectReelSpeed()
{
    step([&] {
        // A speed missing from kReelSpeeds leaves every speed button unchecked and speedlab
        // unchanged.
        for (int k = 0; k < static_cast<int>(kReelSpeeds.size()); ++k)
            if (s.reelSpeed == kReelSpeeds.at(static_cast<std::size_t>(k)))
                setspeed(k)->setChecked(true);
    });
}

void OptionsWindow::Amtpayout_Click(int index)
{
    if (index >= 0 && index < static_cast<int>(kPayouts.size()))
        s.machinePay = kPayouts.at(static_cast<std::size_t>(index));
}

void OptionsWindow::setspeed_Click(int index)
{
    if (index < 0 || index >= static_cast<int>(kReelSpeeds.size()))
        return;
    s.reelSpeed = kReelSpeeds.at(static_cast<std::size_t>(index));
    // The caption is 1-based: index 0 shows the prefix followed by "1".
    speedlab->setText(T::kSpeedPrefix + QString::number(index + 1));
}

void OptionsWindow::sounds_Click(int index)
{
    if (index == 1)
        s.soundOn = -1;
    else if (index == 2)
        s.soundOn = 0;
}

void OptionsWindow::wincounter_Click(int index)
{
    // Only the chosen button shows a caption, and the other is blanked.
    if (index == 1) {
        s.winRollMode = 1;
        wincounter(1)->setText(T::kCounterOn);
        wincounter(2)->setText(QString());
    } else if (index == 2) {
        s.winRollMode = 0;
        wincounter(2)->setText(T::kCounterOff);
        wincounter(1)->setText(QString());
    }
}

// ---------------------------------------------------------------------------
// Buttons

void OptionsWindow::btnokplayer_Click()
{
    // Saves here, and closeWindow's steps save again after settling the reel speed.
    clickSound();
    step([&] { save(); });
    player1->clear();
    settleReelSpeed(s);
    closeWindow();
}

void OptionsWindow::cmdlargescreen_Click()
{
    QPointer<OptionsWindow> self(this);
    // A 1024 x 768 screen differs on both sides, so the switch to 800 x 600 is tried.
    const QSize screen = m_platform.screenSize();
    // Either side at its 800 x 600 value counts as "already" (so a 800 x 768
    // screen is left alone).
    if (screen.width() != 800 && screen.height() != 600) {
        // A switch refused leaves the screen as it was; the player hears so
        // rather than wonder.
        if (!m_platform.setScreen800x600())
            m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, T::kMessageTitle,
                                  T::kSwitchFailed);
    } else
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, T::kMessageTitle,
                              T::kAlready800x600);
    if (!self || m_closed)
        return;
    // Lets the screen change settle before closing, and the window may be gone afterwards.
    m_platform.processEvents();
    if (self)
        closeWindow();
}

void OptionsWindow::cmdorigonal_Click()
{
    // Restores the screen, then closes.
    m_platform.restoreScreen();
    closeWindow();
}

// ---------------------------------------------------------------------------

void OptionsWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as its close box does.
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // player1 gets this filter in buildDesign.
    if (watched == player1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            player1_KeyPress(13);
            return true; // Enter never reaches the box
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsWindow::save()
{
    // Saves with an empty spin count, and only while the main window, which owns the bookkeeper,
    // exists.
    if (m_main)
        m_books.saveFromOptions({});
}

void OptionsWindow::clickSound()
{
    // The sounds belong to the main window, so the click is skipped once it is gone.
    if (m_main)
        m_sounds.heard(CabinetEvent::Click);
}

// Upper-cased by QString's Unicode mapping, so a non-ASCII name is capitalised too.
QString OptionsWindow::nameInCapitals() const { return toQ(s.currentPlayer).toUpper(); }

} // namespace morvessa
