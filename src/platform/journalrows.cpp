#include "platform/journalrows.h"

#include "platform/journalstore.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QUrl>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace morvessa::journalrows {

// The columns of an entry in the order entryFrom reads them.
const QString kColumns =
    QStringLiteral("seq, slot, kind, time_ms, player,"
                   " credit_before, invested_before, wagered_before, won_before, games_before,"
                   " credit_after, invested_after, wagered_after, won_after, games_after,"
                   " lines, bet_per_line, stop1, stop2, stop3, stop4, stop5, machine_pay, rejected,"
                   " scatter_count, scatter_pay, win, winning_lines, guess, card, stake, stake_after, amount");

// SQLite's primary result codes for a file that is not (or no longer) a
// database; the extended codes carry them in their low byte.
bool isDamageCode(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

bool isUnreadable(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && isDamageCode(code);
}

bool isCorrupt(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_CORRUPT;
}

// A read or write of the disk that failed (EIO and its kin): the disk, not
// the file, and maybe gone the next time.
bool isIoError(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_IOERR;
}

WholeFileCheck checkWholeFile(QSqlQuery& q, const std::function<bool()>& stop, CheckPace pace)
{
    static const QRegularExpression codeInReport(QStringLiteral("error code[= ]?(\\d+)"));
    WholeFileCheck r;
    for (int attempt = 0; attempt < pace.tries; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pace.pauseMs * attempt));
            if (stop())
                break;
        }
        if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
            // The check itself failed: a read of its first pages is asked
            // again, and, where the pace allows, what SQLite took for damage.
            r.error = q.lastError().text();
            r.damaged = isUnreadable(q.lastError());
            const bool again = isIoError(q.lastError()) || (r.damaged && pace.againOnDamage);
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
        // A row of the report may hold several lines.
        QString failedRead;
        for (const QString& row : report) {
            for (const QString& line : row.split(QLatin1Char('\n'))) {
                const auto m = codeInReport.match(line);
                if (m.hasMatch() && !isDamageCode(m.captured(1).toInt()) && failedRead.isEmpty())
                    failedRead = line;
            }
        }
        const bool readFailed = report.isEmpty() || !failedRead.isEmpty();
        r.damaged = !readFailed;
        r.error = readFailed ? QStringLiteral("a read of the disk failed: ") + failedRead
                             : QStringLiteral("damaged pages: ") + report.value(0);
        // Damage found with every page read is the file's: no need to ask again.
        if (r.damaged)
            return r;
    }
    return r;
}

WholeFileCheck askWhole(const QString& path, CheckPace pace)
{
    const QString name = connectionName();
    WholeFileCheck r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
        bool opened = db.open();
        for (int attempt = 1; !opened && attempt < pace.tries; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pace.pauseMs * attempt));
            opened = db.open();
        }
        if (opened) {
            QSqlQuery q(db);
            r = checkWholeFile(
                q, [] { return false; }, pace);
        } else {
            r.error = db.lastError().text();
            r.damaged = isUnreadable(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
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
        bool ok = !v.isNull()
            && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong);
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
    e.slot = static_cast<int>(*whole(1, kSlotCount));
    e.kind =
        static_cast<JournalKind>(*whole(static_cast<int>(JournalKind::Game), static_cast<int>(JournalKind::Start)));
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
    bool ok = argc >= 5 && within(0, 1, std::numeric_limits<sqlite3_int64>::max()) && within(1, 1, kSlotCount)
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

} // namespace morvessa::journalrows
