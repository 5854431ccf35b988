#include "platform/journalstore.h"

#include "platform/privatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <limits>

namespace morvessa {

namespace {

// The schema, one step per version; a new file runs them all, an older one
// the steps it lacks. Each step and its version number commit together.
const char* const kStepToV1[] = {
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
};
// Version 2 counts the results the payout control turned down before each
// game (unknown, NULL, for games journaled before), and indexes entries by
// kind so that the recall finds a player's games without reading the rest.
const char* const kStepToV2[] = {
    "ALTER TABLE entries ADD COLUMN rejected INTEGER",
    "DROP INDEX IF EXISTS entries_slot_seq",
    "CREATE INDEX entries_slot_kind_seq ON entries(slot, kind, seq)",
};

// The columns of an entry in the order entryFrom reads them.
const QString kColumns = QStringLiteral(
    "seq, slot, kind, time_ms, player,"
    " credit_before, invested_before, wagered_before, won_before, games_before,"
    " credit_after, invested_after, wagered_after, won_after, games_after,"
    " lines, bet_per_line, stop1, stop2, stop3, stop4, stop5, machine_pay, rejected,"
    " scatter_count, scatter_pay, win, winning_lines, guess, card, stake, stake_after, amount");

constexpr JournalKind kAllKinds[] = {JournalKind::Game, JournalKind::Guess, JournalKind::Coin, JournalKind::Note,
                                     JournalKind::Reset, JournalKind::Gap, JournalKind::Start};

// SQLite's primary result codes for a file that is not (or no longer) a
// database; the extended codes carry them in their low byte.
bool isDamageCode(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

bool isUnreadable(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && isDamageCode(code);
}

// A read or write of the disk that failed (EIO and its kin): the disk, not
// the file, and maybe gone the next time.
bool isIoError(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_IOERR;
}

// The whole-file check, PRAGMA quick_check, and what it found.
struct WholeFileCheck {
    bool whole = false;
    bool damaged = false;   // not whole, and not for a failed read
    QString error;
};

// A page that could not be read shows in the check's report as "unable to
// get the page. error code=266" (a failed read, EIO): that is the disk, not
// the file, and a passing fault reads fine the next time. So the check runs
// again, longer pauses apart, while a read fails; what it finds with every
// page read is damage.
constexpr int kCheckTries = 5;
// The game's own open waits less: it holds up the window.
constexpr int kOpenTries = 3;
constexpr int kOpenPauseMs = 50;
constexpr int kCheckPauseMs = 200;   // times the attempt: 200, 400, ... ms

WholeFileCheck checkWholeFile(QSqlQuery& q, const std::function<bool()>& stop)
{
    static const QRegularExpression codeInReport(QStringLiteral("error code[= ]?(\\d+)"));
    WholeFileCheck r;
    for (int attempt = 0; attempt < kCheckTries; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckPauseMs * attempt));
            if (stop())
                break;
        }
        if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
            r.error = q.lastError().text();
            r.damaged = isUnreadable(q.lastError());
            const bool again = isIoError(q.lastError());
            q.finish();
            if (!again)
                return r;
            continue;
        }
        QStringList report;
        while (q.next())
            report << q.value(0).toString();
        q.finish();
        if (report == QStringList{QStringLiteral("ok")}) {
            r = {};
            r.whole = true;
            return r;
        }
        bool readFailed = report.isEmpty();
        for (const QString& line : report) {
            const auto m = codeInReport.match(line);
            if (m.hasMatch() && !isDamageCode(m.captured(1).toInt()))
                readFailed = true;
        }
        r.damaged = !readFailed;
        r.error = (readFailed ? QStringLiteral("a read failed: ") : QStringLiteral("damaged pages: "))
                  + report.value(0);
        // Damage found with every page read is the file's: no need to ask again.
        if (r.damaged)
            return r;
    }
    return r;
}

QString winningLinesText(const std::vector<WinningLine>& lines)
{
    QStringList parts;
    for (const WinningLine& w : lines) {
        const std::string_view name = symbolName(w.symbol);
        parts << QStringLiteral("%1:%2:%3:%4")
                     .arg(w.line)
                     .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())))
                     .arg(w.count)
                     .arg(w.pay);
    }
    return parts.join(QLatin1Char(' '));
}

std::vector<WinningLine> parseWinningLines(const QString& text)
{
    std::vector<WinningLine> lines;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        if (f.size() != 4)
            continue;
        WinningLine w;
        w.line = f[0].toInt();
        for (int s = 0; s < kSymbolCount; ++s) {
            const std::string_view name = symbolName(static_cast<Symbol>(s));
            if (f[1] == QLatin1String(name.data(), static_cast<qsizetype>(name.size())))
                w.symbol = static_cast<Symbol>(s);
        }
        w.count = f[2].toInt();
        w.pay = f[3].toInt();
        lines.push_back(w);
    }
    return lines;
}

const QStringList& columnNames()
{
    static const QStringList names = [] {
        QStringList n = kColumns.split(QLatin1Char(','));
        for (QString& c : n)
            c = c.trimmed();
        return n;
    }();
    return names;
}

// A stored value as the record would show it in a message: short, and as
// text (the caller escapes what it prints).
QString valueText(const QVariant& v)
{
    QString text = v.isNull() ? QStringLiteral("NULL") : v.toString();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return text;
}

// Every number is read as the 64-bit integer SQLite holds and taken only
// within the range of what the game stores there: a value that does not fit
// marks the entry damaged (and reads as 0) rather than wrapping into some
// other number, or into a slot that a loop could never pass.
JournalEntry entryFrom(const QSqlQuery& q)
{
    constexpr qint64 kMin32 = std::numeric_limits<std::int32_t>::min();
    constexpr qint64 kMax32 = std::numeric_limits<std::int32_t>::max();
    JournalEntry e;
    QStringList damage;
    int i = 0;
    const auto whole = [&](qint64 lo, qint64 hi, bool nullable = false) -> std::optional<qint64> {
        const int column = i++;
        const QVariant v = q.value(column);
        if (nullable && v.isNull())
            return std::nullopt;
        const int type = v.typeId();
        bool ok = !v.isNull() && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong);
        const qint64 n = ok ? v.toLongLong(&ok) : 0;
        if (ok && type == QMetaType::ULongLong && v.toULongLong() > static_cast<quint64>(kMax32))
            ok = false;
        if (!ok || n < lo || n > hi) {
            damage << QStringLiteral("%1 = %2 is not a whole number from %3 to %4")
                          .arg(columnNames().value(column), valueText(v))
                          .arg(lo)
                          .arg(hi);
            return 0;
        }
        return n;
    };
    const auto int32 = [&] { return static_cast<std::int32_t>(*whole(kMin32, kMax32)); };
    e.seq = *whole(1, std::numeric_limits<qint64>::max());
    e.slot = static_cast<int>(*whole(1, JournalStore::kSlots));
    e.kind = static_cast<JournalKind>(*whole(static_cast<int>(JournalKind::Game), static_cast<int>(JournalKind::Start)));
    e.timeMs = *whole(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    e.player = q.value(i++).toString().toStdString();
    for (Meters* m : {&e.before, &e.after}) {
        m->credit = int32();
        m->invested = int32();
        m->wagered = int32();
        m->won = int32();
        m->games = int32();
    }
    e.lines = int32();
    e.betPerLine = int32();
    for (int& stop : e.stops)
        stop = int32();
    e.machinePay = int32();
    const auto rejected = whole(0, kMax32, true);
    e.rejected = rejected ? static_cast<int>(*rejected) : -1;
    e.scatterCount = int32();
    e.scatterPay = int32();
    e.win = int32();
    e.winningLines = parseWinningLines(q.value(i++).toString());
    e.guess = int32();
    e.card = int32();
    e.stake = int32();
    e.stakeAfter = int32();
    e.amount = int32();
    e.damage = damage.join(QStringLiteral("; ")).toStdString();
    return e;
}

// SQL: 1 when an entry's numbers are all ones entryFrom takes as they stand
// (the entry would read undamaged), 0 otherwise; one call a row, where the
// same test written in SQL costs a few steps a column. The arguments: seq,
// slot, kind, time_ms, rejected, then the columns of 32 bits.
void wellFormedEntry(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const auto within = [&](int i, sqlite3_int64 lo, sqlite3_int64 hi) {
        if (sqlite3_value_type(argv[i]) != SQLITE_INTEGER)
            return false;
        const sqlite3_int64 n = sqlite3_value_int64(argv[i]);
        return n >= lo && n <= hi;
    };
    constexpr sqlite3_int64 kMin32 = std::numeric_limits<std::int32_t>::min();
    constexpr sqlite3_int64 kMax32 = std::numeric_limits<std::int32_t>::max();
    bool ok = argc >= 5 && within(0, 1, std::numeric_limits<sqlite3_int64>::max())
              && within(1, 1, JournalStore::kSlots)
              && within(2, static_cast<int>(JournalKind::Game), static_cast<int>(JournalKind::Start))
              && sqlite3_value_type(argv[3]) == SQLITE_INTEGER
              && (sqlite3_value_type(argv[4]) == SQLITE_NULL || within(4, 0, kMax32));
    for (int i = 5; ok && i < argc; ++i)
        ok = within(i, kMin32, kMax32);
    sqlite3_result_int(context, ok ? 1 : 0);
}

// Qt binds a null text as NULL; the columns hold '' for none.
QString notNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

QString connectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("morvessa-journal-%1").arg(++counter);
}

} // namespace

JournalStore::JournalStore() : JournalStore(defaultPath()) {}

JournalStore::JournalStore(const QString& path, int gameCap)
    : m_path(path), m_connection(connectionName()), m_gameCap(gameCap > 0 ? gameCap : kGameCap),
      m_context(std::make_unique<QObject>())
{
}

JournalStore::JournalStore(const QString& path, ReadOnly)
    : m_path(path), m_connection(connectionName()), m_gameCap(kGameCap), m_readOnly(true),
      m_context(std::make_unique<QObject>())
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

QString JournalStore::setAsideForeign()
{
    const QString aside = renameAside();
    QString again;
    const bool reopened = !aside.isEmpty() && startAfresh(again);
    return *fail(QStringLiteral("The game's journal %1 belongs to another player record. %2")
                     .arg(QDir::toNativeSeparators(m_path),
                          aside.isEmpty() ? QStringLiteral("It could not be moved aside; play goes on without it.")
                          : reopened      ? QStringLiteral("It was kept as %1 and a new journal was started.")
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
    if (opened) {
        m_lastError.clear();
        return std::nullopt;
    }
    close();
    if (m_readOnly)
        return fail(QStringLiteral("the journal %1 cannot be read: %2").arg(QDir::toNativeSeparators(m_path), error),
                    true);
    if (!unreadable)
        return fail(QStringLiteral("The game's journal %1 cannot be used: %2. Play goes on without it.")
                        .arg(QDir::toNativeSeparators(m_path), error),
                    true);
    const QString aside = renameAside();
    if (aside.isEmpty())
        return fail(QStringLiteral("The game's journal %1 is damaged (%2) and could not be moved aside. "
                                   "Play goes on without it.")
                        .arg(QDir::toNativeSeparators(m_path), error),
                    true);
    QString again;
    const bool reopened = startAfresh(again);
    return fail(QStringLiteral("The game's journal %1 was damaged (%2). It was kept as %3 and %4")
                    .arg(QDir::toNativeSeparators(m_path), error, QDir::toNativeSeparators(aside),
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
        if (logged && !QFileInfo::exists(m_path + QStringLiteral("-shm"))) {
            // A log left by a game that ended without its shared index (or
            // in a folder this user cannot write): SQLite would make the
            // index beside it, or fail. No game is using it, so a private
            // copy of the two is read instead.
            m_copy = std::make_unique<QTemporaryDir>();
            const QString copy = m_copy->filePath(QStringLiteral("journal.sqlite"));
            if (!m_copy->isValid() || !QFile::copy(m_path, copy) || !QFile::copy(wal.filePath(), copy + QStringLiteral("-wal"))) {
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
    if (!db.open()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        m_openIoError = isIoError(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    const auto run = [&](const QString& sql) {
        if (q.exec(sql))
            return true;
        error = q.lastError().text();
        unreadable = isUnreadable(q.lastError());
        m_openIoError = isIoError(q.lastError());
        return false;
    };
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
    if (!m_insert->prepare(QStringLiteral("INSERT INTO entries (") + kColumns.mid(5)
                           + QStringLiteral(") VALUES (") + QStringLiteral("?,").repeated(31)
                           + QStringLiteral("?)"))) {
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
        const char* const* sql;
        std::size_t count;
    };
    const Step steps[] = {
        {1, kStepToV1, std::size(kStepToV1)},
        {2, kStepToV2, std::size(kStepToV2)},
    };
    for (const Step& step : steps) {
        if (step.version <= fromVersion)
            continue;
        if (!db.transaction()) {
            error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        bool ok = true;
        for (std::size_t i = 0; ok && i < step.count; ++i)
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

QString JournalStore::renameAside()
{
    close();
    const QString aside = m_path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_path, aside))
        return {};
    // The write-ahead log belongs to the file it was written for; the shared
    // memory index is rebuilt from it.
    QFile::rename(m_path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    return aside;
}

bool JournalStore::bindAndRun(JournalEntry& e, QString& error, bool& unreadable)
{
    QSqlQuery& q = *m_insert;
    q.addBindValue(e.slot);
    q.addBindValue(static_cast<int>(e.kind));
    q.addBindValue(static_cast<qlonglong>(e.timeMs));
    q.addBindValue(notNull(QString::fromStdString(e.player)));
    for (const Meters* m : {&e.before, &e.after}) {
        q.addBindValue(m->credit);
        q.addBindValue(m->invested);
        q.addBindValue(m->wagered);
        q.addBindValue(m->won);
        q.addBindValue(m->games);
    }
    q.addBindValue(e.lines);
    q.addBindValue(e.betPerLine);
    for (int stop : e.stops)
        q.addBindValue(stop);
    q.addBindValue(e.machinePay);
    q.addBindValue(e.rejected < 0 ? QVariant() : QVariant(e.rejected));
    q.addBindValue(e.scatterCount);
    q.addBindValue(e.scatterPay);
    q.addBindValue(e.win);
    q.addBindValue(notNull(winningLinesText(e.winningLines)));
    q.addBindValue(e.guess);
    q.addBindValue(e.card);
    q.addBindValue(e.stake);
    q.addBindValue(e.stakeAfter);
    q.addBindValue(e.amount);
    if (!q.exec()) {
        error = q.lastError().text();
        unreadable = isUnreadable(q.lastError());
        return false;
    }
    e.seq = q.lastInsertId().toLongLong();
    q.finish();
    return true;
}

bool JournalStore::insert(JournalEntry* e, QString& error, bool& unreadable)
{
    if (e && e->timeMs == 0)
        e->timeMs = QDateTime::currentMSecsSinceEpoch();
    // What the journal missed goes in first, in the same transaction as the
    // event that finds it working again: the chain then runs on unbroken,
    // across a gap the audit names.
    std::vector<JournalEntry> rows = gapEntries();
    if (e)
        rows.push_back(*e);
    if (rows.empty())
        return true;
    if (!insertRows(rows, error, unreadable))
        return false;
    m_unjournaled.clear();
    if (e)
        e->seq = rows.back().seq;
    return true;
}

bool JournalStore::insertRows(std::vector<JournalEntry>& rows, QString& error, bool& unreadable)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // One transaction: on disk whole or not at all.
    if (!db.transaction()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        return false;
    }
    for (JournalEntry& row : rows) {
        if (!bindAndRun(row, error, unreadable)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        // A commit that failed for want of space is still open; one that hit
        // an I/O error was rolled back by SQLite already.
        db.rollback();
        return false;
    }
    // Kept until the whole file has passed its check, to be carried into a
    // new journal if it does not.
    if (!m_checked)
        m_sinceOpen.insert(m_sinceOpen.end(), rows.begin(), rows.end());
    return true;
}

std::vector<JournalEntry> JournalStore::startsBesides(const std::vector<JournalEntry>& rows) const
{
    std::vector<JournalEntry> starts;
    if (!m_recordSource)
        return starts;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (JournalEntry start : m_recordSource()) {
        if (std::any_of(rows.begin(), rows.end(), [&](const JournalEntry& e) { return e.slot == start.slot; }))
            continue;
        if (start.timeMs == 0)
            start.timeMs = now;
        starts.push_back(std::move(start));
    }
    return starts;
}

std::vector<JournalEntry> JournalStore::gapEntries() const
{
    std::vector<JournalEntry> gaps;
    for (const auto& [slot, missed] : m_unjournaled) {
        JournalEntry gap;
        gap.kind = JournalKind::Gap;
        gap.slot = slot;
        gap.player = missed.player;
        gap.timeMs = missed.firstTimeMs;
        gap.before = missed.before;
        gap.after = missed.after;
        gap.amount = missed.events;
        gaps.push_back(gap);
    }
    return gaps;
}

std::optional<OwedGap> JournalStore::owed(int slot) const
{
    const auto m = m_unjournaled.find(slot);
    if (m == m_unjournaled.end() || m->second.events == 0)
        return std::nullopt;
    return OwedGap{m->second.firstTimeMs, m->second.events, m->second.before};
}

void JournalStore::owe(int slot, const OwedGap& owed, const Meters& after, const std::string& player)
{
    // A commit that reported a failure may still have reached the disk (its
    // sync failed after the write) and come back when the log was recovered
    // at this start: the gap begins where the journal really ends, less the
    // events it holds after all, and nothing is owed when it holds them all.
    OwedGap gap = owed;
    bool ok = true;
    const auto newest = newestBefore(slot, std::numeric_limits<qint64>::max(), gap.events + 1, &ok);
    if (ok && !newest.empty()) {
        if (newest.front().after == after)
            return;
        const auto start = std::find_if(newest.begin(), newest.end(),
                                         [&](const JournalEntry& e) { return e.after == gap.before; });
        if (start != newest.end() && start != newest.begin()) {
            const int held = static_cast<int>(start - newest.begin());
            gap.before = newest.front().after;
            gap.events = std::max(1, gap.events - held);
        }
    }
    Unjournaled& m = m_unjournaled[slot];
    m.events = gap.events;
    m.firstTimeMs = gap.firstTimeMs;
    m.before = gap.before;
    m.after = after;
    m.player = player;
}

bool JournalStore::holdsGap(int slot, const OwedGap& gap)
{
    bool ok = true;
    const auto found = select(QStringLiteral("WHERE slot = ? AND kind = ? AND time_ms = ?"),
                              {slot, static_cast<int>(JournalKind::Gap), static_cast<qlonglong>(gap.firstTimeMs)}, &ok);
    return std::any_of(found.begin(), found.end(), [&](const JournalEntry& e) { return e.before == gap.before; });
}

bool JournalStore::payOwed()
{
    if (m_unjournaled.empty())
        return true;
    if (m_readOnly || m_lost || (!m_open && (open(), !m_open)))
        return false;
    QString error;
    bool unreadable = false;
    if (!insert(nullptr, error, unreadable)) {
        fail(QStringLiteral("the gap owed since an earlier run could not be journaled: %1").arg(error), false);
        return false;
    }
    return true;
}

void JournalStore::missed(JournalEntry& e)
{
    if (e.timeMs == 0)
        e.timeMs = QDateTime::currentMSecsSinceEpoch();
    Unjournaled& m = m_unjournaled[e.slot];
    if (m.events == 0) {
        m.before = e.before;
        m.firstTimeMs = e.timeMs;
    }
    ++m.events;
    m.after = e.after;
    m.player = e.player;
}

std::optional<QString> JournalStore::append(JournalEntry& entry)
{
    if (m_readOnly)
        return fail(QStringLiteral("the journal was opened only to be read"), true);
    // The check after the start may be due, or done, with no event loop to
    // say so.
    if (m_deferred && std::chrono::steady_clock::now() >= m_deferUntil)
        startDeferred();
    if (m_background && m_background->done)
        takeBackgroundResult();
    // What that check found, with whatever this event has to tell.
    const auto withPending = [pending = std::exchange(m_pendingNotice, std::nullopt)](std::optional<QString> told) {
        if (pending && told)
            return std::optional<QString>(*pending + QStringLiteral("\r\r") + *told);
        return told ? told : pending;
    };
    std::optional<QString> told;
    if (m_open && !m_lost && m_identity && identityOf(m_path) != m_identity) {
        // Its folder renamed or removed (or the file itself): the events
        // from here on are kept as a gap, and nothing is made in its place.
        m_lost = true;
        close();
        const bool tell = !m_failing;
        m_failing = true;
        missed(entry);
        const auto lost = fail(QStringLiteral("The game's journal %1 was moved or removed while the game ran. "
                                              "Play goes on; the game journals nothing more until it starts again.")
                                   .arg(QDir::toNativeSeparators(m_path)),
                               tell);
        return withPending(lost);
    }
    if (!m_open) {
        told = open();
        if (!m_open) {
            missed(entry);
            // Told once; while it stays unusable, each event only tries again.
            const bool tell = !m_failing;
            m_failing = true;
            return withPending(tell ? told : std::nullopt);
        }
    }
    QString error;
    bool unreadable = false;
    if (insert(&entry, error, unreadable)) {
        m_failing = false;
        m_lastError.clear();
        if (entry.kind == JournalKind::Game && ++m_gamesSinceTrim >= kTrimEvery) {
            m_gamesSinceTrim = 0;
            startBackground(Job::Trim);
        }
        return withPending(told); // a file renamed aside on the way is still news
    }
    if (unreadable) {
        // Damaged under the game's feet: set it aside, start again, and keep
        // this event in the new journal.
        return withPending(restartAfterDamage(error, &entry));
    }
    missed(entry);
    const bool tell = !m_failing;
    m_failing = true;
    return withPending(fail(QStringLiteral("The game's journal %1 cannot be written: %2. Play goes on; the journal "
                                           "tries again at the next event.")
                                .arg(QDir::toNativeSeparators(m_path), error),
                            tell));
}

void JournalStore::startBackground(Job job)
{
    if (m_closing)
        return;
    if (m_background) {
        // One at a time: this one starts when the one under way is taken in
        // (the larger of two asked for: a check trims, a trim checkpoints).
        m_again = std::max(m_again.value_or(job), job);
        return;
    }
    auto b = std::make_unique<Background>();
    b->job = job;
    b->generation = m_generation;
    Background* work = b.get();
    QObject* context = m_context.get();
    const QString path = QFileInfo(m_path).absoluteFilePath();
    const int cap = m_gameCap;
    work->thread = std::thread([work, context, path, cap, this] {
        // A small share of the processor (nice 10): on two busy cores the
        // check must not take time from the window being drawn, yet it
        // should be done within seconds, not whenever the machine is idle.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        while (m_held && !m_closing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        backgroundWork(*work, path, cap);
        work->done = true;
        QMetaObject::invokeMethod(context, [this] { takeBackgroundResult(); }, Qt::QueuedConnection);
    });
    m_background = std::move(b);
}

void JournalStore::backgroundWork(Background& b, const QString& path, int cap)
{
    const QString name = connectionName();
    const bool check = b.job == Job::Check;
    {
        // Its own connection, beside the game's: write-ahead logging lets it
        // read a steady picture, or copy the log into the file, while the
        // game commits.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (b.job == Job::Checkpoint) {
            db.setDatabaseName(path);
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
        }
        QSqlQuery q(db);
        const auto closing = [&] {
            const std::lock_guard<std::mutex> lock(b.handleLock);
            return b.interrupted;
        };
        bool opened = db.open();
        // Opening reads the file's first page: a read that fails there is
        // tried again like the check's own.
        for (int attempt = 1; !opened && check && !isUnreadable(db.lastError()) && attempt < kCheckTries && !closing();
             ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckPauseMs * attempt));
            opened = db.open();
        }
        if (opened) {
            // Kept where the store's closing can interrupt a long check.
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                const std::lock_guard<std::mutex> lock(b.handleLock);
                b.handle = *static_cast<sqlite3* const*>(handle.constData());
                if (b.interrupted)
                    sqlite3_interrupt(b.handle);
            }
        }
        if (!opened) {
            b.error = db.lastError().text();
            b.damaged = isUnreadable(db.lastError());
            b.ioError = check && !b.damaged && !closing();
        } else if (closing()) {
            b.error = QStringLiteral("left for the next start");
        } else if (b.job == Job::Checkpoint) {
            // Passive: it copies what no reader still needs and never holds
            // up the game's commits.
            if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                b.error = q.lastError().text();
        } else if (WholeFileCheck whole; check && !(whole = checkWholeFile(q, closing)).whole) {
            b.error = closing() ? QStringLiteral("left for the next start") : whole.error;
            b.damaged = whole.damaged && !closing();
            b.ioError = !whole.damaged && !closing();
        } else {
            q.finish();
            // Each slot's oldest game kept, and what came before it.
            for (int slot = 1; slot <= kSlots && b.error.isEmpty(); ++slot) {
                q.prepare(QStringLiteral(
                    "SELECT seq FROM entries WHERE slot = ? AND kind = ? ORDER BY seq DESC LIMIT 1 OFFSET ?"));
                q.addBindValue(slot);
                q.addBindValue(static_cast<int>(JournalKind::Game));
                q.addBindValue(cap - 1);
                if (!q.exec()) {
                    b.error = q.lastError().text();
                    break;
                }
                if (!q.next())
                    continue;
                const qlonglong oldestKept = q.value(0).toLongLong();
                q.finish();
                q.prepare(QStringLiteral("SELECT seq FROM entries WHERE slot = ? AND seq < ?"));
                q.addBindValue(slot);
                q.addBindValue(oldestKept);
                if (!q.exec()) {
                    b.error = q.lastError().text();
                    break;
                }
                while (q.next())
                    b.doomed.push_back(q.value(0).toLongLong());
            }
        }
        q.finish();
        const std::lock_guard<std::mutex> lock(b.handleLock);
        b.handle = nullptr;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void JournalStore::takeBackgroundResult()
{
    if (!m_background || !m_background->done)
        return;
    if (m_background->thread.joinable())
        m_background->thread.join();
    const std::unique_ptr<Background> b = std::move(m_background);
    if (b->generation == m_generation && m_open) {
        if (b->damaged) {
            // Found after play began: set aside as at the start, and what was
            // journaled since the start carried into the new journal.
            const auto told = restartAfterDamage(b->error, nullptr);
            if (m_onNotice)
                m_onNotice(told);
            else
                m_pendingNotice = told;
        } else {
            if (b->ioError) {
                // The disk, not the file: it stays where it is, and is
                // checked again at the next start.
                const auto told = *fail(QStringLiteral("The game's journal %1 could not be read whole (%2). It is "
                                                       "kept where it is and checked again at the next start.")
                                            .arg(QDir::toNativeSeparators(m_path), b->error),
                                        true);
                if (m_onNotice)
                    m_onNotice(told);
                else
                    m_pendingNotice = told;
            } else if (!b->error.isEmpty()) {
                fail(QStringLiteral("the journal's work after the start: %1").arg(b->error), false);
            }
            // A check that could not run is logged above and not waited
            // for again: what was kept to carry over is let go either way.
            if (b->job == Job::Check) {
                m_checked = true;
                m_sinceOpen.clear();
            }
            if (b->job != Job::Checkpoint) {
                m_doomed.insert(m_doomed.end(), b->doomed.begin(), b->doomed.end());
                if (m_doomed.empty())
                    m_again = std::max(m_again.value_or(Job::Checkpoint), Job::Checkpoint);
                else
                    scheduleTrimSlice();
            }
        }
    }
    if (const auto again = std::exchange(m_again, std::nullopt); again && m_open)
        startBackground(*again);
}

void JournalStore::scheduleTrimSlice()
{
    if (m_sliceScheduled || m_doomed.empty())
        return;
    m_sliceScheduled = true;
    // A pause between slices lets the window's events through.
    QTimer::singleShot(kTrimPauseMs, m_context.get(), [this] {
        m_sliceScheduled = false;
        trimSlice();
        if (m_doomed.empty())
            startBackground(Job::Checkpoint);   // what the trim wrote, into the file
        else
            scheduleTrimSlice();
    });
}

QString JournalStore::restartAfterDamage(const QString& error, JournalEntry* entry)
{
    // Until the whole file was checked, what was journaled since the start
    // is carried over too: the damage may have been there before it.
    std::vector<JournalEntry> carried = m_checked ? std::vector<JournalEntry>{} : std::move(m_sinceOpen);
    m_sinceOpen.clear();
    close();
    const QString aside = renameAside();
    QString again;
    bool stillUnreadable = false;
    bool reopened = !aside.isEmpty() && openFile(again, stillUnreadable);
    if (reopened) {
        std::vector<JournalEntry> taken = gapEntries();
        taken.insert(taken.end(), carried.begin(), carried.end());
        if (entry)
            taken.push_back(*entry);
        std::vector<JournalEntry> rows = startsBesides(taken);
        rows.insert(rows.end(), carried.begin(), carried.end());
        if (!rows.empty())
            reopened = insertRows(rows, again, stillUnreadable);
    }
    if (reopened && entry)
        reopened = insert(entry, again, stillUnreadable);
    if (!reopened) {
        close();
        for (JournalEntry& e : carried)
            if (e.kind != JournalKind::Gap)
                missed(e);
        if (entry)
            missed(*entry);
    }
    m_failing = !reopened;
    QString carriedText;
    if (reopened && !carried.empty())
        carriedText = QStringLiteral(" The %1 events journaled since the game started were carried over.").arg(carried.size());
    return *fail(QStringLiteral("The game's journal %1 was damaged (%2). %3%4")
                     .arg(QDir::toNativeSeparators(m_path), error,
                          aside.isEmpty() ? QStringLiteral("It could not be moved aside; play goes on without it.")
                                          : QStringLiteral("It was kept as %1 and %2")
                                                .arg(QDir::toNativeSeparators(aside),
                                                     reopened ? QStringLiteral("a new journal was started.")
                                                              : QStringLiteral("a new one could not be started: ")
                                                                    + again),
                          carriedText),
                 true);
}

void JournalStore::trimSlice()
{
    if (!m_open || m_doomed.empty())
        return;
    const auto started = std::chrono::steady_clock::now();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Whatever came before a slot's oldest game kept goes with the games
    // before it, a few hundred rows a transaction.
    // A trim lost to a crash is done again at the next start: its commits
    // need not wait for the disk. The next event's commit, synchronous
    // again, takes them along.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.prepare(QStringLiteral("DELETE FROM entries WHERE seq = ?"));
    bool ok = db.transaction();
    for (int i = 0; ok && i < kTrimSlice && !m_doomed.empty(); ++i) {
        q.addBindValue(m_doomed.front());
        ok = q.exec();
        m_doomed.pop_front();
    }
    q.finish();
    if (!ok || !db.commit()) {
        fail(QStringLiteral("trim: %1").arg(q.lastError().isValid() ? q.lastError().text() : db.lastError().text()),
             false);
        db.rollback();
        m_doomed.clear();   // tried again at the next trim
    }
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    m_longestSlice = std::max(m_longestSlice, std::chrono::duration<double, std::milli>(
                                                  std::chrono::steady_clock::now() - started).count());
}

void JournalStore::startDeferred()
{
    if (const auto job = std::exchange(m_deferred, std::nullopt))
        startBackground(*job);
}

void JournalStore::setNoticeHandler(std::function<void(const QString&)> handler)
{
    m_onNotice = std::move(handler);
}

void JournalStore::finishBackgroundWork()
{
    startDeferred();
    while (m_background) {
        if (m_background->thread.joinable())
            m_background->thread.join();
        takeBackgroundResult();
    }
    while (m_open && !m_doomed.empty())
        trimSlice();
    startBackground(Job::Checkpoint);
    while (m_background) {
        if (m_background->thread.joinable())
            m_background->thread.join();
        takeBackgroundResult();
    }
}

void JournalStore::holdBackgroundWork(bool hold) { m_held = hold; }

bool JournalStore::backgroundWorkDone() const { return !m_deferred && !m_background && m_doomed.empty(); }

std::vector<JournalEntry> JournalStore::select(const QString& where, const QVariantList& values, bool* ok)
{
    std::vector<JournalEntry> out;
    const auto failed = [&](const QString& why) {
        if (ok)
            *ok = false;
        fail(why, false);
        out.clear();
        return out;
    };
    if (!m_open && (open(), !m_open))
        return failed(m_lastError);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (m_noTable)
        return out;   // an empty file: a journal with nothing in it yet
    // The first layout has no count of turned-down results; a journal only
    // read is not brought up to date.
    QString columns = kColumns;
    if (m_version < 2)
        columns.replace(QStringLiteral(" rejected,"), QStringLiteral(" NULL AS rejected,"));
    if (!q.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM entries ") + where))
        return failed(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return failed(q.lastError().text());
    while (q.next())
        out.push_back(entryFrom(q));
    // A page that cannot be read ends the rows early.
    if (q.lastError().isValid())
        return failed(q.lastError().text());
    return out;
}

std::vector<RecalledGame> JournalStore::lastGames(int slot, int count)
{
    std::vector<RecalledGame> games;
    const auto found = select(QStringLiteral("WHERE slot = ? AND kind = ? ORDER BY seq DESC LIMIT ?"),
                              {slot, static_cast<int>(JournalKind::Game), count});
    if (found.empty())
        return games;
    for (const JournalEntry& g : found)
        games.push_back({g, {}});
    const auto guesses = select(QStringLiteral("WHERE slot = ? AND kind = ? AND seq > ? ORDER BY seq"),
                                {slot, static_cast<int>(JournalKind::Guess), static_cast<qlonglong>(found.back().seq)});
    // A guess belongs to the last game before it.
    for (const JournalEntry& guess : guesses) {
        for (RecalledGame& g : games) {
            if (g.game.seq < guess.seq) {
                g.guesses.push_back(guess);
                break;
            }
        }
    }
    return games;
}

std::vector<JournalEntry> JournalStore::entries(int slot, bool* ok)
{
    return select(QStringLiteral("WHERE slot = ? ORDER BY seq"), {slot}, ok);
}

GroupedGames JournalStore::groupedGames(int slot, bool* ok)
{
    GroupedGames out;
    const auto failed = [&](const QString& why) {
        if (ok)
            *ok = false;
        fail(why, false);
        return GroupedGames{};
    };
    if (!m_open && (open(), !m_open))
        return failed(m_lastError);
    if (m_noTable)
        return out;
    // A row is counted here only when every number in it is one entryFrom
    // takes as it stands, so that it would read undamaged; any other is read
    // whole and judged as entries() would have it.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return failed(QStringLiteral("not an SQLite connection"));
    sqlite3* const h = *static_cast<sqlite3* const*>(handle.constData());
    if (sqlite3_create_function_v2(h, "morvessa_well_formed", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   wellFormedEntry, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errmsg(h)));
    // The first layout has no count of turned-down results: read as unknown.
    const QString clean = QStringLiteral(
        "morvessa_well_formed(seq, slot, kind, time_ms, %1,"
        " credit_before, invested_before, wagered_before, won_before, games_before,"
        " credit_after, invested_after, wagered_after, won_after, games_after, lines, bet_per_line,"
        " stop1, stop2, stop3, stop4, stop5, machine_pay, scatter_count, scatter_pay, win, guess, card, stake,"
        " stake_after, amount)")
                              .arg(m_version >= 2 ? QStringLiteral("rejected") : QStringLiteral("NULL"));

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // One pass over the slot's games; the rows it finds not well formed (in
    // a journal as the game writes it, none) are then read whole. LIMIT -1
    // keeps the inner select from being merged into the grouping, where the
    // test would run twice a row (a fifth more time).
    if (!q.prepare(QStringLiteral("SELECT l, b, p, n, c, count(*), sum(w) FROM (SELECT lines AS l, bet_per_line AS b,"
                                  " machine_pay AS p, win < 0 AS n, win AS w, ") + clean
                   + QStringLiteral(" IS 1 AS c FROM entries WHERE slot = ? AND kind = ? LIMIT -1)"
                                    " GROUP BY l, b, p, n, c")))
        return failed(q.lastError().text());
    q.addBindValue(slot);
    q.addBindValue(static_cast<int>(JournalKind::Game));
    if (!q.exec())
        return failed(q.lastError().text());
    bool unclear = false;
    while (q.next()) {
        if (!q.value(4).toBool()) {
            unclear = true;
            continue;
        }
        out.groups.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toBool(),
                              q.value(5).toLongLong(), q.value(6).toLongLong()});
    }
    if (q.lastError().isValid())
        return failed(q.lastError().text());
    q.finish();
    if (unclear) {
        bool read = true;
        out.unclear = select(QStringLiteral("WHERE slot = ? AND kind = ? AND ") + clean
                                 + QStringLiteral(" IS NOT 1 ORDER BY seq"),
                             {slot, static_cast<int>(JournalKind::Game)}, &read);
        if (!read)
            return failed(m_lastError);
    }
    return out;
}

std::vector<JournalEntry> JournalStore::newestBefore(int slot, qint64 beforeSeq, int count, bool* ok)
{
    // Each kind is its own run of the (slot, kind, seq) index, read from its
    // newest end: the slot's latest entries cost a few index steps however
    // long its history, where ordering the slot's entries by seq would sort
    // all of them.
    QStringList runs;
    QVariantList values;
    for (const JournalKind kind : kAllKinds) {
        runs << QStringLiteral("SELECT seq FROM (SELECT seq FROM entries WHERE slot = ? AND kind = ? AND seq < ?"
                               " ORDER BY seq DESC LIMIT ?)");
        values << slot << static_cast<int>(kind) << beforeSeq << count;
    }
    values << count;
    return select(QStringLiteral("WHERE seq IN (") + runs.join(QStringLiteral(" UNION ALL "))
                      + QStringLiteral(") ORDER BY seq DESC LIMIT ?"),
                  values, ok);
}

std::optional<JournalEntry> JournalStore::lastEntry(int slot)
{
    auto found = newestBefore(slot, std::numeric_limits<qint64>::max(), 1);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<int> JournalStore::slotsWithEntries()
{
    std::vector<int> out;
    if ((!m_open && (open(), !m_open)) || m_noTable)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // One probe of the index per slot the game has; a row of any other slot
    // is the audit's to report.
    q.prepare(QStringLiteral("SELECT 1 FROM entries WHERE slot = ? LIMIT 1"));
    for (int slot = 1; slot <= kSlots; ++slot) {
        q.addBindValue(slot);
        if (!q.exec()) {
            fail(q.lastError().text(), false);
            break;
        }
        if (q.next())
            out.push_back(slot);
    }
    return out;
}

std::vector<std::pair<qint64, QString>> JournalStore::straySlots(int limit, qint64& total)
{
    std::vector<std::pair<qint64, QString>> out;
    total = 0;
    if ((!m_open && (open(), !m_open)) || m_noTable)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    const QString stray = QStringLiteral(" FROM entries WHERE typeof(slot) != 'integer' OR slot < 1 OR slot > %1")
                              .arg(kSlots);
    if (!q.exec(QStringLiteral("SELECT count(*)") + stray) || !q.next()) {
        fail(q.lastError().text(), false);
        total = -1;
        return out;
    }
    total = q.value(0).toLongLong();
    q.finish();
    if (total == 0 || !q.exec(QStringLiteral("SELECT seq, slot") + stray + QStringLiteral(" ORDER BY seq LIMIT %1").arg(limit)))
        return out;
    while (q.next())
        out.emplace_back(q.value(0).toLongLong(), valueText(q.value(1)));
    return out;
}

Reconcile JournalStore::reconcile(int slot, const PlayerRecord& record)
{
    // Back from the newest entry a page at a time, as far as the chain goes:
    // a record in step needs one entry, so the pages start small and grow.
    int page = 4;
    RollForward walk(metersOf(record));
    qint64 before = std::numeric_limits<qint64>::max();
    for (;;) {
        bool ok = true;
        const auto entries = newestBefore(slot, before, page, &ok);
        if (!ok)
            return {};   // unreadable: as if nothing were journaled, the record left alone
        bool more = true;
        for (const JournalEntry& e : entries)
            if (!(more = walk.take(e)))
                break;
        if (!more || static_cast<int>(entries.size()) < page)
            break;
        before = entries.back().seq;
        page = std::min(page * 8, 4096);
    }
    return walk.result();
}

} // namespace morvessa
