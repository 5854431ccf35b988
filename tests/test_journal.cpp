// The journal: what goes in comes back in order, the schema moves up from an
// older version, a damaged file is set aside, the record is reconciled, and
// morvessa-history's audit proves a played session and finds every kind of
// tampering; its CSV and JSON parse.

#include "support/journalsession.h"

#include "engine/paytable.h"
#include "players/journalaudit.h"
#include "players/reconcile.h"
#include "platform/journalstore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

using namespace morvessa;
using namespace morvessa::test;

namespace {

struct Folder {
    QTemporaryDir dir;
    QString data() const { return dir.path() + QStringLiteral("/data"); }
    QString config() const { return dir.path() + QStringLiteral("/config"); }
    QString journal() const { return data() + QStringLiteral("/Morvessa/journal.sqlite"); }
    QString record() const { return config() + QStringLiteral("/Morvessa/old.ini"); }
};

// Coins, a note, spins with line and scatter wins, a won then a lost gamble,
// a won gamble collected, a spin the payout control turned down twice first.
void playSession(JournalSession& p)
{
    for (int i = 0; i < 4; ++i)
        p.coin();
    p.note();
    p.spin(kLineWin);
    p.spin(kNoWin);
    p.spin(kBothWin, 25, 2);
    p.guess(Guess::Red, 1);    // hearts: won, 460 -> 920
    p.guess(Guess::Hearts, 2); // clubs: lost
    p.spin(kScatterWin, 25, 1, 2);
    p.guess(Guess::Black, 4); // spades: won, 125 -> 250
    p.collect();
    p.spin(kLineWin, 10, 5);
    p.coin();
}

struct Run {
    int exitCode = -1;
    QString out;
};

Run history(const Folder& f, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), f.data());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.config());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORVESSA_HISTORY_TOOL), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError())};
}

// SQL on the journal file from outside the game, as a hand edit would.
void editJournal(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
}

// Fields of one CSV line, quotes undone.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            field += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// The first layout, as a game of that version left it: one game of Ada's,
// without the count of the payout control's turn-downs.
QStringList version1Journal()
{
    return {
        QStringLiteral(
            "CREATE TABLE entries (seq INTEGER PRIMARY KEY AUTOINCREMENT, slot INTEGER NOT NULL, "
            "kind INTEGER NOT NULL, time_ms INTEGER NOT NULL, player TEXT NOT NULL, "
            "credit_before INTEGER NOT NULL, invested_before INTEGER NOT NULL, wagered_before INTEGER NOT NULL, "
            "won_before INTEGER NOT NULL, games_before INTEGER NOT NULL, credit_after INTEGER NOT NULL, "
            "invested_after INTEGER NOT NULL, wagered_after INTEGER NOT NULL, won_after INTEGER NOT NULL, "
            "games_after INTEGER NOT NULL, lines INTEGER NOT NULL DEFAULT 0, bet_per_line INTEGER NOT NULL DEFAULT 0, "
            "stop1 INTEGER NOT NULL DEFAULT 0, stop2 INTEGER NOT NULL DEFAULT 0, stop3 INTEGER NOT NULL DEFAULT 0, "
            "stop4 INTEGER NOT NULL DEFAULT 0, stop5 INTEGER NOT NULL DEFAULT 0, machine_pay INTEGER NOT NULL DEFAULT "
            "0, "
            "scatter_count INTEGER NOT NULL DEFAULT 0, scatter_pay INTEGER NOT NULL DEFAULT 0, "
            "win INTEGER NOT NULL DEFAULT 0, winning_lines TEXT NOT NULL DEFAULT '', guess INTEGER NOT NULL DEFAULT 0, "
            "card INTEGER NOT NULL DEFAULT 0, stake INTEGER NOT NULL DEFAULT 0, stake_after INTEGER NOT NULL DEFAULT "
            "0, "
            "amount INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX entries_slot_seq ON entries(slot, seq)"),
        QStringLiteral(
            "INSERT INTO entries (slot, kind, time_ms, player, credit_before, invested_before, wagered_before, "
            "won_before, games_before, credit_after, invested_after, wagered_after, won_after, games_after, "
            "lines, bet_per_line, stop1, stop2, stop3, stop4, stop5, machine_pay, scatter_count, win) "
            "VALUES (1, 1, 1700000000000, 'Ada', 100, 100, 0, 0, 0, 75, 100, 25, 0, 1, 25, 1, 1, 1, 3, 1, 1, 4, 1, 0)"),
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

// Player 1's journal after 25 sessions (some 50 kB: pages past the ones the
// damage tests overwrite), played once and copied to `path`; the record's
// meters at its end.
Meters copyPlayedJournal(const QString& path)
{
    static QTemporaryDir played;
    static const Meters meters = [] {
        JournalStore journal(played.filePath(QStringLiteral("journal.sqlite")));
        JournalSession p(journal, played.filePath(QStringLiteral("old.ini")));
        for (int i = 0; i < 25; ++i)
            playSession(p);
        return p.recordMeters();
    }();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(played.filePath(QStringLiteral("journal.sqlite")), path))
        qFatal("cannot copy the played journal");
    return meters;
}

// The game's source of Start entries, with one record: `slot` at `m`.
std::function<std::vector<JournalEntry>()> recordOf(int slot, const Meters& m)
{
    return [slot, m] {
        JournalEntry start;
        start.kind = JournalKind::Start;
        start.slot = slot;
        start.player = "Ada";
        start.before = start.after = m;
        return std::vector<JournalEntry>{start};
    };
}

// A new journal takes the record up where it stands: one Start entry at
// its meters, and the audit proves the record from there.
void takenUpAt(const std::vector<JournalEntry>& entries, const Meters& record)
{
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].kind, JournalKind::Start);
    QCOMPARE(entries[0].after, record);
    QVERIFY(auditJournal(entries, record).empty());
}

std::vector<JournalEntry> gamesIn(const std::vector<JournalEntry>& entries)
{
    std::vector<JournalEntry> games;
    for (const JournalEntry& e : entries)
        if (e.kind == JournalKind::Game)
            games.push_back(e);
    return games;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void roundTripInOrder();
    void auditFindsTampering_data();
    void auditFindsTampering();
    void csvAndJsonParse();
    void outputIsSafe();
    void migratesFromVersion1();
    void newerSchemaIsLeftAlone();
    void damagedFileSetAside_data();
    void damagedFileSetAside();
    void unwritableJournalNeverBlocks();
    void damageFoundAfterTheStartLosesNothing_data();
    void damageFoundAfterTheStartLosesNothing();
    void gapAfterFailedWrites_data();
    void gapAfterFailedWrites();
    void readingToolOnlyReads_data();
    void readingToolOnlyReads();
    void journalOnlyInAPrivateFolder_data();
    void journalOnlyInAPrivateFolder();
    void reconcile_data();
    void reconcile();
    void capKeepsLastGamesAuditable_data();
    void capKeepsLastGamesAuditable();
    void winningLinesAddUpToTheWin();
    void eventsStopAtTheMeters32Bits();
    void rollForwardTakesOnlyWhatTheAuditProves_data();
    void rollForwardTakesOnlyWhatTheAuditProves();
    void mutatedJournalsProveNothingTheyDoNotHold();
    void killedAtAnyMoment_data();
    void killedAtAnyMoment();
};

void TestJournal::roundTripInOrder()
{
    Folder f;
    std::vector<JournalEntry> appended;
    {
        JournalStore journal(f.journal());
        QCOMPARE(journal.open(), std::nullopt);
        JournalSession p(journal, f.record());
        playSession(p);
        appended = p.appended;
        QCOMPARE(journal.entries(1), appended);
    }
    QCOMPARE(appended.size(), std::size_t{14});
    for (std::size_t i = 1; i < appended.size(); ++i)
        QVERIFY(appended[i].seq > appended[i - 1].seq);

    // Read back by a new connection, as the next start of the game would.
    JournalStore journal(f.journal());
    QCOMPARE(journal.entries(1), appended);
    QVERIFY(journal.entries(2).empty());
    QCOMPARE(journal.lastEntry(1), appended.back());

    const auto recalled = journal.lastGames(1, 10);
    const auto games = gamesIn(appended);
    QCOMPARE(recalled.size(), games.size());
    for (std::size_t i = 0; i < recalled.size(); ++i)
        QCOMPARE(recalled[i].game, games[games.size() - 1 - i]); // newest first
    // The 230 win at 2 a line was gambled twice, the scatter win once.
    QCOMPARE(recalled[2].game.win, 460);
    QCOMPARE(recalled[2].guesses.size(), std::size_t{2});
    QCOMPARE(recalled[2].guesses[0].stakeAfter, 920);
    QCOMPARE(recalled[2].guesses[1].stakeAfter, 0);
    QCOMPARE(recalled[1].game.rejected, 2);
    QCOMPARE(recalled[1].guesses.size(), std::size_t{1});
    QCOMPARE(recalled[0].guesses.size(), std::size_t{0});
    QCOMPARE(journal.lastGames(1, 2).size(), std::size_t{2});
}

void TestJournal::auditFindsTampering_data()
{
    QTest::addColumn<int>("entry");       // index into the session's entries; -1: none
    QTest::addColumn<QString>("sql");     // %1: that entry's seq
    QTest::addColumn<int>("bankChange");  // coins added to the record by hand
    QTest::addColumn<QString>("finding"); // text the audit must print; empty: clean

    QTest::newRow("clean") << -1 << QString() << 0 << QString();
    QTest::newRow("record edited") << -1 << QString() << 100 << QStringLiteral("MISMATCH record: holds credit");
    QTest::newRow("win raised") << 5
                                << QStringLiteral("UPDATE entries SET win = win + 5, credit_after = credit_after + 5, "
                                                  "won_after = won_after + 5 WHERE seq = %1")
                                << 0 << QStringLiteral("MISMATCH game 1 (entry %1): win 70 but the stops score 65");
    QTest::newRow("stop changed") << 5 << QStringLiteral("UPDATE entries SET stop3 = 3 WHERE seq = %1") << 0
                                  << QStringLiteral("MISMATCH game 1 (entry %1): win 65 but the stops score 0");
    QTest::newRow("coin credited twice") << 2
                                         << QStringLiteral(
                                                "UPDATE entries SET credit_after = credit_after + 25 WHERE seq = %1")
                                         << 0 << QStringLiteral("MISMATCH coin (entry %1): ends at credit 100");
    QTest::newRow("entry removed") << 4 << QStringLiteral("DELETE FROM entries WHERE seq = %1") << 0
                                   << QStringLiteral("but the entry before ended at credit 100,");
    QTest::newRow("losing card made hearts")
        << 9 << QStringLiteral("UPDATE entries SET card = 1 WHERE seq = %1") << 0
        << QStringLiteral("MISMATCH guess (entry %1): stake 920 became 0 but card 1 makes it 3680");
}

void TestJournal::auditFindsTampering()
{
    QFETCH(int, entry);
    QFETCH(QString, sql);
    QFETCH(int, bankChange);
    QFETCH(QString, finding);

    Folder f;
    std::vector<JournalEntry> appended;
    {
        JournalStore journal(f.journal());
        JournalSession p(journal, f.record());
        playSession(p);
        appended = p.appended;
    }
    // The entries the rows name are the ones they mean.
    QCOMPARE(appended[5].kind, JournalKind::Game);
    QCOMPARE(appended[9].kind, JournalKind::Guess);
    QCOMPARE(appended[2].kind, JournalKind::Coin);

    const QString seq = entry >= 0 ? QString::number(appended[static_cast<std::size_t>(entry)].seq) : QString();
    if (!sql.isEmpty())
        editJournal(f.journal(), {sql.arg(seq)});
    if (bankChange != 0) {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), ini.value(QStringLiteral("player1/bank")).toInt() + bankChange);
    }

    const Run run = history(f, {QStringLiteral("--audit")});
    if (finding.isEmpty()) {
        QVERIFY2(run.out.contains(QStringLiteral("The journal proves the record.")), qPrintable(run.out));
        QVERIFY2(!run.out.contains(QStringLiteral("MISMATCH")), qPrintable(run.out));
        QCOMPARE(run.exitCode, 0);
    } else {
        const QString expected = seq.isEmpty() ? finding : finding.arg(seq);
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
        QCOMPARE(run.exitCode, 1);
    }
}

void TestJournal::csvAndJsonParse()
{
    Folder f;
    std::vector<JournalEntry> games;
    {
        JournalStore journal(f.journal());
        JournalSession p(journal, f.record(), 3, "Ada, \"the\" Bold");
        playSession(p);
        games = gamesIn(p.appended);
    }

    const Run csv = history(
        f, {QStringLiteral("--player"), QStringLiteral("3"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), static_cast<qsizetype>(games.size() + 1));
    const QStringList header = csvFields(lines[0]);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const QStringList row = csvFields(lines[static_cast<qsizetype>(i + 1)]);
        QCOMPARE(row.size(), header.size());
        const auto field = [&](const char* name) { return row[header.indexOf(QLatin1String(name))]; };
        const JournalEntry& g = games[i];
        QCOMPARE(field("player"), QStringLiteral("Ada, \"the\" Bold"));
        QCOMPARE(field("game").toInt(), g.after.games);
        for (int reel = 1; reel <= 5; ++reel)
            QCOMPARE(field(qPrintable(QStringLiteral("stop%1").arg(reel))).toInt(),
                     g.stops[static_cast<std::size_t>(reel - 1)]);
        QCOMPARE(field("win").toInt(), g.win);
        QCOMPARE(field("credit_before").toInt(), g.before.credit);
        QCOMPARE(field("credit_after").toInt(), g.after.credit);
    }

    const Run json = history(f,
                             {QStringLiteral("--player"), QStringLiteral("3"), QStringLiteral("--format"),
                              QStringLiteral("json"), QStringLiteral("--last"), QStringLiteral("3")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = doc.array();
    QCOMPARE(array.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const JournalEntry& g = games[games.size() - 3 + static_cast<std::size_t>(i)];
        const QJsonObject o = array[i].toObject();
        QCOMPARE(o[QStringLiteral("entry")].toInteger(), g.seq);
        QCOMPARE(o[QStringLiteral("win")].toInt(), g.win);
        QCOMPARE(o[QStringLiteral("stops")].toArray().size(), 5);
        QCOMPARE(o[QStringLiteral("stops")].toArray()[4].toInt(), g.stops[4]);
        QCOMPARE(o[QStringLiteral("winningLines")].toArray().size(), static_cast<qsizetype>(g.winningLines.size()));
        QCOMPARE(o[QStringLiteral("after")].toObject()[QStringLiteral("credit")].toInt(), g.after.credit);
    }
    // The scatter game, with its one won guess and the control's two turn-downs.
    const QJsonObject scatter = array[1].toObject();
    QCOMPARE(scatter[QStringLiteral("rejected")].toInt(), 2);
    QCOMPARE(scatter[QStringLiteral("scatterPay")].toInt(), 125);
    QCOMPARE(scatter[QStringLiteral("gamble")].toArray().size(), 1);
    QCOMPARE(scatter[QStringLiteral("gamble")].toArray()[0].toObject()[QStringLiteral("card")].toString(),
             QStringLiteral("spades"));
}

namespace {

// Every row of a whole CSV text, RFC 4180: quoted fields may hold CR and LF.
QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// A control character other than the line ends of the output itself.
bool holdsControl(const QString& text)
{
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n')) || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return true;
    return false;
}

} // namespace

// A player's name and a hand-edited record holding CR, LF, quotes, commas,
// ESC, BEL and NUL: CSV keeps one row a game and the name in one field, the
// table and the audit show every control character escaped, JSON parses
// back to the very name.
void TestJournal::outputIsSafe()
{
    const std::string name("Ada\r\nBob, \"the\"\x1b[2J\x07\0end\\", 25);
    QCOMPARE(name.size(), std::size_t{25});
    Folder f;
    std::size_t games = 0;
    {
        JournalStore journal(f.journal());
        JournalSession p(journal, f.record(), 1, name);
        playSession(p);
        games = gamesIn(p.appended).size();
    }
    {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), QStringLiteral("12\x1b]0;owned\x07\r"));
    }

    const Run csv = history(f, {QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    const QList<QStringList> rows = csvRows(csv.out);
    QCOMPARE(rows.size(), static_cast<qsizetype>(games + 1));
    const qsizetype player = rows[0].indexOf(QStringLiteral("player"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), rows[0].size());
        QCOMPARE(rows[i][player], QStringLiteral("Ada\r\nBob, \"the\"\\x1b[2J\\x07\\x00end\\"));
    }
    QVERIFY(!holdsControl(QString(csv.out).remove(QLatin1Char('\r'))));

    const Run json = history(f, {QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), static_cast<qsizetype>(games));
    QCOMPARE(array[0].toObject()[QStringLiteral("player")].toString(), QString::fromStdString(name));
    QVERIFY(!holdsControl(json.out));

    const Run table = history(f, {});
    QCOMPARE(table.exitCode, 0);
    QVERIFY(!holdsControl(table.out));

    const Run audit = history(f, {QStringLiteral("--audit")});
    QCOMPARE(audit.exitCode, 1);
    QVERIFY2(audit.out.contains(QStringLiteral("12\\x1b]0;owned\\x07\\x0d")), qPrintable(audit.out));
    QVERIFY2(!holdsControl(audit.out), qPrintable(audit.out));
}

void TestJournal::migratesFromVersion1()
{
    Folder f;
    QVERIFY(QDir().mkpath(f.data() + QStringLiteral("/Morvessa")));
    // The first layout, as a game of that version left it: one game, without
    // the count of the payout control's turn-downs.
    editJournal(f.journal(), version1Journal());

    JournalStore journal(f.journal());
    QCOMPARE(journal.open(), std::nullopt);
    auto entries = journal.entries(1);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].rejected, -1); // not known for the old game
    QCOMPARE(entries[0].stops, (std::array<int, 5>{1, 1, 3, 1, 1}));
    QCOMPARE(entries[0].after.credit, 75);
    QVERIFY(auditJournal(entries, Meters{75, 100, 25, 0, 1}).empty());

    MachineState s;
    s.playerSlot = "1";
    JournalEntry next = gameEntry(s, 3, entries[0].after, entries[0].after);
    QCOMPARE(journal.append(next), std::nullopt);
    QCOMPARE(journal.lastEntry(1)->rejected, 3);

    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    {
        check.setDatabaseName(f.journal());
        QVERIFY(check.open());
        QSqlQuery v(check);
        QVERIFY(v.exec(QStringLiteral("PRAGMA user_version")) && v.next());
        QCOMPARE(v.value(0).toInt(), JournalStore::kSchemaVersion);
        QVERIFY(v.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'entries_slot_kind_seq'"))
                && v.next());
        QCOMPARE(v.value(0).toInt(), 1);
        QVERIFY(v.exec(QStringLiteral("PRAGMA journal_mode")) && v.next());
        QCOMPARE(v.value(0).toString(), QStringLiteral("wal"));
    }
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestJournal::newerSchemaIsLeftAlone()
{
    Folder f;
    QVERIFY(QDir().mkpath(f.data() + QStringLiteral("/Morvessa")));
    editJournal(f.journal(), {QStringLiteral("CREATE TABLE future (x)"), QStringLiteral("PRAGMA user_version = 99")});
    QFile file(f.journal());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    JournalStore journal(f.journal());
    const auto told = journal.open();
    QVERIFY(told && told->contains(QStringLiteral("newer version")));
    QVERIFY(!journal.isOpen());
    MachineState s;
    s.playerSlot = "1";
    JournalEntry coin = moneyEntry(s, JournalKind::Coin, 25, {}, {25, 25, 0, 0, 0});
    // Told once, by the open: the events after it are only logged, and play goes on.
    QCOMPARE(journal.append(coin), std::nullopt);
    QCOMPARE(journal.append(coin), std::nullopt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(QDir(f.data() + QStringLiteral("/Morvessa")).entryList({QStringLiteral("*unreadable*")}).isEmpty());
}

void TestJournal::damagedFileSetAside_data()
{
    QTest::addColumn<QByteArray>("garbage"); // written over the journal
    QTest::addColumn<int>("at");             // from this byte; -1: the file is replaced
    QTest::addColumn<QString>("why");        // the name it is kept under says why

    QTest::newRow("not a database") << QByteArray("this is a note, not a database\n").repeated(40) << -1
                                    << "unreadable";
    QTest::newRow("header overwritten") << QByteArray(100, '\x5a') << 0 << "unreadable";
    QTest::newRow("pages overwritten") << QByteArray(16384, '\xa5') << 8192 << "damaged";
}

void TestJournal::damagedFileSetAside()
{
    QFETCH(QByteArray, garbage);
    QFETCH(int, at);
    QFETCH(QString, why);

    Folder f;
    const Meters played = copyPlayedJournal(f.journal());
    QFile file(f.journal());
    QVERIFY(file.open(at < 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite));
    if (at > 0)
        QVERIFY2(file.size() > at + garbage.size(), qPrintable(QString::number(file.size())));
    file.seek(at < 0 ? 0 : at);
    file.write(garbage);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();

    // A file that is no database is told by the open; pages damaged inside
    // one, by the whole-file check that runs after it.
    JournalStore journal(f.journal());
    journal.setRecordSource(recordOf(1, played));
    QStringList notices;
    journal.setNoticeHandler([&](const QString& m) { notices << m; });
    if (const auto opened = journal.open())
        notices << *opened;
    journal.finishBackgroundWork();
    QCOMPARE(notices.size(), 1);
    const std::optional<QString> told = notices.front();
    QVERIFY2(told->contains(QStringLiteral("a new journal was started")), qPrintable(*told));
    QVERIFY(journal.isOpen());
    const QStringList aside =
        QDir(f.data() + QStringLiteral("/Morvessa")).entryList({QStringLiteral("journal.sqlite.*-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(aside[0].startsWith(QStringLiteral("journal.sqlite.") + why + QLatin1Char('-')), qPrintable(aside[0]));
    QVERIFY(told->contains(aside[0]));
    QFile kept(f.data() + QStringLiteral("/Morvessa/") + aside[0]);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);

    // The new journal takes the next event.
    JournalSession p(journal, f.record(), 2);
    p.coin();
    QCOMPARE(journal.entries(2), p.appended);
    takenUpAt(journal.entries(1), played);
}

// The whole-file check runs after the start: events the game journals
// before it reports damaged pages are carried into the new journal with the
// next ones, the player is told once, and the damaged file is kept aside.
void TestJournal::damageFoundAfterTheStartLosesNothing_data()
{
    QTest::addColumn<bool>("middle"); // a page from the middle of the file; else the first pages after the header
    QTest::addColumn<bool>("held");   // the check held back until the events are in
    QTest::newRow("early pages") << false << false;
    QTest::newRow("a middle page") << true << false;
    QTest::newRow("a middle page, found after the events") << true << true;
}

void TestJournal::damageFoundAfterTheStartLosesNothing()
{
    QFETCH(bool, middle);
    QFETCH(bool, held);
    Folder f;
    const Meters played = copyPlayedJournal(f.journal());
    QFile file(f.journal());
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (middle) {
        file.seek(file.size() / 4096 / 2 * 4096);
        file.write(QByteArray(4096, '\xa5'));
    } else {
        file.seek(8192);
        file.write(QByteArray(16384, '\xa5'));
    }
    file.close();

    JournalStore journal(f.journal());
    journal.setRecordSource(recordOf(1, played));
    QStringList notices;
    journal.setNoticeHandler([&](const QString& m) { notices << m; });
    journal.holdBackgroundWork(held);
    QCOMPARE(journal.open(), std::nullopt); // what the start reads is whole
    // Player 2 puts coins in: told either by the event that runs into the
    // damage or by the check, once.
    MachineState s;
    s.playerSlot = "2";
    Meters m;
    std::vector<JournalEntry> appended;
    const auto coin = [&] {
        Meters after = m;
        after.credit += 25;
        after.invested += 25;
        JournalEntry e = moneyEntry(s, JournalKind::Coin, 25, m, after);
        if (const auto told = journal.append(e))
            notices << *told;
        appended.push_back(e);
        m = after;
    };
    for (int i = 0; i < 3; ++i)
        coin();
    if (held) {
        QVERIFY(notices.isEmpty());
        journal.holdBackgroundWork(false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 20000);
    if (held)
        QVERIFY2(
            notices.front().contains(QStringLiteral("The 3 events journaled since the game started were carried over")),
            qPrintable(notices.front()));
    QVERIFY2(notices.front().contains(QStringLiteral("a new journal was started")), qPrintable(notices.front()));
    coin();
    const auto kept = journal.entries(2); // every event, in the new journal
    QCOMPARE(kept.size(), appended.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        QCOMPARE(kept[i].before, appended[i].before);
        QCOMPARE(kept[i].after, appended[i].after);
    }
    QVERIFY(auditJournal(kept, m).empty());
    takenUpAt(journal.entries(1), played);
    QCOMPARE(QDir(f.data() + QStringLiteral("/Morvessa"))
                 .entryList({QStringLiteral("journal.sqlite.damaged-*")}, QDir::Files)
                 .size(),
             1);
    QCOMPARE(notices.size(), 1);
}

void TestJournal::unwritableJournalNeverBlocks()
{
    Folder f;
    // Where the journal's folder should be, a file.
    QVERIFY(QDir().mkpath(f.data()));
    QFile blocker(f.data() + QStringLiteral("/Morvessa"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    JournalStore journal(f.journal());
    MachineState s;
    s.playerSlot = "1";
    JournalEntry coin = moneyEntry(s, JournalKind::Coin, 25, {}, {25, 25, 0, 0, 0});
    const auto first = journal.append(coin);
    QVERIFY(first.has_value());
    QVERIFY2(first->contains(f.journal()), qPrintable(*first));
    QCOMPARE(journal.append(coin), std::nullopt);
    QVERIFY(!journal.lastError().isEmpty());
    // Told by the start's open, it is not told again by the first event.
    {
        JournalStore started(f.journal());
        QVERIFY(started.open().has_value());
        JournalEntry again = coin;
        QCOMPARE(started.append(again), std::nullopt);
    }

    QVERIFY(blocker.remove());
    JournalEntry next = moneyEntry(s, JournalKind::Coin, 25, {50, 50, 0, 0, 0}, {75, 75, 0, 0, 0});
    QCOMPARE(journal.append(next), std::nullopt);
    QVERIFY(journal.lastError().isEmpty());
    // The two coins it missed, named as a gap ahead of the one it took.
    const auto entries = journal.entries(1);
    QCOMPARE(entries.size(), std::size_t{2});
    QCOMPARE(entries[0].kind, JournalKind::Gap);
    QCOMPARE(entries[0].amount, 2);
    QCOMPARE(entries[1], next);
}

// A small file system of its own (as root), or the journal's folder taken
// by a file: the journal's writes fail for some events while play goes on,
// the player is told once, and once writing works again the events it
// missed are named as one gap, which the audit reports apart from any
// mismatch, with exit status 3. Closed while still failing, the store
// journals the gap as it closes if it can by then.
void TestJournal::gapAfterFailedWrites_data()
{
    QTest::addColumn<bool>("fullDisk");      // else the folder is blocked
    QTest::addColumn<bool>("closedFailing"); // the fault gone only after the last event

    QTest::newRow("folder blocked") << false << false;
    QTest::newRow("folder blocked, closed failing") << false << true;
    QTest::newRow("full disk") << true << false;
    QTest::newRow("full disk, closed failing") << true << true;
}

void TestJournal::gapAfterFailedWrites()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, closedFailing);

    Folder f;
    const QString folder = f.data() + QStringLiteral("/Morvessa");
    QVERIFY(QDir().mkpath(folder));
    struct Unmount {
        QString at;
        ~Unmount()
        {
            if (!at.isEmpty())
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at});
        }
    } unmount;
    if (fullDisk) {
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=512k"), QStringLiteral("tmpfs"), folder})
            != 0)
            QSKIP("no tmpfs can be mounted here (it needs root)");
        unmount.at = folder;
    }
    const QString filler = folder + QStringLiteral("/filler");

    MachineState s;
    s.playerSlot = "1";
    Meters m;
    std::vector<JournalEntry> kept;
    std::optional<JournalStore> journal;
    journal.emplace(f.journal());
    const auto coin = [&]() {
        Meters after = m;
        after.credit += 25;
        after.invested += 25;
        JournalEntry e = moneyEntry(s, JournalKind::Coin, 25, m, after);
        m = after;
        const auto told = journal->append(e);
        if (!told)
            kept.push_back(e);
        return told;
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(coin(), std::nullopt);

    // The fault.
    if (fullDisk) {
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {}
        fill.close();
    } else {
        journal.reset(); // closed, and its folder taken by a file
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        journal.emplace(f.journal());
    }
    const Meters gapBefore = m;
    const auto told = coin();
    QVERIFY(told.has_value());
    QVERIFY2(told->contains(QStringLiteral("cannot")), qPrintable(*told));
    QCOMPARE(coin(), std::nullopt); // told once
    QCOMPARE(coin(), std::nullopt);
    const Meters gapAfter = m;

    // The fault gone.
    if (fullDisk) {
        QVERIFY(QFile::remove(filler));
    } else {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
    }
    if (closedFailing)
        journal.reset();
    else
        QCOMPARE(coin(), std::nullopt);
    journal.reset();

    // What the store holds: the entries before the fault (none when the
    // folder went with them), the gap, the coin after it.
    JournalStore reread(f.journal());
    const auto entries = reread.entries(1);
    const std::size_t before = fullDisk ? 3 : 0;
    QCOMPARE(entries.size(), before + 1 + (closedFailing ? 0 : 1));
    for (std::size_t i = 0; i < before; ++i)
        QCOMPARE(entries[i], kept[i]);
    const JournalEntry& gap = entries[before];
    QCOMPARE(gap.kind, JournalKind::Gap);
    QCOMPARE(gap.amount, 3);
    QCOMPARE(gap.before, gapBefore);
    QCOMPARE(gap.after, gapAfter);
    QVERIFY(gap.timeMs > 0 && gap.timeMs <= QDateTime::currentMSecsSinceEpoch());
    if (!closedFailing)
        QCOMPARE(entries.back(), kept.back());

    {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), QString::number(m.credit));
        ini.setValue(QStringLiteral("player1/amountinvested"), QString::number(m.invested));
        ini.setValue(QStringLiteral("player1/wager"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("player1/total"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("player1/games"), QStringLiteral("0"));
    }
    Run run = history(f, {QStringLiteral("--audit")});
    QVERIFY2(run.out.contains(QStringLiteral("GAP gap (entry %1) at ").arg(gap.seq)), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("3 events not journaled")), qPrintable(run.out));
    QVERIFY2(!run.out.contains(QStringLiteral("MISMATCH")), qPrintable(run.out));
    QCOMPARE(run.exitCode, 3);

    // A gap does not hide a record changed by hand.
    {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), QString::number(m.credit + 100));
    }
    run = history(f, {QStringLiteral("--audit")});
    QVERIFY2(run.out.contains(QStringLiteral("MISMATCH record")), qPrintable(run.out));
    QCOMPARE(run.exitCode, 1);
}

void TestJournal::readingToolOnlyReads_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("auditExit");
    QTest::addColumn<QString>("auditSays"); // in the audit's output
    QTest::addColumn<int>("listExit");      // of the table, CSV and JSON

    const QString cannotProve = QStringLiteral("The audit cannot prove the record");
    QTest::newRow("missing") << "missing" << 1 << cannotProve << 1;
    QTest::newRow("empty file") << "empty" << 1 << QStringLiteral("MISMATCH record: holds credit") << 0;
    QTest::newRow("zero-filled") << "zeros" << 1 << cannotProve << 1;
    QTest::newRow("not a database") << "garbage" << 1 << cannotProve << 1;
    QTest::newRow("truncated") << "truncated" << 1 << cannotProve << 1;
    QTest::newRow("pages overwritten") << "pages" << 1 << cannotProve << 1;
    QTest::newRow("slot 2^32") << "slot" << 1 << QStringLiteral("slot 4294967296 is no player's slot") << 0;
    QTest::newRow("meter 2^32") << "meter" << 1
                                << QStringLiteral("cannot be read: credit_after = 4294967376 is not a whole number")
                                << 1;
    QTest::newRow("text for a number") << "text" << 1 << QStringLiteral("cannot be read: won_after = lots") << 1;
    QTest::newRow("first layout") << "version1" << 0 << QStringLiteral("The journal proves the record.") << 0;
    QTest::newRow("game running") << "running" << 0 << QStringLiteral("The journal proves the record.") << 0;
    // A game killed with events in its log, its shared index gone: read
    // whole, and no index made beside it.
    QTest::newRow("log without its index") << "orphan" << 0 << QStringLiteral("The journal proves the record.") << 0;
    // Killed with its shared index left beside the log, in a folder the
    // tool may write: the index is not the tool's to touch.
    QTest::newRow("log with a killed game's index")
        << "killed" << 0 << QStringLiteral("The journal proves the record.") << 0;
}

// morvessa-history reads and never writes: on every kind of damaged journal,
// every command leaves the journal's bytes and its folder as they were, and
// the audit of a funded record never says the journal proves it unless it
// read the journal whole.
void TestJournal::readingToolOnlyReads()
{
    QFETCH(QString, damage);
    QFETCH(int, auditExit);
    QFETCH(QString, auditSays);
    QFETCH(int, listExit);

    Folder f;
    const QString folder = f.data() + QStringLiteral("/Morvessa");
    Meters record;
    std::optional<JournalStore> running;
    if (damage == QLatin1String("version1")) {
        QVERIFY(QDir().mkpath(folder));
        editJournal(f.journal(), version1Journal());
        record = {75, 100, 25, 0, 1};
    } else {
        record = copyPlayedJournal(f.journal());
        if (damage == QLatin1String("running") || damage == QLatin1String("orphan")
            || damage == QLatin1String("killed")) {
            // Still open, with events in its log that the file does not hold yet.
            running.emplace(f.journal());
            JournalSession p(*running, f.record());
            setMeters(p.s, record);
            p.coin();
            p.spin(kLineWin);
            record = p.recordMeters();
            running->finishBackgroundWork(); // the game's own writes are over before the tool runs
            QVERIFY(QFileInfo(f.journal() + QStringLiteral("-wal")).size() > 0);
            if (damage != QLatin1String("running")) {
                // The files as a kill leaves them: the log, and the index too or not.
                QStringList left{QString(), QStringLiteral("-wal")};
                if (damage == QLatin1String("killed"))
                    left << QStringLiteral("-shm");
                QTemporaryDir kept;
                for (const QString& suffix : left)
                    QVERIFY(QFile::copy(f.journal() + suffix, kept.filePath(QStringLiteral("j")) + suffix));
                running.reset();
                for (const QString& suffix : left) {
                    QFile::remove(f.journal() + suffix);
                    QVERIFY(QFile::copy(kept.filePath(QStringLiteral("j")) + suffix, f.journal() + suffix));
                }
                QCOMPARE(QFile::exists(f.journal() + QStringLiteral("-shm")), damage == QLatin1String("killed"));
            }
        }
    }
    {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), QString::number(record.credit));
        ini.setValue(QStringLiteral("player1/amountinvested"), QString::number(record.invested));
        ini.setValue(QStringLiteral("player1/wager"), QString::number(record.wagered));
        ini.setValue(QStringLiteral("player1/total"), QString::number(record.won));
        ini.setValue(QStringLiteral("player1/games"), QString::number(record.games));
    }
    const auto last = [&] { return QStringLiteral("(SELECT max(seq) FROM entries WHERE slot = 1)"); };
    QFile file(f.journal());
    const auto overwrite = [&](qint64 at, const QByteArray& bytes) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(bytes);
        file.close();
    };
    if (damage == QLatin1String("missing"))
        QVERIFY(file.remove());
    else if (damage == QLatin1String("empty"))
        QVERIFY(file.resize(0));
    else if (damage == QLatin1String("zeros"))
        overwrite(0, QByteArray(static_cast<int>(file.size()), '\0'));
    else if (damage == QLatin1String("garbage"))
        overwrite(0, QByteArray("this is a note, not a database\n").repeated(static_cast<int>(file.size() / 31)));
    else if (damage == QLatin1String("truncated"))
        QVERIFY(file.resize(file.size() / 2));
    else if (damage == QLatin1String("pages"))
        overwrite(8192, QByteArray(16384, '\xa5'));
    else if (damage == QLatin1String("slot"))
        editJournal(f.journal(),
                    {QStringLiteral("INSERT INTO entries (slot, kind, time_ms, player, credit_before, "
                                    "invested_before, wagered_before, won_before, games_before, credit_after, "
                                    "invested_after, wagered_after, won_after, games_after) "
                                    "VALUES (4294967296, 3, 0, 'x', 0, 0, 0, 0, 0, 25, 25, 0, 0, 0)")});
    else if (damage == QLatin1String("meter"))
        editJournal(f.journal(),
                    {QStringLiteral("UPDATE entries SET credit_after = 4294967376 WHERE seq = ") + last()});
    else if (damage == QLatin1String("text"))
        editJournal(f.journal(), {QStringLiteral("UPDATE entries SET won_after = 'lots' WHERE seq = ") + last()});

    const auto snapshot = [&] {
        QStringList listing = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QByteArray bytes;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile j(f.journal() + suffix);
            bytes += j.open(QIODevice::ReadOnly) ? j.readAll() : QByteArray("(none)");
        }
        return std::make_pair(listing, bytes);
    };
    const auto before = snapshot();
    const QList<QStringList> commands{{},
                                      {QStringLiteral("--format"), QStringLiteral("csv")},
                                      {QStringLiteral("--format"), QStringLiteral("json")},
                                      {QStringLiteral("--audit")},
                                      {QStringLiteral("--audit"), QStringLiteral("--player"), QStringLiteral("1")}};
    for (const QStringList& command : commands) {
        const Run run = history(f, command);
        const QString what = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + run.out;
        const bool audit = command.contains(QStringLiteral("--audit"));
        QVERIFY2(run.exitCode == (audit ? auditExit : listExit), qPrintable(what));
        if (audit) {
            QVERIFY2(run.out.contains(auditSays), qPrintable(what));
            QVERIFY2(auditExit == 0 || !run.out.contains(QStringLiteral("proves the record")), qPrintable(what));
        }
        const auto after = snapshot();
        QVERIFY2(after.first == before.first, qPrintable(what + after.first.join(QLatin1Char(' '))));
        QVERIFY2(after.second == before.second, qPrintable(what));
    }
    // The game's own store gets past the same rows without hanging, and
    // keeps a damaged entry out of what it rolls forward.
    if (damage == QLatin1String("slot") || damage == QLatin1String("meter")) {
        running.reset();
        JournalStore game(f.journal());
        QCOMPARE(game.slotsWithEntries(), std::vector<int>{1});
        PlayerRecord r;
        setMeters(r, record);
        QCOMPARE(static_cast<int>(reconcileWithJournal(r, game.pages(1)).state),
                 static_cast<int>(damage == QLatin1String("slot") ? ReconcileState::InStep : ReconcileState::Differs));
    }
}

void TestJournal::journalOnlyInAPrivateFolder_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("used");

    QTest::newRow("folders missing") << "missing" << true;
    QTest::newRow("own folder open to others") << "open" << true;
    QTest::newRow("another user's link") << "link" << false;
    QTest::newRow("another user's open folder") << "foreign" << false;
}

// The journal's folders are made for the player alone; a journal that is
// another user's link, or lies where another user can write, is refused
// with a message, nothing is written through it, and play goes on.
void TestJournal::journalOnlyInAPrivateFolder()
{
    QFETCH(QString, place);
    QFETCH(bool, used);

    constexpr uid_t kNobody = 65534;
    Folder f;
    const QString folder = f.data() + QStringLiteral("/Morvessa");
    const QString target = f.dir.path() + QStringLiteral("/their.sqlite");
    if ((place == QLatin1String("link") || place == QLatin1String("foreign")) && ::geteuid() != 0)
        QSKIP("files of another user can only be made as root");
    if (place == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    } else if (place == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(target, f.journal()));
        QVERIFY(::lchown(QFile::encodeName(f.journal()).constData(), kNobody, kNobody) == 0);
    } else if (place == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    }

    JournalStore journal(f.journal());
    const auto told = journal.open();
    MachineState s;
    s.playerSlot = "1";
    JournalEntry coin = moneyEntry(s, JournalKind::Coin, 25, {}, {25, 25, 0, 0, 0});
    if (used) {
        QCOMPARE(told, std::nullopt);
        QCOMPARE(journal.append(coin), std::nullopt);
        for (const QString& made : {f.data(), folder}) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(made).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 022, 0u); // nobody else writes here
            if (place == QLatin1String("missing"))
                QCOMPARE(st.st_mode & 0777, 0700u);
        }
        QCOMPARE(journal.entries(1).size(), std::size_t{1});
    } else {
        QVERIFY(told.has_value());
        QVERIFY2(told->contains(QStringLiteral("not safe to use")) && told->contains(QStringLiteral("Play goes on")),
                 qPrintable(*told));
        QVERIFY(!journal.isOpen());
        // Told once, by the open: play goes on without another word.
        QCOMPARE(journal.append(coin), std::nullopt);
        QCOMPARE(journal.append(coin), std::nullopt);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(),
                 place == QLatin1String("link") ? 1 : 0); // the link, and nothing beside it
        // Nor does the reading tool read through it.
        const Run run = history(f, {QStringLiteral("--audit")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(QStringLiteral("not safe to use")), qPrintable(run.out));
    }
}

void TestJournal::reconcile_data()
{
    QTest::addColumn<int>("events"); // a note, then spins: how many were journaled
    QTest::addColumn<int>("saved");  // of those, how many reached the record
    QTest::addColumn<int>("bankChange");
    QTest::addColumn<int>("broken"); // this entry's credit before nudged by hand; -1: none
    QTest::addColumn<int>("raised"); // this entry's credit after raised by 9,000,000 by hand; -1: none
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("restored");

    const int none = static_cast<int>(ReconcileState::NoJournal);
    const int inStep = static_cast<int>(ReconcileState::InStep);
    const int behind = static_cast<int>(ReconcileState::RecordBehind);
    const int differs = static_cast<int>(ReconcileState::Differs);
    QTest::newRow("nothing journaled") << 0 << 0 << 0 << -1 << -1 << none << 0;
    QTest::newRow("in step") << 3 << 3 << 0 << -1 << -1 << inStep << 0;
    QTest::newRow("killed before the save") << 3 << 2 << 0 << -1 << -1 << behind << 1;
    QTest::newRow("three saves failed") << 5 << 2 << 0 << -1 << -1 << behind << 3;
    QTest::newRow("ten saves failed") << 12 << 2 << 0 << -1 << -1 << behind << 10;
    QTest::newRow("never saved") << 12 << 0 << 0 << -1 << -1 << behind << 12;
    QTest::newRow("several pages behind") << 600 << 1 << 0 << -1 << -1 << behind << 599;
    QTest::newRow("record edited") << 3 << 3 << 500 << -1 << -1 << differs << 0;
    QTest::newRow("record edited, behind") << 5 << 2 << 500 << -1 << -1 << differs << 0;
    QTest::newRow("chain broken between") << 5 << 2 << 0 << 3 << -1 << differs << 0;
    QTest::newRow("chain broken before the record") << 5 << 2 << 0 << 1 << -1 << behind << 3;
    // Brought forward only what the audit would prove: an entry whose own
    // event does not lead to its end leaves the record as it is.
    QTest::newRow("last entry claims more credit") << 5 << 2 << 0 << -1 << 4 << differs << 0;
    QTest::newRow("claim in the middle of the chain") << 5 << 2 << 0 << -1 << 3 << differs << 0;
    QTest::newRow("chain broken at the last entry") << 5 << 4 << 0 << 4 << -1 << differs << 0;
}

void TestJournal::reconcile()
{
    QFETCH(int, events);
    QFETCH(int, saved);
    QFETCH(int, bankChange);
    QFETCH(int, broken);
    QFETCH(int, raised);
    QFETCH(int, state);
    QFETCH(int, restored);

    Folder f;
    JournalStore journal(f.journal());
    JournalSession p(journal, f.record());
    std::vector<PlayerRecord> records{p.s};
    for (int i = 0; i < events; ++i) {
        if (i == 0)
            p.note();
        else
            p.spin(i % 2 ? kLineWin : kBothWin);
        PlayerRecord r = p.s;
        setMeters(r, p.recordMeters());
        records.push_back(r);
    }
    if (broken >= 0)
        editJournal(f.journal(),
                    {QStringLiteral("UPDATE entries SET credit_before = credit_before + 1 WHERE seq = %1")
                         .arg(p.appended[static_cast<std::size_t>(broken)].seq)});
    if (raised >= 0) {
        // The claim carried on down the chain, so that only the event itself is wrong.
        const qint64 seq = p.appended[static_cast<std::size_t>(raised)].seq;
        editJournal(
            f.journal(),
            {QStringLiteral("UPDATE entries SET credit_after = credit_after + 9000000 WHERE seq >= %1").arg(seq),
             QStringLiteral("UPDATE entries SET credit_before = credit_before + 9000000 WHERE seq > %1").arg(seq)});
    }
    PlayerRecord loaded = records[static_cast<std::size_t>(saved)];
    loaded.creditCoins += bankChange;
    const PlayerRecord asLoaded = loaded;

    const Reconcile r = reconcileWithJournal(loaded, journal.pages(1));
    QCOMPARE(static_cast<int>(r.state), state);
    QCOMPARE(r.events, restored);
    if (r.state == ReconcileState::RecordBehind) {
        setMeters(loaded, r.meters);
        QCOMPARE(loaded, records.back());
    }
    if (r.state == ReconcileState::Differs)
        QVERIFY(!r.message.empty());
    // The same walk over the entries in memory comes to the same end.
    std::vector<JournalEntry> newestFirst = journal.entries(1);
    std::reverse(newestFirst.begin(), newestFirst.end());
    const Reconcile inMemory = reconcileRecord(newestFirst, asLoaded);
    QCOMPARE(static_cast<int>(inMemory.state), state);
    QCOMPARE(inMemory.events, restored);
    QCOMPARE(inMemory.meters, r.meters);
}

void TestJournal::capKeepsLastGamesAuditable_data()
{
    QTest::addColumn<bool>("eventLoop"); // the trim's slices run between events; else finished at once
    QTest::newRow("finished") << false;
    QTest::newRow("between events") << true;
}

void TestJournal::capKeepsLastGamesAuditable()
{
    QFETCH(bool, eventLoop);
    Folder f;
    constexpr int kCap = 5;
    std::vector<JournalEntry> appended;
    Meters record;
    {
        JournalStore journal(f.journal(), kCap);
        JournalSession p(journal, f.record());
        for (int i = 0; i < 4; ++i)
            playSession(p); // 5 games each
        appended = p.appended;
        record = p.recordMeters();
    }
    JournalStore journal(f.journal(), kCap); // trims after it opens
    QCOMPARE(journal.open(), std::nullopt);
    if (eventLoop)
        QTRY_VERIFY_WITH_TIMEOUT(journal.backgroundWorkDone(), 20000);
    else
        journal.finishBackgroundWork();
    QVERIFY(journal.backgroundWorkDone());
    const auto kept = journal.entries(1);
    const auto games = gamesIn(kept);
    QCOMPARE(games.size(), std::size_t{kCap});
    QCOMPARE(kept.front().kind, JournalKind::Game);
    QCOMPARE(kept.back(), appended.back());
    QCOMPARE(games.front().after.games, 20 - kCap + 1);
    const auto findings = auditJournal(kept, record);
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().what.c_str());
}

// What a game entry lists is what scoring paid: its lines and scatter pay add
// up to the win, each line's pay is its symbol's pay-table figure times the
// bet, and every paid line is listed once.
void TestJournal::winningLinesAddUpToTheWin()
{
    SeededRandom rng(14);
    int withLines = 0;
    for (int spin = 0; spin < 20000; ++spin) {
        MachineState m;
        m.linesPlayed = static_cast<std::int16_t>(std::array{1, 5, 10, 15, 25}[spin % 5]);
        m.betPerLine = static_cast<std::int16_t>(std::array{1, 2, 3, 5, 10, 20}[spin % 6]);
        clearBook(m);
        for (int reel = 1; reel <= kReelCount; ++reel) {
            const int stop = drawStop(rng);
            m.reelStop[reel] = static_cast<std::int16_t>(stop);
            bookReel(m, reel, stop);
        }
        scoreSpin(m);
        const JournalEntry e = gameEntry(m, 0, {}, {});
        std::int64_t sum = e.scatterPay;
        int paidLines = 0;
        for (int line = 1; line <= kLineCount; ++line)
            paidLines += m.lineWon[line] != 0 && line <= m.linesPlayed;
        QCOMPARE(static_cast<int>(e.winningLines.size()), paidLines);
        for (const WinningLine& w : e.winningLines) {
            const LinePay pay = linePay(w.symbol);
            QCOMPARE(w.pay, m.betPerLine * (w.count == 3 ? pay.three : w.count == 4 ? pay.four : pay.five));
            QCOMPARE(static_cast<int>(m.lineMatchCount[w.line]), w.count);
            sum += w.pay;
        }
        QCOMPARE(sum, static_cast<std::int64_t>(m.spinWin));
        withLines += !e.winningLines.empty();
    }
    QVERIFY(withLines > 1000);
}

// The game refuses an event that would take a meter past 32 bits, so the
// audit proves one that lands a meter exactly on the edge and names one
// that would pass it, whichever of the event's meters that is.
void TestJournal::eventsStopAtTheMeters32Bits()
{
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();

    JournalEntry coin;
    coin.kind = JournalKind::Coin;
    coin.amount = 25;
    coin.before = {kTop - 25, 1000, 0, 0, 0};
    coin.after = {kTop, 1025, 0, 0, 0};
    QCOMPARE(unprovenEvent(coin), std::string());
    coin.before.credit += 1;
    QCOMPARE(unprovenEvent(coin), std::string("would pass a meter's 32 bits"));

    JournalEntry note;
    note.kind = JournalKind::Note;
    note.amount = 50000;
    note.before = {0, kTop - 49999, 0, 0, 0};
    QCOMPARE(unprovenEvent(note), std::string("would pass a meter's 32 bits"));

    // Red on hearts doubles the stake: both the credit and the win meter
    // take what it adds.
    JournalEntry guess;
    guess.kind = JournalKind::Guess;
    guess.guess = static_cast<int>(Guess::Red);
    guess.card = 1;
    guess.win = 100;
    guess.stake = 100;
    guess.stakeAfter = 200;
    guess.before = {500, 1000, 400, kTop - 100, 3};
    guess.after = {600, 1000, 400, kTop, 3};
    QCOMPARE(unprovenEvent(guess), std::string());
    guess.before.won += 1;
    QCOMPARE(unprovenEvent(guess), std::string("the guess would pass a meter's 32 bits"));

    MachineState m;
    scoreAt(m, kNoWin);
    QCOMPARE(m.spinWin, 0);
    JournalEntry game = gameEntry(m, 0, {25, 1000, 975, 0, kTop - 1}, {0, 1000, 1000, 0, kTop});
    QCOMPARE(unprovenEvent(game), std::string());
    game.before.games += 1;
    QCOMPARE(unprovenEvent(game), std::string("the game would pass a meter's 32 bits"));
}

// Entries written by hand after a played stretch, the record at the entry
// before them (or, for gaps, holding them): the start brings into the record
// exactly what the audit proves where it stands, a gap that no events of its
// number could make is a mismatch to both, and one that could is named only.
void TestJournal::rollForwardTakesOnlyWhatTheAuditProves_data()
{
    QTest::addColumn<QString>("crafted");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("mismatch"); // the audit's, at the crafted entry
    QTest::addColumn<bool>("gap");      // named as a gap, no mismatch

    const int inStep = static_cast<int>(ReconcileState::InStep);
    const int behind = static_cast<int>(ReconcileState::RecordBehind);
    const int differs = static_cast<int>(ReconcileState::Differs);
    QTest::newRow("guess with no game win") << "guess after a loss" << differs << true << false;
    QTest::newRow("guess on the game's win") << "guess after a win" << behind << false << false;
    QTest::newRow("guess after a coin on the game's win") << "guess after a coin" << behind << false << false;
    QTest::newRow("guess after a restart, beyond the credit") << "guess after a start" << differs << true << false;
    QTest::newRow("guess after a restart, within the credit")
        << "small guess after a start" << behind << false << false;
    QTest::newRow("gap adding credit from nowhere") << "gap from nowhere" << differs << true << false;
    QTest::newRow("gap winning without a wager") << "gap win after a loss" << differs << true << false;
    QTest::newRow("gap of a coin and a game") << "gap that fits" << inStep << false << true;
    QTest::newRow("gap through a reset") << "gap through a reset" << inStep << false << true;
    QTest::newRow("gap wagering past its games") << "gap overbet" << differs << true << false;
}

void TestJournal::rollForwardTakesOnlyWhatTheAuditProves()
{
    QFETCH(QString, crafted);
    QFETCH(int, state);
    QFETCH(bool, mismatch);
    QFETCH(bool, gap);

    Folder f;
    JournalStore journal(f.journal());
    JournalSession p(journal, f.record());
    for (int i = 0; i < 4; ++i)
        p.coin();
    p.spin(crafted.contains(QStringLiteral("loss")) ? kNoWin : kLineWin);
    if (crafted.contains(QStringLiteral("coin")))
        p.coin();
    const Meters last = p.appended.back().after;

    const auto append = [&](JournalEntry e) -> qint64 {
        e.slot = 1;
        e.player = "Ada";
        return journal.append(e) ? -1 : e.seq;
    };
    const auto guess = [&](std::int32_t stake, std::int32_t win) {
        JournalEntry e;
        e.kind = JournalKind::Guess;
        e.guess = static_cast<int>(Guess::Red);
        e.card = 1; // hearts: the stake doubles
        e.stake = stake;
        e.stakeAfter = 2 * stake;
        e.win = win;
        e.before = last;
        e.after = last;
        e.after.credit += stake;
        e.after.won += stake;
        return e;
    };
    const auto gapTo = [&](const Meters& after, int events) {
        JournalEntry e;
        e.kind = JournalKind::Gap;
        e.before = last;
        e.after = after;
        e.amount = events;
        return e;
    };
    if (crafted.contains(QStringLiteral("start"))) {
        JournalEntry start;
        start.kind = JournalKind::Start;
        start.before = start.after = last;
        append(start);
    }
    Meters held = last; // the record, before what was crafted
    qint64 seq = 0;
    if (crafted == QLatin1String("guess after a loss") || crafted == QLatin1String("guess after a start")) {
        seq = append(guess(9000000, 9000000));
    } else if (crafted.startsWith(QLatin1String("guess after"))
               || crafted == QLatin1String("small guess after a start")) {
        seq = append(guess(65, 65));
    } else {
        Meters after = last;
        int events = 1;
        if (crafted == QLatin1String("gap from nowhere")) {
            after.credit += 9000000;
        } else if (crafted == QLatin1String("gap win after a loss")) {
            after.credit += 500;
            after.won += 500;
        } else if (crafted == QLatin1String("gap that fits")) {
            // A coin and a lost game at 25 lines, and a third event unknown.
            after.invested += 25;
            after.wagered += 25;
            after.games += 1;
            events = 3;
        } else if (crafted == QLatin1String("gap through a reset")) {
            after = {25, 25, 0, 0, 0};
            events = 2;
        } else {
            after.credit -= 1000;
            after.wagered += 1000;
            after.games += 1;
        }
        seq = append(gapTo(after, events));
        held = after; // kept with the record's own save
    }

    PlayerRecord record;
    setMeters(record, held);
    const Reconcile r = reconcileWithJournal(record, journal.pages(1));
    QVERIFY2(static_cast<int>(r.state) == state, r.message.c_str());
    if (r.state == ReconcileState::RecordBehind) {
        QCOMPARE(r.events, 1);
        QCOMPARE(r.meters, journal.entries(1).back().after);
    }
    if (r.state == ReconcileState::Differs)
        QVERIFY(r.message.find("entry " + std::to_string(seq)) != std::string::npos);

    const auto findings = auditJournal(journal.entries(1), held);
    const auto at = [&](bool gapFinding) {
        return std::any_of(findings.begin(), findings.end(),
                           [&](const AuditFinding& fd) { return fd.seq == seq && fd.gap == gapFinding; });
    };
    QCOMPARE(at(false), mismatch);
    QCOMPARE(at(true), gap);
    // Nothing else in the played stretch is held against it.
    QVERIFY(std::all_of(findings.begin(), findings.end(),
                        [&](const AuditFinding& fd) { return fd.seq == seq || fd.seq == 0; }));
}

// Journals mutated from a played one, a seed each (bytes changed in any
// page, the header included, pages zeroed, the file cut short), read as
// morvessa-history reads them and opened as the game opens them: under the
// sanitizers nothing overruns or leaks; the audit proves the record only
// from exactly the entries that were journaled, and the game never brings
// the record anywhere from a mutant.
void TestJournal::mutatedJournalsProveNothingTheyDoNotHold()
{
    constexpr int kMutants = 150;
    Folder f;
    const Meters played = copyPlayedJournal(f.journal());
    std::vector<JournalEntry> original;
    {
        JournalStore reader(f.journal(), JournalStore::ReadOnly{});
        bool ok = true; // set false on failure only
        original = reader.entries(1, &ok);
        QVERIFY2(ok && !original.empty(), qPrintable(reader.lastError()));
    }
    QFile source(f.journal());
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    source.close();
    PlayerRecord record;
    setMeters(record, played);

    QRandomGenerator random(2612);
    int proved = 0;
    int unreadable = 0;
    for (int n = 0; n < kMutants; ++n) {
        QByteArray m = bytes;
        const int changes = 1 + int(random.bounded(3));
        for (int c = 0; c < changes; ++c) {
            const qsizetype at = qsizetype(random.bounded(quint32(m.size())));
            switch (random.bounded(5)) {
            case 0: m.truncate(qMax<qsizetype>(at, 1)); break;
            case 1:
                m.replace(at / 4096 * 4096, qMin<qsizetype>(4096, m.size() - at / 4096 * 4096), QByteArray(4096, '\0'));
                break;
            default:
                for (int b = 0; b < 1 + int(random.bounded(8)) && at + b < m.size(); ++b)
                    m[at + b] = char(random.bounded(256));
            }
        }
        const QString mutant = f.dir.filePath(QStringLiteral("mutant%1/journal.sqlite").arg(n));
        QVERIFY(QDir().mkpath(QFileInfo(mutant).absolutePath()));
        QFile out(mutant);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(m);
        out.close();
        {
            JournalStore reader(mutant, JournalStore::ReadOnly{});
            bool ok = true; // set false on failure only
            const auto entries = reader.entries(1, &ok);
            unreadable += !ok;
            if (ok && auditJournal(entries, played).empty()) {
                ++proved;
                // What the audit proves: every event and its meters (not
                // when it happened, or the player's name as then written).
                const auto proves = [](JournalEntry e) {
                    e.timeMs = 0;
                    e.player.clear();
                    e.rejected = 0;
                    e.machinePay = 0;
                    return e;
                };
                QCOMPARE(entries.size(), original.size());
                for (std::size_t i = 0; i < entries.size(); ++i)
                    QVERIFY2(
                        proves(entries[i]) == proves(original[i]),
                        qPrintable(QStringLiteral("mutant %1 proved another entry %2").arg(n).arg(original[i].seq)));
            }
        }
        {
            JournalStore game(mutant);
            game.open();
            const Reconcile r = reconcileWithJournal(record, game.pages(1));
            QVERIFY2(r.state != ReconcileState::RecordBehind,
                     qPrintable(QStringLiteral("mutant %1 brought the record to %2")
                                    .arg(n)
                                    .arg(QString::fromStdString(metersText(r.meters)))));
        }
    }
    qInfo("%d journal mutants: %d unreadable, %d proved the record with every entry as journaled", kMutants, unreadable,
          proved);
}

void TestJournal::killedAtAnyMoment_data()
{
    QTest::addColumn<int>("afterMs");
    for (int ms : {30, 70, 110, 160, 230, 290, 370, 450})
        QTest::addRow("%d ms", ms) << ms;
}

// A player process journals and saves as the game does and is killed with
// SIGKILL somewhere in its stream of events. On restart the record is either
// in step with the journal or one event behind it, never anything else, and
// once rolled forward the journal proves it.
void TestJournal::killedAtAnyMoment()
{
    QFETCH(int, afterMs);
    Folder f;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVESSA_JOURNAL_PLAYER"), f.dir.path());
    player.setProcessEnvironment(env);
    player.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(player.waitForReadyRead(20000));
    QTest::qWait(afterMs);
    player.kill();
    QVERIFY(player.waitForFinished(20000));
    QCOMPARE(player.exitStatus(), QProcess::CrashExit);

    PlayerRecord record;
    {
        QSettings ini(f.record(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("player1"));
        Meters m;
        m.credit = ini.value(QStringLiteral("bank"), 0).toInt();
        m.invested = ini.value(QStringLiteral("amountinvested"), 0).toInt();
        m.wagered = ini.value(QStringLiteral("wager"), 0).toInt();
        m.won = ini.value(QStringLiteral("total"), 0).toInt();
        m.games = ini.value(QStringLiteral("games"), 0).toInt();
        setMeters(record, m);
    }
    JournalStore journal(f.journal());
    QCOMPARE(journal.open(), std::nullopt);
    const auto entries = journal.entries(1);
    QVERIFY(!entries.empty());
    const Reconcile r = reconcileWithJournal(record, journal.pages(1));
    QVERIFY2(r.state == ReconcileState::InStep || r.state == ReconcileState::RecordBehind, r.message.c_str());
    if (r.state == ReconcileState::RecordBehind)
        setMeters(record, r.meters);
    const auto findings = auditJournal(entries, metersOf(record));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().what.c_str());
}

namespace {

// The player process of killedAtAnyMoment: plays until it is killed.
int playUntilKilled(const QString& folder)
{
    JournalStore journal(folder + QStringLiteral("/data/Morvessa/journal.sqlite"));
    JournalSession p(journal, folder + QStringLiteral("/config/Morvessa/old.ini"));
    p.coin();
    std::fputs("playing\n", stdout);
    std::fflush(stdout);
    for (;;)
        playSession(p);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("MORVESSA_JOURNAL_PLAYER"))
        return playUntilKilled(qEnvironmentVariable("MORVESSA_JOURNAL_PLAYER"));
    TestJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_journal.moc"
