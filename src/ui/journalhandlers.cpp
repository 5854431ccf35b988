// The journal of every game: each event journaled right before the record
// is saved with it, the record brought forward when a crash or failed saves
// left it behind, and the Last Games window on F2.

#include "platform/journalstore.h"
#include "players/record.h"
#include "players/slots.h"
#include "ui/mainwindow.h"
#include "ui/recallwindow.h"
#include "ui/texts.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>

namespace morvessa {

void MainWindow::journal(JournalEntry entry)
{
    // The journal tells once when it starts failing, and play goes on.
    if (m_journal)
        if (const auto message = m_journal->append(entry))
            m_platform.showNotice(this, texts::kGameTitle, *message);
}

void MainWindow::keepEvent(JournalEntry entry)
{
    journal(std::move(entry));
    keepRecord();
}

void MainWindow::journalReset(const Meters& before) { journal(resetEntry(s, before, metersOf(s))); }

namespace {

QString playerOf(const PlayerRecord& record, int slot)
{
    return record.currentPlayer.empty() ? QStringLiteral("player %1").arg(slot)
                                        : QString::fromStdString(record.currentPlayer);
}

} // namespace

void MainWindow::reconcileAllWithJournal()
{
    // What the journal's check finds after the window is up is told as a
    // notice too, for as long as this window is there to show it.
    m_journal->setNoticeHandler([window = QPointer<MainWindow>(this)](const QString& message) {
        if (window)
            window->m_platform.showNotice(window, texts::kGameTitle, message);
    });
    // A crash, or saves that failed, may have left any player's record
    // behind, not only the one the game starts with.
    QStringList told;
    for (const int slot : m_journal->slotsWithEntries()) {
        const std::string section = sectionOfSlot(std::to_string(slot));
        PlayerRecord record;
        readRecord(m_platform.store(), section, record);
        const Reconcile r = m_journal->reconcile(slot, record);
        if (r.state == ReconcileState::Differs) {
            qWarning("journal: player %d: %s", slot, r.message.c_str());
            told << texts::journalDiffersText(playerOf(record, slot));
        }
        if (r.state != ReconcileState::RecordBehind)
            continue;
        setMeters(record, r.meters);
        // The whole record as stored, the meters brought forward.
        reportSave(m_keeper.save(section, record));
        told << texts::journalRestoredText(playerOf(record, slot), r.events);
    }
    if (!told.isEmpty())
        m_platform.showNotice(this, texts::kGameTitle, told.join(QStringLiteral("\r\r")));
}

void MainWindow::reconcileWithJournal()
{
    if (!m_journal)
        return;
    const auto slot = slotNumber(s.playerSlot);
    if (!slot)
        return;
    const Reconcile r = m_journal->reconcile(*slot, s);
    if (r.state != ReconcileState::RecordBehind)
        return;
    setMeters(s, r.meters);
    keepRecord();
    m_platform.showNotice(this, texts::kGameTitle, texts::journalRestoredText(playerOf(s, *slot), r.events));
}

void MainWindow::openRecall()
{
    m_recallWanted = false;
    if (!m_journal || m_shutDown || QApplication::activeModalWidget() || s.autoplayOn > 0)
        return;
    const auto slot = slotNumber(s.playerSlot);
    if (!slot)
        return;
    m_sounds.play(SoundBank::kClick, s.soundOn);
    RecallWindow::open(*this, *m_journal, *slot, m_art);
}

} // namespace morvessa
