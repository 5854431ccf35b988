#pragma once

#include "engine/journal.h"
#include "engine/machinestate.h"
#include "engine/windowmode.h"
#include "platform/platform.h"
#include "players/recordkeeper.h"

#include <cstdint>
#include <optional>
#include <string_view>

class QWidget;

namespace morvessa {

class JournalStore;

// The player's money on disk: each event journaled first, then the record
// saved with it, failures told once; the record brought forward from the
// journal when a crash or failed saves left it behind. The game and the
// options window both save through it.
class Bookkeeper {
public:
    Bookkeeper(Platform& platform, MachineState& state, const WindowMode& mode, QWidget& window);

    // The journal of every game; the game plays on without one.
    void setJournal(JournalStore* journal) { m_journal = journal; }
    JournalStore* journal() const { return m_journal; }
    // Opens the journal at the load and brings every player's record up to
    // it. False when nothing was there to open.
    void openJournal();
    // Nothing is saved before the record was read.
    void recordLoaded() { m_loaded = true; }
    bool loaded() const { return m_loaded; }

    // A spin's win counts on disk from the moment the payout control accepts
    // it, until the credit has it.
    void setWinPending(bool pending) { m_winPending = pending; }

    // The record as it must stand on disk now: the pending win in, an open
    // gamble's stake as collected.
    PlayerRecord recordToKeep() const;
    Meters metersOnDisk() const { return metersOf(recordToKeep()); }
    void keepRecord();
    // Journals the event (committed first), then saves the record with it.
    void keepEvent(JournalEntry entry);
    // The settings store's other writes (the autoplay notice), committed.
    void commitStore();
    // The options window's saves: the record as it stands, with the slot's
    // spin count text.
    void saveFromOptions(std::string_view spinCountText);
    // The options window cleared the player's money and statistics.
    void journalReset(const Meters& before);
    // The current player's record one event behind its journal (the game
    // ended between the two writes) is brought to the state it was bound to
    // reach.
    void reconcileWithJournal();
    // The closing save, asked again while it fails and somebody is there to
    // answer.
    void saveAtClose();

private:
    void journalEvent(JournalEntry entry);
    void keepOwedGap(int slot);
    void reconcileAllWithJournal();
    void claimJournal();
    void claimOnceSaved(const RecordKeeper::Outcome& outcome);
    void reportSave(const RecordKeeper::Outcome& outcome);

    Platform& m_platform;
    MachineState& s;
    const WindowMode& m_mode;
    QWidget& m_window;
    RecordKeeper m_keeper;
    JournalStore* m_journal = nullptr;
    bool m_loaded = false;
    bool m_winPending = false;
    std::optional<std::int32_t> m_unclaimed; // the record's new identity, until a save holds it
};

} // namespace morvessa
