#include "platform/journalstore.h"

#include "platform/privatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtGlobal>

#include <atomic>
#include <optional>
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
                                     JournalKind::Reset, JournalKind::Gap};

// SQLite's result codes for a file that is not (or no longer) a database.
bool isUnreadable(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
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
    e.kind = static_cast<JournalKind>(*whole(static_cast<int>(JournalKind::Game), static_cast<int>(JournalKind::Gap)));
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
    : m_path(path), m_connection(connectionName()), m_gameCap(gameCap > 0 ? gameCap : kGameCap)
{
}

JournalStore::JournalStore(const QString& path, ReadOnly)
    : m_path(path), m_connection(connectionName()), m_gameCap(kGameCap), m_readOnly(true)
{
}

JournalStore::~JournalStore()
{
    // Events the journal missed and that no later event carried in: one last
    // try, so that the gap is named rather than left as a break in the chain.
    if (!m_unjournaled.empty() && (m_open || (open(), m_open))) {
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

std::optional<QString> JournalStore::open()
{
    if (m_open)
        return std::nullopt;
    QString error;
    bool unreadable = false;
    if (openFile(error, unreadable)) {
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
    const bool reopened = openFile(again, unreadable);
    if (!reopened)
        close();
    return fail(QStringLiteral("The game's journal %1 was damaged (%2). It was kept as %3 and %4")
                    .arg(QDir::toNativeSeparators(m_path), error, QDir::toNativeSeparators(aside),
                         reopened ? QStringLiteral("a new journal was started.")
                                  : QStringLiteral("a new one could not be started: ") + again),
                true);
}

bool JournalStore::openFile(QString& error, bool& unreadable)
{
    unreadable = false;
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
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (logged ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1")));
    } else {
        db.setDatabaseName(m_path);
    }
    if (!db.open()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    const auto run = [&](const QString& sql) {
        if (q.exec(sql))
            return true;
        error = q.lastError().text();
        unreadable = isUnreadable(q.lastError());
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
    // that never was a database.
    if (!run(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return false;
    if (q.value(0).toString() != QLatin1String("ok")) {
        const QStringList report = q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        error = QStringLiteral("damaged pages: ") + report.mid(report.size() > 1 ? 1 : 0, 1).join(QString());
        unreadable = true;
        return false;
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
    for (int slot : slotsWithEntries())
        trim(slot);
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
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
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
    m_unjournaled.clear();
    if (e)
        e->seq = rows.back().seq;
    return true;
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
    std::optional<QString> told;
    if (!m_open) {
        told = open();
        if (!m_open) {
            missed(entry);
            // Told once; while it stays unusable, each event only tries again.
            const bool tell = !m_failing;
            m_failing = true;
            return tell ? told : std::nullopt;
        }
    }
    QString error;
    bool unreadable = false;
    if (insert(&entry, error, unreadable)) {
        m_failing = false;
        m_lastError.clear();
        if (entry.kind == JournalKind::Game && ++m_gamesSinceTrim >= kTrimEvery) {
            m_gamesSinceTrim = 0;
            trim(entry.slot);
        }
        return told; // a file renamed aside on the way is still news
    }
    if (unreadable) {
        // Damaged under the game's feet: set it aside, start again, and keep
        // this event in the new journal.
        close();
        const QString aside = renameAside();
        QString again;
        bool stillUnreadable = false;
        const bool reopened = !aside.isEmpty() && openFile(again, stillUnreadable)
                              && insert(&entry, again, stillUnreadable);
        if (!reopened) {
            close();
            missed(entry);
        }
        m_failing = !reopened;
        return fail(QStringLiteral("The game's journal %1 was damaged (%2). %3")
                        .arg(QDir::toNativeSeparators(m_path), error,
                             aside.isEmpty() ? QStringLiteral("It could not be moved aside; play goes on without it.")
                                             : QStringLiteral("It was kept as %1 and %2")
                                                   .arg(QDir::toNativeSeparators(aside),
                                                        reopened ? QStringLiteral("a new journal was started.")
                                                                 : QStringLiteral("a new one could not be started: ")
                                                                       + again)),
                    true);
    }
    missed(entry);
    const bool tell = !m_failing;
    m_failing = true;
    return fail(QStringLiteral("The game's journal %1 cannot be written: %2. Play goes on; the journal tries "
                               "again at the next event.")
                    .arg(QDir::toNativeSeparators(m_path), error),
                tell);
}

void JournalStore::trim(int slot)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT seq FROM entries WHERE slot = ? AND kind = ? ORDER BY seq DESC LIMIT 1 OFFSET ?"));
    q.addBindValue(slot);
    q.addBindValue(static_cast<int>(JournalKind::Game));
    q.addBindValue(m_gameCap - 1);
    if (!q.exec()) {
        fail(QStringLiteral("trim: %1").arg(q.lastError().text()), false);
        return;
    }
    if (!q.next())
        return;
    const qlonglong oldestKept = q.value(0).toLongLong();
    q.finish();
    // Whatever came before the oldest game kept goes with the games before it.
    q.prepare(QStringLiteral("DELETE FROM entries WHERE slot = ? AND seq < ?"));
    q.addBindValue(slot);
    q.addBindValue(oldestKept);
    if (!q.exec())
        fail(QStringLiteral("trim: %1").arg(q.lastError().text()), false);
}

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
    // Back from the newest entry a page at a time, as far as the chain goes.
    constexpr int kPage = 256;
    RollForward walk(metersOf(record));
    qint64 before = std::numeric_limits<qint64>::max();
    for (;;) {
        bool ok = true;
        const auto page = newestBefore(slot, before, kPage, &ok);
        if (!ok)
            return {};   // unreadable: as if nothing were journaled, the record left alone
        bool more = true;
        for (const JournalEntry& e : page)
            if (!(more = walk.take(e)))
                break;
        if (!more || static_cast<int>(page.size()) < kPage)
            break;
        before = page.back().seq;
    }
    return walk.result();
}

} // namespace morvessa
