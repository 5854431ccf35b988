// The player rules without a window: the statistics texts for each moment,
// the net position and the returned percentage, and the slot change's reads.

#include "players/record.h"
#include "players/slots.h"
#include "players/statistics.h"

#include <QTest>

#include <algorithm>
#include <climits>
#include <map>

using namespace morvessa;

namespace {

// A store in memory: what the rules read and write, nothing more.
class MapStore final : public Store {
public:
    // Keyed by the (section, key) pair, so the same key under two player sections are separate
    // entries.
    std::map<std::pair<std::string, std::string>, std::string> values;
    // An absent pair reads back as an empty string, so a slot with nothing stored reads as a
    // record of empty values.
    std::string read(std::string_view section, std::string_view key) override
    {
        const auto it = values.find({std::string(section), std::string(key)});
        return it == values.end() ? std::string() : it->second;
    }
    // Overwrites any earlier value for the pair; the views are copied into owned strings, so the
    // map keeps nothing that points into the caller's buffers.
    void write(std::string_view section, std::string_view key, std::string_view value) override
    {
        values[{std::string(section), std::string(key)}] = std::string(value);
    }
};

// Sets only the five counters the statistics read; every other field keeps the value a
// default-constructed PlayerRecord has.
PlayerRecord played(int games, int wagered, int won, int invested, int credit)
{
    PlayerRecord r;
    r.gamesPlayed = games;
    r.totalWagered = wagered;
    r.totalWon = won;
    r.amountInvested = invested;
    r.creditCoins = credit;
    return r;
}

// A label text that is not set comes back as the marker "<kept>", so the expected lists can show
// which labels the rules leave with their current text.
QString q(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QStringLiteral("<kept>"); }

} // namespace

// QTest data columns can hold only registered metatypes, so these two declarations let the rows
// below carry a moment and a whole record.
Q_DECLARE_METATYPE(StatisticsMoment)
Q_DECLARE_METATYPE(PlayerRecord)

class TestPlayers : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void figures_data();
    void figures();
    void changeSlotReads_data();
    void changeSlotReads();
    void changeSlotKeepsOnlySound();
    void resetKeepsNameAndSettings();
    void slotNumbers();
    void recordFields_data();
    void recordFields();
};

void TestPlayers::texts_data()
{
    QTest::addColumn<StatisticsMoment>("moment");
    QTest::addColumn<PlayerRecord>("record");
    QTest::addColumn<QString>("spinCount");
    QTest::addColumn<QStringList>("expected"); // player, games, wager, won, win/lose, returned, invested, free spins

    // Worked numbers for the played rows: Winning/Losing is credit minus invested, 450 - 500 =
    // -50, and Returned is won x 100 / wagered, 950 x 100 / 1000 = 95.
    const PlayerRecord r = played(12, 1000, 950, 500, 450);
    QTest::newRow("opening, played") << StatisticsMoment::Opening << r << QString()
                                     << QStringList{"Current Player    ANN",          "Games Played            12",
                                                    "Total Wagered           1000",   "Total Won                   950",
                                                    "Winning/Losing           -50",   "Returned To Player     % 95",
                                                    "Total Invested             500", "Freespins Won            "};
    // The record still holds 1000 wagered and 950 won, but with 0 games every figure is blanked,
    // so the texts depend on gamesPlayed being above 0 and not on the other counters.
    QTest::newRow("opening, unplayed") << StatisticsMoment::Opening << played(0, 1000, 950, 500, 450) << QString()
                                       << QStringList{"Current Player    ANN", "Games Played      ",
                                                      "Total Wagered     ",    "Total Won      ",
                                                      "Winning/Losing     ",   "Returned To Player     ",
                                                      "Total Invested      ",  "Freespins Won     "};
    // Same record as the opening row, but the slot change pads the player line with one space
    // fewer and the free spins line shows the given spin count "7".
    QTest::newRow("slot change, played") << StatisticsMoment::SlotChange << r << QStringLiteral("7")
                                         << QStringList{
                                                "Current Player   ANN",           "Games Played            12",
                                                "Total Wagered           1000",   "Total Won                   950",
                                                "Winning/Losing           -50",   "Returned To Player     % 95",
                                                "Total Invested             500", "Freespins Won     7"};
    // Unplayed at a slot change: the spin count "7" is given but the free spins line stays blank,
    // and the paddings differ from the opening row's.
    QTest::newRow("slot change, unplayed")
        << StatisticsMoment::SlotChange << PlayerRecord{} << QStringLiteral("7")
        << QStringList{"Current Player    ANN", "Games Played          ", "Total Wagered         ",
                       "Total Won          ",   "Winning/Losing      ",   "Returned To Player ",
                       "Total Invested     ",   "Freespins Won     "};
    // After a reset the counters show 0 and the free spins line shows the given "0", but the
    // returned line ends at "% " with no number.
    QTest::newRow("after reset") << StatisticsMoment::Reset << PlayerRecord{} << QStringLiteral("0")
                                 << QStringList{"Current Player   ANN",         "Games Played            0",
                                                "Total Wagered           0",    "Total Won                   0",
                                                "Winning/Losing           0",   "Returned To Player     % ",
                                                "Total Invested             0", "Freespins Won     0"};
    // Nothing wagered in games above 0: no division, the label keeps its text.
    QTest::newRow("played, nothing wagered")
        << StatisticsMoment::SlotChange << played(3, 0, 0, 0, 0) << QString()
        << QStringList{"Current Player   ANN",          "Games Played            3",  "Total Wagered           0",
                       "Total Won                   0", "Winning/Losing           0", "<kept>",
                       "Total Invested             0",  "Freespins Won     "};
    // Credit INT_MIN minus 1 invested falls below the 32-bit range, so only the win/lose label is
    // left alone; the other labels are still set, with returned 5 x 100 / 10 = 50.
    QTest::newRow("net position beyond 32 bits")
        << StatisticsMoment::Opening << played(1, 10, 5, 1, INT_MIN) << QString()
        << QStringList{"Current Player    ANN",
                       "Games Played            1",
                       "Total Wagered           10",
                       "Total Won                   5",
                       "<kept>",
                       "Returned To Player     % 50",
                       "Total Invested             1",
                       "Freespins Won            "};
}

void TestPlayers::texts()
{
    QFETCH(StatisticsMoment, moment);
    QFETCH(PlayerRecord, record);
    QFETCH(QString, spinCount);
    QFETCH(QStringList, expected);
    // The player name is always "ANN" here; the eight texts are gathered in the same order as the
    // expected column so a single list comparison checks them all.
    const StatisticsTexts t = statisticsTexts(moment, record, "ANN", spinCount.toStdString());
    const QStringList got{q(t.currentPlayer), q(t.games),    q(t.wager),    q(t.totalWon),
                          q(t.winLose),       q(t.returned), q(t.invested), q(t.freeSpins)};
    QCOMPARE(got, expected);
}

void TestPlayers::figures_data()
{
    QTest::addColumn<int>("invested");
    QTest::addColumn<int>("credit");
    QTest::addColumn<int>("wagered");
    QTest::addColumn<int>("won");
    QTest::addColumn<QString>("winLose");
    QTest::addColumn<QString>("returned");
    // Columns run invested, credit, wagered, won; here 700 - 1000 = -300 and 0 x 100 / 1000 = 0.
    QTest::newRow("1000 in, 700 held") << 1000 << 700 << 1000 << 0 << "-300"
                                       << "0";
    QTest::newRow("950 of 1000") << 0 << 0 << 1000 << 950 << "0"
                                 << "95";
    QTest::newRow("999 of 1000") << 0 << 0 << 1000 << 999 << "0"
                                 << "99";
    // 0.57 x 100 is 56.999... in floating point; the rule is exact.
    QTest::newRow("57 of 100") << 0 << 0 << 100 << 57 << "0"
                               << "57";
    // 2147483647 x 100 / 3 = 71582788233.33, a result far beyond 32 bits, so the percentage is
    // worked out in a wider type and is not capped.
    QTest::newRow("more won than wagered") << 0 << 0 << 3 << 2147483647 << "0"
                                           << "71582788233";
    // -1 x 100 / 3 = -33.33 comes out as -34: the rule rounds toward negative infinity, whereas
    // plain C++ integer division would give -33.
    QTest::newRow("negative won rounds down") << 0 << 0 << 3 << -1 << "0"
                                              << "-34";
    // "fails" means the call throws StepFailed; a zero wager gives no percentage at all.
    QTest::newRow("nothing wagered") << 0 << 0 << 0 << 5 << "0"
                                     << "fails";
    // 5 - (INT_MIN + 5) equals 2147483648, one past INT_MAX, so the net position throws instead of
    // wrapping.
    QTest::newRow("credit - invested at the 32-bit edge") << INT_MIN + 5 << 5 << 1 << 0 << "fails"
                                                          << "0";
    QTest::newRow("max credit, nothing in") << 0 << INT_MAX << 1 << 0 << "2147483647"
                                            << "0";
}

void TestPlayers::figures()
{
    QFETCH(int, invested);
    QFETCH(int, credit);
    QFETCH(int, wagered);
    QFETCH(int, won);
    QFETCH(QString, winLose);
    QFETCH(QString, returned);
    // One game played, so each row counts as a played record.
    const PlayerRecord r = played(1, wagered, won, invested, credit);
    // Both texts start as "fails" and are only replaced when their call returns, so a StepFailed
    // from one call neither hides nor stops the other's result.
    QString gotWinLose = QStringLiteral("fails"), gotReturned = QStringLiteral("fails");
    try {
        gotWinLose = QString::number(winningLosing(r));
    } catch (const StepFailed&) {
    }
    try {
        gotReturned = QString::number(returnedPercent(r));
    } catch (const StepFailed&) {
    }
    QCOMPARE(gotWinLose, winLose);
    QCOMPARE(gotReturned, returned);
}

void TestPlayers::changeSlotReads_data()
{
    QTest::addColumn<QStringList>("stored"); // key=value pairs of section player4
    QTest::addColumn<int>("reelSpeed");
    QTest::addColumn<int>("credit");
    QTest::addColumn<int>("machinePay");
    QTest::addColumn<QString>("spinCount");

    // Order matters: the rows below address entries by index, with 4 being reelspeed and 8 being
    // bank.
    const QStringList whole{"howmanyspins=2", "soundonoff=-1",      "machinepay=3",      "winroll=1",
                            "reelspeed=8",    "amountinvested=900", "wager=400",         "total=300",
                            "bank=800",       "games=40",           "currentplayer=Iris"};
    // Every starting value (speed 10, credit 55, pay 2) is replaced: an empty slot gives speed 1,
    // credit 0, pay 4 and an empty spin count.
    QTest::newRow("vacant") << QStringList{} << 1 << 0 << 4 << "";
    QTest::newRow("whole record") << whole << 8 << 800 << 3 << "2";
    // A failed read anywhere in the record, even after the speed was read,
    // puts the reels at speed 1.
    QStringList badBank = whole;
    badBank.replace(8, "bank=abc");
    // Credit falls to 0 and speed to 1, yet the pay 3 and spin count "2" read before the failure
    // are kept.
    QTest::newRow("bank not a number") << badBank << 1 << 0 << 3 << "2";
    QStringList noSpeed = whole;
    noSpeed.removeAt(4);
    // Without a stored speed only the speed falls back to 1; the credit 800 is still read.
    QTest::newRow("speed missing") << noSpeed << 1 << 800 << 3 << "2";
    QStringList zeroSpeed = whole;
    zeroSpeed.replace(4, "reelspeed=0");
    // A stored 0 is kept as 0, so the fallback to 1 comes from a failed read and not from the
    // value being small.
    QTest::newRow("speed 0 read as stored") << zeroSpeed << 0 << 800 << 3 << "2";
}

void TestPlayers::changeSlotReads()
{
    QFETCH(QStringList, stored);
    QFETCH(int, reelSpeed);
    QFETCH(int, credit);
    QFETCH(int, machinePay);
    QFETCH(QString, spinCount);
    // Entries go under section player4 because changeSlot is asked for slot 4 below.
    MapStore store;
    for (const QString& kv : stored) {
        const auto parts = kv.split(QLatin1Char('='));
        store.write("player4", parts[0].toStdString(), parts[1].toStdString());
    }
    // Starting values differ from every expected result, so each comparison proves changeSlot
    // overwrote the field.
    MachineState s;
    s.reelSpeed = 10;
    s.creditCoins = 55;
    s.machinePay = 2;
    // changeSlot returns the stored spin count text, and an empty string when nothing is stored.
    QCOMPARE(QString::fromStdString(changeSlot(store, s, 4)), spinCount);
    QCOMPARE(s.playerSlot, std::string("4"));
    QCOMPARE(int(s.reelSpeed), reelSpeed);
    QCOMPARE(s.creditCoins, credit);
    QCOMPARE(int(s.machinePay), machinePay);
}

void TestPlayers::changeSlotKeepsOnlySound()
{
    // An empty store, so every field read fails or finds nothing.
    MapStore store;
    MachineState s;
    s.soundOn = -1;
    s.winRollMode = 1;
    s.amountInvested = 5;
    s.totalWagered = 6;
    s.totalWon = 7;
    s.gamesPlayed = 8;
    s.currentPlayer = "Old";
    changeSlot(store, s, 6);
    PlayerRecord expected;
    expected.soundOn = -1;
    expected.reelSpeed = 1;
    // The cast compares only the PlayerRecord part of the machine state: all fields return to
    // fresh values except sound, which keeps -1, and speed, which takes the fallback of 1.
    QVERIFY(static_cast<const PlayerRecord&>(s) == expected);
    // The slot text "6" maps to the store section "player6".
    QCOMPARE(sectionOfSlot(s.playerSlot), std::string("player6"));
}

void TestPlayers::resetKeepsNameAndSettings()
{
    PlayerRecord r = played(9, 100, 50, 200, 150);
    r.currentPlayer = "Nikos";
    r.soundOn = -1;
    r.winRollMode = 1;
    r.reelSpeed = 8;
    r.machinePay = 2;
    // The name, sound, win roll mode and reel speed survive the reset, but machinePay goes from 2
    // to 4 and the counters go back to fresh.
    resetStatistics(r);
    PlayerRecord expected;
    expected.currentPlayer = "Nikos";
    expected.soundOn = -1;
    expected.winRollMode = 1;
    expected.reelSpeed = 8;
    expected.machinePay = 4;
    QVERIFY(r == expected);
}

void TestPlayers::slotNumbers()
{
    // Of the texts tried, only "1" and "6" are accepted; "7", the leading-zero "01" and an empty
    // text give no slot.
    QCOMPARE(slotNumber("1"), std::optional<int>(1));
    QCOMPARE(slotNumber("6"), std::optional<int>(6));
    QCOMPARE(slotNumber("7"), std::optional<int>());
    QCOMPARE(slotNumber("01"), std::optional<int>());
    QCOMPARE(slotNumber(""), std::optional<int>());
}

// Each field of the record's table against what the code holds: a fresh
// record's value, a distinct key, and the ends of its range read back from a
// save, one step beyond them refused and named as damage.
void TestPlayers::recordFields_data()
{
    QTest::addColumn<int>("field");
    // One data row per table entry, named by the field's key so a failure names the field.
    for (int i = 0; i < static_cast<int>(kRecordFields.size()); ++i)
        QTest::newRow(kRecordFields.at(static_cast<std::size_t>(i)).key.data()) << i;
}

void TestPlayers::recordFields()
{
    QFETCH(int, field);
    const RecordField& f = kRecordFields.at(static_cast<std::size_t>(field));
    QCOMPARE(fieldValue(f, PlayerRecord{}), f.fresh);
    // The lookup by key must return the table entry itself, which the address comparison checks,
    // and not an equal copy.
    QCOMPARE(&recordField(f.key), &f);
    QCOMPARE(std::count_if(kRecordFields.begin(), kRecordFields.end(),
                           [&](const RecordField& other) { return other.key == f.key; }),
             1);
    // Each field has exactly one of the two accessors, narrow or wide.
    QVERIFY((f.narrow == nullptr) != (f.wide == nullptr));
    for (const std::int32_t end : {f.least, f.most}) {
        MapStore store;
        PlayerRecord r;
        // Both ends of the range must survive a save and read back unchanged, and leave nothing
        // reported as unreadable.
        setField(f, r, end);
        saveRecord(store, "player3", r, SaveVariant::WithoutSpinCount);
        PlayerRecord back;
        QCOMPARE(readRecord(store, "player3", back), 0);
        QCOMPARE(fieldValue(f, back), end);
        QCOMPARE(QString::fromStdString(unreadableNumbers(store)), QString());
    }
    // The values one step beyond the range are built in 64 bits, so least - 1 and most + 1 cannot
    // overflow when a range reaches the 32-bit ends.
    for (const std::int64_t beyond : {std::int64_t{f.least} - 1, std::int64_t{f.most} + 1}) {
        MapStore store;
        store.write("player3", f.key, std::to_string(beyond));
        PlayerRecord back;
        // A single out-of-range value makes readRecord return the size of the whole table, and
        // leaves that field at its fresh value.
        QCOMPARE(readRecord(store, "player3", back), static_cast<int>(kRecordFields.size()));
        QCOMPARE(fieldValue(f, back), f.fresh);
        // The damage report names the value as section/key=value followed by a newline.
        const QString named = QStringLiteral("player3/%1=%2\n").arg(QLatin1String(f.key.data())).arg(beyond);
        QVERIFY2(QString::fromStdString(unreadableNumbers(store)) == named,
                 qPrintable(QString::fromStdString(unreadableNumbers(store))));
    }
}

// No QApplication is created, since these rules run without any widget.
QTEST_APPLESS_MAIN(TestPlayers)
#include "test_players.moc"
