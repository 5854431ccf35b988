// The file: where it is, opening it (and the tries a passing read fault
// is given), bringing its schema up to date, its owner, and setting it aside.
#include "platform/journalstore.h"
#include "platform/journalrows.h"

#include "platform/privatefiles.h"
#include "platform/recordlock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace morvessa {

using namespace journalrows;

namespace {

// The schema, one step per version; a new file runs them all, an older one
// the steps it lacks. Each step and its version number commit together.
const auto kStepToV1 = std::to_array<const char*>({
    "CREATE TABLE entries ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " slot INTEGER NOT NULL, kind INTEGER NOT NULL, time_ms INTEGER NOT NULL, player TEXT NOT NULL,"
    " credit_before INTEGER NOT NULL, invested_before INTEGER NOT NULL, wagered_before INTEGER NOT NULL,"
    " won_before INTEGER NOT NULL, games_before INTEGER NOT NULL,"
    " credit_after INTEGER NOT NULL, invested_after INTEGER NOT NULL, wagered_after INTEGER NOT NULL,"
    " won_after INTEGER NOT NULL, games_after INTEGER NOT NULL,"
    " lines INTEGER NOT NULL DEFAULT 0, bet_per_line INTEGER NOT NULL DEFAULT 0,"
    " stop1 INTEGER NOT NULL DEFAULT 0, stop2 INTEGER NOT NULL DEFAULT 0, stop3 INTEGER NOT NULL DEFAULT 0,"
    " stop4 INTEGER NOT NULL DEFAULT 0, stop5 INTEGER NOT NULL DEFAULT 0,"
    " machine_pay INTEGER NOT NULL DEFAULT 0, scatter_count INTEGER NOT NULL DEFAULT 0,"
    " scatter_pay INTEGER NOT NULL DEFAULT 0, win INTEGER NOT NULL DEFAULT 0,"
    " winning_lines TEXT NOT NULL DEFAULT '',"
    " guess INTEGER NOT NULL DEFAULT 0, card INTEGER NOT NULL DEFAULT 0,"
    " stake INTEGER NOT NULL DEFAULT 0, stake_after INTEGER NOT NULL DEFAULT 0,"
    " amount INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX entries_slot_seq ON entries(slot, seq)",
});
// Version 2 counts the results the payout control turned down before each
// game (unknown, NULL, for games journaled before), and indexes entries by
// kind so that the recall finds a player's games without reading the rest.
const auto kStepToV2 = std::to_array<const char*>({
    "ALTER TABLE entries ADD COLUMN rejected INTEGER",
    "DROP INDEX IF EXISTS entries_slot_seq",
    "CREATE INDEX entries_slot_kind_seq ON entries(slot, kind, seq)",
});

} // namespace

JournalStore::JournalStore()
    : JournalStore(defaultPath())
{
}

JournalStore::JournalStore(const QString& path, int gameCap)
    : m_path(path)
    , m_connection(connectionName())
    , m_gameCap(gameCap > 0 ? gameCap : kGameCap)
    , m_context(std::make_unique<QObject>())
{
}

JournalStore::JournalStore(const QString& path, ReadOnly)
    : m_path(path)
    , m_connection(connectionName())
    , m_gameCap(kGameCap)
    , m_readOnly(true)
    , m_context(std::make_unique<QObject>())
{
}

JournalStore::~JournalStore()
{
    // The check under way is let finish (it only reads); its findings and
    // the trim are left for the next start, and no more work is begun.
    m_closing = true;
    m_held = false;
    if (m_background) {
        // A whole-file check of a long history reads for a good part of a
        // second: the game does not wait for it to close.
        const std::lock_guard<std::mutex> lock(m_background->handleLock);
        m_background->interrupted = true;
        if (m_background->handle)
            sqlite3_interrupt(m_background->handle);
    }
    if (m_background && m_background->thread.joinable())
        m_background->thread.join();
    m_background.reset();
    // Events the journal missed and that no later event carried in: one last
    // try, so that the gap is named rather than left as a break in the chain.
    if (!m_unjournaled.empty() && !m_lost && (m_open || (open(), m_open))) {
        QString error;
        bool unreadable = false;
        if (!insert(nullptr, error, unreadable))
            fail(QStringLiteral("the gap of %1 events could not be journaled: %2")
                     .arg(m_unjournaled.begin()->second.events)
                     .arg(error),
                 false);
    }
    close();
}

QString JournalStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Morvessa/journal.sqlite");
}

void JournalStore::close()
{
    m_insert.reset();
    m_identity.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

std::optional<QString> JournalStore::fail(const QString& what, bool tell)
{
    m_lastError = what;
    qWarning("journal: %s", qUtf8Printable(what));
    if (!tell)
        return std::nullopt;
    return what;
}

std::optional<qint32> JournalStore::owner()
{
    if ((!m_open && (open(), !m_open)) || m_noTable)
        return m_noTable ? std::optional<qint32>(0) : std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
        fail(q.lastError().text(), false);
        return std::nullopt;
    }
    return static_cast<qint32>(q.value(0).toLongLong());
}

bool JournalStore::setOwner(qint32 record)
{
    if (m_readOnly || (!m_open && (open(), !m_open)))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("PRAGMA application_id = %1").arg(record))) {
        fail(q.lastError().text(), false);
        return false;
    }
    return true;
}

QString JournalStore::setAsideForeign(const QString& record, bool recordClaimsOne)
{
    const QString aside = renameAside(QStringLiteral("another-record"));
    QString again;
    const bool reopened = !aside.isEmpty() && startAfresh(again);
    // A record that names a journal of its own has met another's; one that
    // names none is new here (its folder moved or removed since, or never
    // played), and the journal is the one its old record kept.
    const QString whose = recordClaimsOne
        ? QStringLiteral("belongs to another player record than %1").arg(QDir::toNativeSeparators(record))
        : QStringLiteral("was kept for a player record that is not at %1 (moved, removed or another's)")
              .arg(QDir::toNativeSeparators(record));
    return *fail(QStringLiteral("The game's journal %1 %2. %3")
                     .arg(QDir::toNativeSeparators(m_path), whose,
                          aside.isEmpty() ? QStringLiteral("It could not be moved aside; play goes on without it.")
                              : reopened  ? QStringLiteral("It was kept as %1 and a new journal was started.")
                                               .arg(QDir::toNativeSeparators(aside))
                                         : QStringLiteral("It was kept as %1; a new one could not be started: %2")
                                               .arg(QDir::toNativeSeparators(aside), again)),
                 true);
}

std::optional<QString> JournalStore::open()
{
    if (m_open)
        return std::nullopt;
    // Whatever now has the name of a journal moved away under the game is
    // not this copy's to write.
    if (m_lost)
        return fail(QStringLiteral("the journal was moved or removed while the game ran"), false);
    QString error;
    bool unreadable = false;
    bool opened = openFile(error, unreadable);
    // Before a file is set aside as damaged, it is read again: what a
    // passing fault of the disk made of it is not the file.
    for (int attempt = 1; !opened && (unreadable || m_openIoError) && !m_readOnly && attempt < kOpenTries; ++attempt) {
        close();
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenPauseMs));
        opened = openFile(error, unreadable);
    }
    bool readFailed = m_openIoError;
    if (!opened && unreadable && m_openDamageCode && !m_readOnly) {
        // A page the disk would not give reads as damage to SQLite: the
        // file is asked whole, on a connection of its own, before it is
        // taken for damaged.
        close();
        const WholeFileCheck whole = askWhole(m_path, {kOpenTries, kOpenPauseMs});
        if (whole.whole)
            opened = openFile(error, unreadable);
        if (!opened && !whole.damaged) {
            unreadable = false;
            readFailed = true;
            if (!whole.whole)
                error = whole.error;
        }
    }
    if (opened) {
        m_lastError.clear();
        return std::nullopt;
    }
    close();
    if (m_readOnly)
        return fail(QStringLiteral("the journal %1 cannot be read: %2").arg(QDir::toNativeSeparators(m_path), error),
                    true);
    // Told here, once: the events that follow only try again.
    m_failing = true;
    if (!unreadable && readFailed)
        return fail(QStringLiteral("The game's journal %1 cannot be read now (%2). It is kept where it is; play goes "
                                   "on, and the journal is tried again at the next event.")
                        .arg(QDir::toNativeSeparators(m_path), error),
                    true);
    if (!unreadable)
        return fail(QStringLiteral("The game's journal %1 cannot be used: %2. Play goes on without it.")
                        .arg(QDir::toNativeSeparators(m_path), error),
                    true);
    // Damaged pages, or no journal at all (another file, or another
    // program's database, under its name).
    const bool damaged = m_openDamageCode && m_openCorrupt;
    const QString aside = renameAside(damaged ? QStringLiteral("damaged") : QStringLiteral("unreadable"));
    const QString what = damaged ? QStringLiteral("was damaged") : QStringLiteral("is no journal the game can read");
    if (aside.isEmpty())
        return fail(
            QStringLiteral("The game's journal %1 %2 (%3) and could not be moved aside. Play goes on without it.")
                .arg(QDir::toNativeSeparators(m_path), what, error),
            true);
    QString again;
    const bool reopened = startAfresh(again);
    m_failing = !reopened;
    return fail(QStringLiteral("The game's journal %1 %2 (%3). It was kept as %4 and %5")
                    .arg(QDir::toNativeSeparators(m_path), what, error, QDir::toNativeSeparators(aside),
                         reopened ? QStringLiteral("a new journal was started.")
                                  : QStringLiteral("a new one could not be started: ") + again),
                true);
}

bool JournalStore::startAfresh(QString& error)
{
    bool unreadable = false;
    bool started = openFile(error, unreadable);
    if (started) {
        // Each record taken up where it stands; the events the journal
        // still owes start their own slot's chain.
        std::vector<JournalEntry> starts = startsBesides(gapEntries());
        if (!starts.empty() && !insertRows(starts, error, unreadable))
            started = false;
    }
    if (!started)
        close();
    return started;
}

bool JournalStore::openFile(QString& error, bool& unreadable)
{
    unreadable = false;
    m_openIoError = false;
    m_openDamageCode = false;
    m_openCorrupt = false;
    m_version = kSchemaVersion;
    m_noTable = false;
    const QFileInfo file(m_path);
    if (!m_readOnly) {
        // The journal's folder is the player's alone (made so when missing).
        if (const auto why = preparePrivateFolder(file.absolutePath())) {
            error = QStringLiteral("its folder cannot be made private (%1)").arg(QString::fromStdString(*why));
            return false;
        }
    }
    // Nobody else's link, and no folder that others can write, where a file
    // could be slipped in under the journal's name.
    if (const auto why = unsafeLocation(m_path)) {
        error = QStringLiteral("it is not safe to use: %1").arg(QString::fromStdString(*why));
        return false;
    }
    if (m_readOnly && !file.exists()) {
        error = QStringLiteral("there is no such file");
        return false;
    }
    if (m_readOnly && !file.isFile()) {
        error = QStringLiteral("it is not a regular file");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid()) {
        error = QStringLiteral("Qt's SQLite driver is not installed");
        return false;
    }
    if (m_readOnly) {
        // Reading changes nothing and makes nothing. A read-only connection
        // to a write-ahead journal still creates its -wal and -shm files
        // when they are missing, so unless the game's log holds something
        // (the game is running, or was killed) the file is read as it stands.
        const QFileInfo wal(m_path + QStringLiteral("-wal"));
        const bool logged = wal.exists() && wal.size() > 0;
        QString reading = file.absoluteFilePath();
        if (logged
            && (!QFileInfo::exists(m_path + QStringLiteral("-shm")) || !RecordLock::heldByAGame(file.absolutePath()))) {
            // A log left by a game that ended without its shared index (or
            // in a folder this user cannot write), or with the index of a
            // game that was killed: SQLite would make the index beside it,
            // or rebuild the one that is there. No game is using it, so a
            // private copy of the file and its log is read instead.
            m_copy = std::make_unique<QTemporaryDir>();
            const QString copy = m_copy->filePath(QStringLiteral("journal.sqlite"));
            if (!m_copy->isValid() || !QFile::copy(m_path, copy)
                || !QFile::copy(wal.filePath(), copy + QStringLiteral("-wal"))) {
                error = QStringLiteral("its log could not be read without writing beside it");
                return false;
            }
            reading = copy;
        }
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(reading).toString(QUrl::FullyEncoded)
                           + (logged ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1")));
    } else {
        db.setDatabaseName(m_path);
    }
    const auto failed = [&](const QSqlError& e) {
        error = e.text();
        unreadable = isUnreadable(e);
        m_openDamageCode = unreadable;
        m_openCorrupt = isCorrupt(e);
        m_openIoError = isIoError(e);
        return false;
    };
    if (!db.open())
        return failed(db.lastError());
    QSqlQuery q(db);
    const auto run = [&](const QString& sql) { return q.exec(sql) || failed(q.lastError()); };
    if (!run(QStringLiteral("PRAGMA user_version")) || !q.next())
        return false;
    const int version = q.value(0).toInt();
    if (version > kSchemaVersion) {
        error = QStringLiteral("it was written by a newer version of the game (schema %1)").arg(version);
        return false;
    }
    // A database whose pages no longer hang together is as unreadable as one
    // that never was a database. The game checks the whole file after its
    // window is up (startBackground); the reading tool before it reads.
    if (m_readOnly) {
        const WholeFileCheck check = checkWholeFile(q, [] { return false; });
        if (!check.whole) {
            error = check.error;
            unreadable = check.damaged;
            m_openIoError = !check.damaged;
            return false;
        }
    }
    if (version == 0) {
        if (!run(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            return false;
        if (q.value(0).toLongLong() != 0) {
            error = QStringLiteral("it holds some other database");
            unreadable = true;
            return false;
        }
    }
    if (m_readOnly) {
        // Read as it stands, in whatever layout it has: nothing is migrated.
        m_version = version;
        m_noTable = version == 0;
        q.finish();
        m_open = true;
        return true;
    }
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        return false;
    if (q.value(0).toString() != QLatin1String("wal")) {
        error = QStringLiteral("write-ahead logging is not available here");
        return false;
    }
    // Each commit reaches the disk before the record's save that follows it.
    if (!run(QStringLiteral("PRAGMA synchronous=FULL")))
        return false;
    // The log is copied into the file by the work after the start and after
    // each trim, on its own thread, not by whichever commit of the game
    // happens to fill it (tens of milliseconds on a long history).
    if (!run(QStringLiteral("PRAGMA wal_autocheckpoint=0")))
        return false;
    q.finish();
    if (!migrate(version, error))
        return false;

    m_insert = std::make_unique<QSqlQuery>(db);
    if (!m_insert->prepare(QStringLiteral("INSERT INTO entries (") + kColumns.mid(5) + QStringLiteral(") VALUES (")
                           + QStringLiteral("?,").repeated(31) + QStringLiteral("?)"))) {
        error = m_insert->lastError().text();
        return false;
    }
    m_open = true;
    m_identity = identityOf(m_path);
    // The whole-file check and the trim read the whole file: they run on a
    // thread of their own, and what they find is dealt with on this one.
    ++m_generation;
    m_checked = false;
    m_sinceOpen.clear();
    m_doomed.clear();
    // Begun once the window is up: nothing of it competes with the start.
    m_deferred = Job::Check;
    m_deferUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckDelayMs);
    QTimer::singleShot(kCheckDelayMs, m_context.get(), [this] { startDeferred(); });
    return true;
}

bool JournalStore::migrate(int fromVersion, QString& error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    struct Step {
        int version;
        std::span<const char* const> sql;
    };
    const std::array<Step, 2> steps{{
        {1, kStepToV1},
        {2, kStepToV2},
    }};
    for (const Step& step : steps) {
        if (step.version <= fromVersion)
            continue;
        if (!db.transaction()) {
            error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        bool ok = true;
        for (std::size_t i = 0; ok && i < step.sql.size(); ++i)
            ok = q.exec(QString::fromLatin1(step.sql[i]));
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
        if (!ok) {
            error = QStringLiteral("schema step to %1: %2").arg(step.version).arg(q.lastError().text());
            q.finish();
            db.rollback();
            return false;
        }
        q.finish();
        if (!db.commit()) {
            error = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

QString JournalStore::renameAside(const QString& why)
{
    close();
    // Named for why it was set aside: damaged, unreadable (no journal at
    // all) or another record's.
    QString aside = m_path + QLatin1Char('.') + why + QLatin1Char('-')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_path, aside))
        return {};
    // The write-ahead log belongs to the file it was written for; the shared
    // memory index is rebuilt from it.
    QFile::rename(m_path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    return aside;
}

} // namespace morvessa
