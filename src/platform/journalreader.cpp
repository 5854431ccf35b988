// The reader: the queries of the recall, the history and the standing.
#include "platform/journalstore.h"
#include "platform/journalrows.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <sqlite3.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace morvessa {

using namespace journalrows;

namespace {

constexpr std::array kAllKinds{JournalKind::Game,  JournalKind::Guess, JournalKind::Coin, JournalKind::Note,
                               JournalKind::Reset, JournalKind::Gap,   JournalKind::Start};

} // namespace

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
        return out; // an empty file: a journal with nothing in it yet
    // The first layout has no count of turned-down results; a journal only
    // read is not brought up to date.
    QString columns = kColumns;
    if (m_version < 2)
        columns.replace(QStringLiteral(" rejected,"), QStringLiteral(" NULL AS rejected,"));
    if (!q.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM entries ") + where))
        return failed(failureText(q.lastError()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return failed(failureText(q.lastError()));
    while (q.next())
        out.push_back(entryFrom(q));
    // A page that cannot be read ends the rows early.
    if (q.lastError().isValid())
        return failed(failureText(q.lastError()));
    return out;
}

QString JournalStore::failureText(const QSqlError& e) const
{
    // What SQLite calls damage may be a page the disk would not give: a
    // query never sets the file aside, but says which it was.
    if (!isUnreadable(e) || m_readOnly)
        return e.text();
    const WholeFileCheck whole = askWhole(m_path, {kOpenTries, kOpenPauseMs});
    if (whole.damaged)
        return e.text() + QStringLiteral(" (") + whole.error + QLatin1Char(')');
    return whole.whole ? QStringLiteral("a read of the disk failed; the file itself reads whole") : whole.error;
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
    const QString clean =
        QStringLiteral(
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
                                  " machine_pay AS p, win < 0 AS n, win AS w, ")
                   + clean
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
        return failed(failureText(q.lastError()));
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
    for (int slot = 1; slot <= kSlotCount; ++slot) {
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
    const QString stray =
        QStringLiteral(" FROM entries WHERE typeof(slot) != 'integer' OR slot < 1 OR slot > %1").arg(kSlotCount);
    if (!q.exec(QStringLiteral("SELECT count(*)") + stray) || !q.next()) {
        fail(q.lastError().text(), false);
        total = -1;
        return out;
    }
    total = q.value(0).toLongLong();
    q.finish();
    if (total == 0
        || !q.exec(QStringLiteral("SELECT seq, slot") + stray + QStringLiteral(" ORDER BY seq LIMIT %1").arg(limit)))
        return out;
    while (q.next())
        out.emplace_back(q.value(0).toLongLong(), valueText(q.value(1)));
    return out;
}

std::function<std::vector<JournalEntry>(std::int64_t, int, bool*)> JournalStore::pages(int slot)
{
    return
        [this, slot](std::int64_t beforeSeq, int count, bool* ok) { return newestBefore(slot, beforeSeq, count, ok); };
}

} // namespace morvessa
