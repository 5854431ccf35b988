#include "ui/shared/bookkeeper.h"

#include "engine/step.h"
#include "gamble/gamble.h"
#include "platform/journalstore.h"
#include "players/reconcile.h"
#include "players/record.h"
#include "players/slots.h"
#include "ui/shared/texts.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>

namespace morvessa {

namespace {

QString playerOf(const PlayerRecord& record, int slot)
{
    return record.currentPlayer.empty() ? QStringLiteral("player %1").arg(slot)
                                        : QString::fromStdString(record.currentPlayer);
}

} // namespace

Bookkeeper::Bookkeeper(Platform& platform, MachineState& state, const WindowMode& mode, QWidget& window)
    : m_platform(platform)
    , s(state)
    , m_mode(mode)
    , m_window(window)
    , m_keeper(platform.store())
{
}

PlayerRecord Bookkeeper::recordToKeep() const
{
    if (m_mode.gambleOpen())
        return recordWithStakeCollected(s);
    PlayerRecord record = static_cast<const PlayerRecord&>(s);
    if (m_winPending)
        step([&] { addTo(record.creditCoins, s.spinWin); });
    return record;
}

void Bookkeeper::keepRecord() { reportSave(m_keeper.save(sectionOfSlot(s.playerSlot), recordToKeep())); }

void Bookkeeper::saveFromOptions(std::string_view spinCountText)
{
    reportSave(m_keeper.save(sectionOfSlot(s.playerSlot), s, SaveVariant::WithSpinCount, spinCountText));
}

void Bookkeeper::commitStore() { reportSave(m_keeper.commit()); }

void Bookkeeper::reportSave(const RecordKeeper::Outcome& outcome)
{
    claimOnceSaved(outcome);
    // Told once when saving starts failing; the closing save asks instead.
    if (!outcome.firstFailure || m_mode.closeRequested())
        return;
    m_platform.showNotice(
        &m_window, texts::kGameTitle,
        texts::saveFailedText(QString::fromStdString(m_keeper.location()), QString::fromStdString(outcome.reason)));
}

void Bookkeeper::saveAtClose()
{
    while (m_loaded) {
        const auto outcome = m_keeper.save(sectionOfSlot(s.playerSlot), recordToKeep());
        claimOnceSaved(outcome);
        // Nobody may be there to answer when the system ends the game.
        if (outcome.saved || m_mode.endedBySystem())
            break;
        const auto answer =
            m_platform.messageBox(&m_window, Platform::Icon::Stop, Platform::Buttons::RetryClose, texts::kGameTitle,
                                  texts::closingSaveFailedText(QString::fromStdString(m_keeper.location()),
                                                               QString::fromStdString(outcome.reason)));
        if (answer != Platform::Answer::Retry)
            break;
    }
}

void Bookkeeper::journalEvent(JournalEntry entry)
{
    // The journal tells once when it starts failing, and play goes on.
    if (m_journal)
        if (const auto message = m_journal->append(entry))
            m_platform.showNotice(&m_window, texts::kGameTitle, *message);
    keepOwedGap(entry.slot);
}

void Bookkeeper::keepOwedGap(int slot)
{
    // Written into the store here, committed by the record's save that
    // follows: the gap lives as long as the record does.
    if (!m_journal || slot < 1)
        return;
    const auto gap = m_journal->owed(slot);
    const std::string text = gap ? owedGapText(*gap) : std::string();
    Store& store = m_platform.store();
    const std::string section = sectionOfSlot(std::to_string(slot));
    if (store.read(section, keys::journalGap) != text)
        store.write(section, keys::journalGap, text);
}

void Bookkeeper::keepEvent(JournalEntry entry)
{
    journalEvent(std::move(entry));
    keepRecord();
}

void Bookkeeper::journalReset(const Meters& before) { journalEvent(resetEntry(s, before, metersOf(s))); }

void Bookkeeper::openJournal()
{
    if (!m_journal)
        return;
    m_journal->setRecordSource([&store = m_platform.store()] { return recordStarts(store); });
    if (const auto message = m_journal->open())
        m_platform.showNotice(&m_window, texts::kGameTitle, *message);
    claimJournal();
    reconcileAllWithJournal();
}

void Bookkeeper::claimJournal()
{
    // A journal belongs to one record: the identity kept in both. A record
    // never takes another's events (nor adds its own to them), so another
    // record's journal is set aside and a new one started.
    const auto owner = m_journal->owner();
    if (!owner)
        return; // not readable now: nothing can be taken from it either
    Store& store = m_platform.store();
    const auto id = parseInt32(store.read(keys::journalSection, keys::journalOwner));
    if (id && *id > 0) {
        if (*owner == *id)
            return;
        if (*owner != 0)
            m_platform.showNotice(&m_window, texts::kGameTitle,
                                  m_journal->setAsideForeign(QString::fromStdString(m_keeper.location()), true));
        m_journal->setOwner(*id);
        return;
    }
    // A record without one (new, or written before identities were kept):
    // an unclaimed journal is its own, as it always was.
    if (*owner != 0)
        m_platform.showNotice(&m_window, texts::kGameTitle,
                              m_journal->setAsideForeign(QString::fromStdString(m_keeper.location()), false));
    // Written with the record's next save, not before: nothing is written
    // before the player has done anything. The journal is claimed once the
    // record holds it, or the next start would take it for another's.
    const std::int32_t made = static_cast<std::int32_t>(QRandomGenerator::system()->bounded(1, 0x7fffffff));
    store.write(keys::journalSection, keys::journalOwner, std::to_string(made));
    m_unclaimed = made;
}

void Bookkeeper::claimOnceSaved(const RecordKeeper::Outcome& outcome)
{
    if (outcome.saved && m_unclaimed && m_journal && m_journal->setOwner(*m_unclaimed))
        m_unclaimed.reset();
}

void Bookkeeper::reconcileAllWithJournal()
{
    // What the journal's check finds after the window is up is told as a
    // notice too, for as long as the window is there to show it.
    m_journal->setNoticeHandler(
        [&platform = m_platform, window = QPointer<QWidget>(&m_window)](const QString& message) {
            if (window)
                platform.showNotice(window, texts::kGameTitle, message);
        });
    // Events an earlier run could not journal, kept beside their records:
    // named as gaps now, before the records are checked against the journal.
    Store& store = m_platform.store();
    std::vector<int> owing;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string section = sectionOfSlot(std::to_string(slot));
        const auto gap = parseOwedGap(store.read(section, keys::journalGap));
        if (!gap)
            continue;
        owing.push_back(slot);
        if (m_journal->holdsGap(slot, *gap))
            continue;
        PlayerRecord record;
        readRecord(store, section, record);
        m_journal->owe(slot, *gap, metersOf(record), record.currentPlayer);
    }
    if (!owing.empty() && m_journal->payOwed()) {
        for (const int slot : owing)
            keepOwedGap(slot);
        reportSave(m_keeper.commit());
    }
    // A crash, or saves that failed, may have left any player's record
    // behind, not only the one the game starts with.
    QStringList told;
    for (const int slot : m_journal->slotsWithEntries()) {
        const std::string section = sectionOfSlot(std::to_string(slot));
        PlayerRecord record;
        readRecord(m_platform.store(), section, record);
        const Reconcile r = morvessa::reconcileWithJournal(record, m_journal->pages(slot));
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
        m_platform.showNotice(&m_window, texts::kGameTitle, told.join(QStringLiteral("\r\r")));
}

void Bookkeeper::reconcileWithJournal()
{
    if (!m_journal)
        return;
    const auto slot = slotNumber(s.playerSlot);
    if (!slot)
        return;
    const Reconcile r = morvessa::reconcileWithJournal(s, m_journal->pages(*slot));
    if (r.state != ReconcileState::RecordBehind)
        return;
    setMeters(s, r.meters);
    keepRecord();
    m_platform.showNotice(&m_window, texts::kGameTitle, texts::journalRestoredText(playerOf(s, *slot), r.events));
}

} // namespace morvessa
