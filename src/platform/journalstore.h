#pragma once

#include "engine/journal.h"
#include "platform/privatefiles.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <QObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <thread>
#include <vector>

struct sqlite3;

namespace morvessa {

// The journal of every game, coin, note, guess and reset, one SQLite file per
// user ($XDG_DATA_HOME/Morvessa/journal.sqlite), written ahead (WAL), each
// event in its own transaction. The journal never stands in the way of play:
// every call that fails says so in its result (or a warning in the log) and
// the game goes on. A file that is not a readable database is renamed aside
// and a new one started.
//
// Opening reads only what the start needs; the whole-file check and the trim
// run after it (from kCheckDelayMs on, once the window is up), on a thread of
// their own, and a damaged file they find is
// set aside then, with what was journaled meanwhile carried into the new one.
// Keeps the last kGameCap games of each player: it trims after the open and
// every kTrimEvery games, in slices between the window's events, so up to
// kTrimEvery more may be held between trims.
// Every entry carries its meters, so what is left still checks entry by entry.
class JournalStore {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr int kGameCap = 100000;
    static constexpr int kTrimEvery = 1000;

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

    // The events of the slot the journal owes (could not take, and has not
    // yet named as a gap), to be kept beside the record.
    std::optional<OwedGap> owed(int slot) const;
    // A gap an earlier run owed and kept beside the record, which now holds
    // `after`: named at the next write that works (see payOwed).
    void owe(int slot, const OwedGap& owed, const Meters& after, const std::string& player);
    // Whether that gap is in the journal already (it was journaled, but the
    // record's save that would have let go of it was not made).
    bool holdsGap(int slot, const OwedGap& gap);
    // Journals the gaps owed now, if the journal can be written; true when
    // nothing is owed any more.
    bool payOwed();

    // The slot's last `count` games, newest first, each with the guesses made
    // on its win.
    std::vector<RecalledGame> lastGames(int slot, int count);
    // Every entry of the slot, oldest first.
    std::vector<JournalEntry> entries(int slot, bool* ok = nullptr);
    // The slot's games counted by setting in the file itself (the standing
    // of a long history would otherwise decode every entry); the few games
    // with a column the game never writes so are read whole instead.
    GroupedGames groupedGames(int slot, bool* ok = nullptr);
    std::optional<JournalEntry> lastEntry(int slot);
    // The slots 1..6 that have entries.
    std::vector<int> slotsWithEntries();

    // The record the journal belongs to (an identity kept in both; 0: none
    // yet, as in every journal before this was kept); nothing when the
    // journal cannot be read.
    std::optional<qint32> owner();
    bool setOwner(qint32 record);
    // Another record's journal: kept aside under its own name, and a new one
    // started from the records as they stand (see setRecordSource). The
    // message for the player, which says whether the record at `record`
    // claims a journal of its own (or is new here).
    QString setAsideForeign(const QString& record, bool recordClaimsOne);
    // Entries whose slot is none of the game's (their seq and the slot as
    // stored), at most `limit`, and how many there are in all (-1: the
    // journal could not be read for them).
    std::vector<std::pair<qint64, QString>> straySlots(int limit, qint64& total);

    // The slot's `count` newest entries before `beforeSeq`, newest first.
    std::vector<JournalEntry> newestBefore(int slot, qint64 beforeSeq, int count, bool* ok = nullptr);
    // The slot's journal a page at a time, for the start-up check of its
    // record (reconcileWithJournal).
    std::function<std::vector<JournalEntry>(std::int64_t, int, bool*)> pages(int slot);

    // A damaged file found by the check after the start is told here (the
    // window's notice); without a handler, by the next append.
    void setNoticeHandler(std::function<void(const QString&)> handler);
    // The records as they stand, one Start entry per player who has one: a
    // journal begun after a damaged one was set aside takes up each record
    // from there, so that the audit goes on proving it.
    void setRecordSource(std::function<std::vector<JournalEntry>()> source) { m_recordSource = std::move(source); }
    // Waits for the work after the start (or after a trim was due) and
    // finishes it here: tests, tools and benchmarks.
    void finishBackgroundWork();
    bool backgroundWorkDone() const;
    // Holds the work after the start back until released (tests: what the
    // game does while the check is still under way).
    void holdBackgroundWork(bool hold);
    // The longest the trim has held this thread in one slice, in ms
    // (benchmarks).
    double longestTrimSliceMs() const { return m_longestSlice; }

    // The last failure, for logs and tests; empty when the last call worked.
    QString lastError() const { return m_lastError; }

private:
    bool openFile(QString& error, bool& unreadable);
    bool migrate(int fromVersion, QString& error);
    void close();
    QString renameAside(const QString& why);
    // A new journal where the old one was set aside, its first entries the
    // records' meters; false (and closed) when it could not be started.
    bool startAfresh(QString& error);
    // Commits the gaps the journal owes and then `entry` (none: only the
    // gaps) in one transaction.
    bool insert(JournalEntry* entry, QString& error, bool& unreadable);
    bool insertRows(std::vector<JournalEntry>& rows, QString& error, bool& unreadable);
    // The Start entries of the records whose slot none of `rows` takes up.
    std::vector<JournalEntry> startsBesides(const std::vector<JournalEntry>& rows) const;
    // Sets a damaged file aside, starts a new one with what must be carried
    // (and `entry`), and says so.
    QString restartAfterDamage(const QString& error, JournalEntry* entry);
    bool bindAndRun(JournalEntry& e, QString& error, bool& unreadable);
    // An event the journal could not take, kept to be named as a gap.
    void missed(JournalEntry& entry);
    std::vector<JournalEntry> gapEntries() const;
    // The work after the start, on its own thread: the whole-file check, the
    // rows each slot holds beyond the cap, the log copied into the file.
    // A check also finds what to trim; the trim, once done, is followed by
    // a checkpoint. Ordered so that of two asked for, the larger is kept.
    enum class Job { Checkpoint, Trim, Check };
    struct Background {
        std::thread thread;
        std::atomic<bool> done{false};
        Job job = Job::Check;
        int generation = 0;
        bool damaged = false;
        bool ioError = false; // the check could not read the file whole
        QString error;
        std::vector<qint64> doomed;
        std::mutex handleLock;     // guards the two below
        sqlite3* handle = nullptr; // its connection while open
        bool interrupted = false;  // the store is closing
    };
    void startBackground(Job job);
    void startDeferred();
    static void backgroundWork(Background& b, const QString& path, int cap);
    void takeBackgroundResult();
    void scheduleTrimSlice();
    void trimSlice();
    std::vector<JournalEntry> select(const QString& where, const QVariantList& values, bool* ok = nullptr);
    std::optional<QString> fail(const QString& what, bool tell);
    // A failed query's error as it really was: a read of the disk, or damage.
    QString failureText(const QSqlError& e) const;

    QString m_path;
    QString m_connection;
    int m_gameCap;
    bool m_open = false;
    bool m_readOnly = false;
    std::unique_ptr<QTemporaryDir> m_copy;  // read-only: a private copy of a journal and its log
    int m_version = kSchemaVersion;         // of the file as opened
    bool m_noTable = false;                 // read-only: an empty file
    bool m_failing = false;                 // the last append failed; the next failure is only logged
    std::optional<FileIdentity> m_identity; // the file opened, while it is open
    bool m_openIoError = false;             // the last open failed on a read or write of the disk
    bool m_openDamageCode = false;          // ... on a code SQLite gives damage, or a page the disk would not give
    bool m_openCorrupt = false;             // ... on damaged pages rather than a file that is no database
    bool m_lost = false;                    // renamed or removed under the game: left alone until the next start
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

    static constexpr int kTrimSlice = 100;    // rows a transaction
    static constexpr int kTrimPauseMs = 10;   // between slices
    static constexpr int kCheckDelayMs = 300; // from the open to the check: the window shows first
    std::unique_ptr<QObject> m_context;       // where the work's results are taken in, on this thread
    std::unique_ptr<Background> m_background;
    std::optional<Job> m_again;    // work asked for while some was under way
    std::optional<Job> m_deferred; // the check, until kCheckDelayMs after the open
    std::chrono::steady_clock::time_point m_deferUntil;
    int m_generation = 0;                  // of the file open: a result for an older one is dropped
    bool m_checked = false;                // the open file passed the whole-file check
    std::vector<JournalEntry> m_sinceOpen; // committed before it did
    std::deque<qint64> m_doomed;           // rows the trim still has to delete
    bool m_sliceScheduled = false;
    double m_longestSlice = 0;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_held{false};
    std::function<void(const QString&)> m_onNotice;
    std::function<std::vector<JournalEntry>()> m_recordSource;
    std::optional<QString> m_pendingNotice; // found with no handler: told by the next append
};

} // namespace morvessa
