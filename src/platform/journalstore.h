#pragma once

#include "engine/journal.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvessa {

// The journal of every game, coin, note, guess and reset, one SQLite file per
// user ($XDG_DATA_HOME/Morvessa/journal.sqlite), written ahead (WAL), each
// event in its own transaction. The journal never stands in the way of play:
// every call that fails says so in its result (or a warning in the log) and
// the game goes on. A file that is not a readable database is renamed aside
// and a new one started.
//
// Keeps the last kGameCap games of each player: it trims at open and every
// kTrimEvery games, so up to kTrimEvery more may be held between trims.
// Every entry carries its meters, so what is left still checks entry by entry.
class JournalStore {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr int kGameCap = 100000;
    static constexpr int kTrimEvery = 1000;
    static constexpr int kSlots = 6;

    // The per-user journal.
    JournalStore();
    // A journal in a file of the caller's choosing (tests, tools), keeping
    // `gameCap` games a player.
    explicit JournalStore(const QString& path, int gameCap = kGameCap);
    // A journal only to be read (morvessa-history): opened read-only, never
    // created, renamed, migrated or trimmed, and no file made beside it; an
    // empty file reads as a journal with no entries. Appends are refused.
    struct ReadOnly {};
    JournalStore(const QString& path, ReadOnly);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    static QString defaultPath();
    QString path() const { return m_path; }

    // Opens, creates or brings the schema up to date. A message for the player
    // when there is something to tell (the file was unreadable and renamed
    // aside, or the journal cannot be used); nothing when all is well. Called
    // by every other call while the journal is not open.
    std::optional<QString> open();
    bool isOpen() const { return m_open; }

    // Commits one event. Fills in its seq and, when 0, its time. A message
    // for the player the first time an append fails after one that worked
    // (and when the file had to be renamed aside); failures after that are
    // only logged, until one succeeds again. The events it could not take
    // are named by a gap entry of their slot (their meters before and after,
    // the time of the first, how many) committed with the next event that
    // it can take, or at the latest when the store closes.
    std::optional<QString> append(JournalEntry& entry);

    // The slot's last `count` games, newest first, each with the guesses made
    // on its win.
    std::vector<RecalledGame> lastGames(int slot, int count);
    // Every entry of the slot, oldest first.
    std::vector<JournalEntry> entries(int slot, bool* ok = nullptr);
    std::optional<JournalEntry> lastEntry(int slot);
    // The slots 1..6 that have entries.
    std::vector<int> slotsWithEntries();
    // Entries whose slot is none of the game's (their seq and the slot as
    // stored), at most `limit`, and how many there are in all (-1: the
    // journal could not be read for them).
    std::vector<std::pair<qint64, QString>> straySlots(int limit, qint64& total);

    // The start-up check of a slot's record against the journal: see
    // RollForward. Reads back from the newest entry only as far as the chain
    // goes. A journal that cannot be read reads as NoJournal.
    Reconcile reconcile(int slot, const PlayerRecord& record);

    // The last failure, for logs and tests; empty when the last call worked.
    QString lastError() const { return m_lastError; }

private:
    bool openFile(QString& error, bool& unreadable);
    bool migrate(int fromVersion, QString& error);
    void close();
    QString renameAside();
    // Commits the gaps the journal owes and then `entry` (none: only the
    // gaps) in one transaction.
    bool insert(JournalEntry* entry, QString& error, bool& unreadable);
    bool bindAndRun(JournalEntry& e, QString& error, bool& unreadable);
    // An event the journal could not take, kept to be named as a gap.
    void missed(JournalEntry& entry);
    std::vector<JournalEntry> gapEntries() const;
    void trim(int slot);
    std::vector<JournalEntry> select(const QString& where, const QVariantList& values, bool* ok = nullptr);
    // The slot's `count` newest entries before `beforeSeq`, newest first.
    std::vector<JournalEntry> newestBefore(int slot, qint64 beforeSeq, int count, bool* ok = nullptr);
    std::optional<QString> fail(const QString& what, bool tell);

    QString m_path;
    QString m_connection;
    int m_gameCap;
    bool m_open = false;
    bool m_readOnly = false;
    int m_version = kSchemaVersion;   // of the file as opened
    bool m_noTable = false;           // read-only: an empty file
    bool m_failing = false;     // the last append failed; the next failure is only logged
    int m_gamesSinceTrim = 0;
    QString m_lastError;
    std::unique_ptr<QSqlQuery> m_insert;

    // The events of each slot the journal could not take since it last took
    // one: from the meters before the first to the meters after the last.
    struct Unjournaled {
        int events = 0;
        std::int64_t firstTimeMs = 0;
        Meters before;
        Meters after;
        std::string player;
    };
    std::map<int, Unjournaled> m_unjournaled;
};

} // namespace morvessa
