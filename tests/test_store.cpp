// The player's record in the settings store: what the load of slot 1 makes of
// good, missing and damaged values, and what a save writes.

#include "platform/inifile.h"
#include "platform/settingsstore.h"
#include "players/record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace morvessa;

// Tests the INI-backed player record: `SettingsStore` reading, writing and committing a file, the
// `parseInt16` and `parseInt32` number reads, and `loadStartRecord`, `saveRecord` and `readRecord`
// built on them. Files are either written byte for byte or through `QSettings`, then loaded as the
// game loads them, with `QSettings` used as the reference reader for what a spelling decodes to.
// Damaged or typed values are expected to leave their variable at its default and to mark the
// record unreadable through `unparseable()` or `unreadableNumbers()`, while the rest of the record
// still loads. Other tests cover files the store must refuse to open, a copy kept aside, folder
// permissions and the slot-to-section mapping.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void parsesOnlyPlainDecimals_data();
    void parsesOnlyPlainDecimals();
    void emptyStoreLoadsNewPlayer();
    void damagedValuesLeaveTheirVariable_data();
    void damagedValuesLeaveTheirVariable();
    void readsOnlyWhatTheGameWrites_data();
    void readsOnlyWhatTheGameWrites();
    void typedValueCheckMatchesQSettings();
    void mutatedRecordsLoadSafely();
    void startAlwaysReadsSlotOne();
    void saveWritesEveryKeyAsText();
    void namesRoundTrip_data();
    void namesRoundTrip();
    void commitKeepsWhatItDoesNotKnow();
    void commitWritesThroughALink();
    void junkFileLoadsAndIsRewritten();
    void unwritableStoreLosesNothingElse();
    void refusesWhatItMustNotOpen_data();
    void refusesWhatItMustNotOpen();
    void oversizedRecordIsKeptAsideUnread();
    void foldersArePrivate();
    void sectionOfSlot_data();
    void sectionOfSlot();

private:
    // One temporary directory for the whole test object. Tests that reuse a file name in it remove
    // or truncate the file first, and tests needing a fresh tree make their own `QTemporaryDir`.
    QTemporaryDir m_dir;
    QString path(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
};

void TestStore::parsesOnlyPlainDecimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok16");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus") << "+12" << true << 12;
    QTest::newRow("int16 max") << "32767" << true << 32767;
    QTest::newRow("int16 min") << "-32768" << true << -32768;
    QTest::newRow("past int16") << "32768" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("exponent") << "1e5" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("leading space") << " 12" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("huge") << "99999999999" << false << 0;
    QTest::newRow("binary") << QString::fromLatin1("\x01\x02\xff", 3) << false << 0;
}

// Accepted text is an optional sign followed by decimal digits within int16; whitespace, hex,
// exponents, decimals and a lone or doubled sign are refused. For example, "32767" reads while
// "32768" gives no value.
void TestStore::parsesOnlyPlainDecimals()
{
    QFETCH(QString, text);
    QFETCH(bool, ok16);
    QFETCH(int, value);
    const auto v = parseInt16(text.toStdString());
    QCOMPARE(v.has_value(), ok16);
    if (ok16)
        QCOMPARE(int(*v), value);
    // 32-bit reads take everything 16-bit ones take, and wider values.
    QCOMPARE(parseInt32("2147483647").value(), 2147483647);
    QVERIFY(!parseInt32("2147483648"));
    QVERIFY(!parseInt32("99999999999"));
}

void TestStore::emptyStoreLoadsNewPlayer()
{
    SettingsStore store(path("empty.ini"));
    MachineState s;
    loadStartRecord(store, s);
    QCOMPARE(s.soundOn, 0);
    // A new player starts at machine pay 4, reel speed 1, zero meters and slot "1".
    QCOMPARE(s.machinePay, 4);
    QCOMPARE(s.winRollMode, 0);
    QCOMPARE(s.reelSpeed, 1);
    QCOMPARE(s.creditCoins, 0);
    QCOMPARE(s.totalWon, 0);
    QCOMPARE(s.currentPlayer, std::string());
    QCOMPARE(s.playerSlot, std::string("1"));
}

void TestStore::damagedValuesLeaveTheirVariable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("machinePay");
    QTest::addColumn<int>("reelSpeed");
    QTest::addColumn<int>("credit");

    // Columns give the expected machine pay, reel speed and credit after loading one damaged key.
    // A refused value leaves the default, such as 4, 1 or 0.
    QTest::newRow("bank abc") << "bank"
                              << "abc" << 4 << 1 << 0;
    QTest::newRow("bank 1e5") << "bank"
                              << "1e5" << 4 << 1 << 0;
    QTest::newRow("bank too wide") << "bank"
                                   << "99999999999" << 4 << 1 << 0;
    QTest::newRow("bank empty") << "bank"
                                << "" << 4 << 1 << 0;
    QTest::newRow("bank good") << "bank"
                               << "1250" << 4 << 1 << 1250;
    // Reel speed 0 and -5 are refused but 10 is taken. Machine pay 0 and 40000 are refused while 2
    // and 7 are taken.
    QTest::newRow("reelspeed 0") << "reelspeed"
                                 << "0" << 4 << 1 << 0;
    QTest::newRow("reelspeed -5") << "reelspeed"
                                  << "-5" << 4 << 1 << 0;
    QTest::newRow("reelspeed 10") << "reelspeed"
                                  << "10" << 4 << 10 << 0;
    QTest::newRow("machinepay 0") << "machinepay"
                                  << "0" << 4 << 1 << 0;
    QTest::newRow("machinepay 7") << "machinepay"
                                  << "7" << 7 << 1 << 0;
    QTest::newRow("machinepay 2") << "machinepay"
                                  << "2" << 2 << 1 << 0;
    QTest::newRow("machinepay too wide") << "machinepay"
                                         << "40000" << 4 << 1 << 0;
}

void TestStore::damagedValuesLeaveTheirVariable()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, machinePay);
    QFETCH(int, reelSpeed);
    QFETCH(int, credit);

    const QString file = path("damaged.ini");
    // Removed first because every row of this data-driven test writes the same file name.
    QFile::remove(file);
    {
        // The inner scope destroys `raw`, and `QSettings` writes its changes to the file on
        // destruction, before `SettingsStore` reads it.
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(QStringLiteral("player1/") + key, stored);
        // A good key written alongside the damaged one shows whether loading carried on past it.
        raw.setValue(QStringLiteral("player1/games"), QStringLiteral("12"));
    }
    SettingsStore store(file);
    MachineState s;
    loadStartRecord(store, s);
    QCOMPARE(int(s.machinePay), machinePay);
    QCOMPARE(int(s.reelSpeed), reelSpeed);
    QCOMPARE(s.creditCoins, credit);
    QCOMPARE(s.gamesPlayed, 12); // the load went on past the damaged key
}

// Record files as this version and the earlier ones wrote them (QSettings
// wrote bare values, quoting only where it had to, and doubled a leading
// '@'), and values no version wrote: a typed value QSettings would decode, a
// number past its width, a negative credit or statistic. Those make the
// record unreadable (kept aside and told at start) and leave their variable.
void TestStore::readsOnlyWhatTheGameWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("credit");
    QTest::addColumn<int>("wagered");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unreadable");

    // Each row ends with games=7, so every row can check that the rest of the record loaded.
    const QByteArray tail = "games=\"7\"\n";
    QTest::newRow("quoted, as written now")
        << QByteArray("[player1]\nbank=\"1250\"\nwager=\"300\"\ncurrentplayer=\"Ann\"\n") + tail << 1250 << 300 << "Ann"
        << false;
    QTest::newRow("bare, as QSettings wrote")
        << QByteArray("[player1]\nbank=1250\nwager=300\ncurrentplayer=Ann\ngames=7\n") << 1250 << 300 << "Ann" << false;
    QTest::newRow("CR LF line ends") << QByteArray(
        "[player1]\r\nbank=1250\r\nwager=300\r\ncurrentplayer=Ann\r\ngames=7\r\n")
                                     << 1250 << 300 << "Ann" << false;
    QTest::newRow("QSettings' quoted comma")
        << QByteArray("[player1]\nbank=5\ncurrentplayer=\"a,@b\"\n") + tail << 5 << 0 << "a,@b" << false;
    QTest::newRow("QSettings' doubled at")
        << QByteArray("[player1]\nbank=5\ncurrentplayer=@@Variant(x)\n") + tail << 5 << 0 << "@Variant(x)" << false;
    QTest::newRow("quoted doubled at") << QByteArray("[player1]\nbank=5\ncurrentplayer=\"@@x, @y\"\n") + tail << 5 << 0
                                       << "@x, @y" << false;
    QTest::newRow("quoted space before at")
        << QByteArray("[player1]\nbank=5\ncurrentplayer=\" @x\"\n") + tail << 5 << 0 << " @x" << false;
    QTest::newRow("escaped quotes") << QByteArray("[player1]\nbank=5\ncurrentplayer=\"\\\"Q\\\" @x\"\n") + tail << 5
                                    << 0 << "\"Q\" @x" << false;
    QTest::newRow("QSettings' name with a NUL")
        << QByteArray("[player1]\nbank=5\ncurrentplayer=\"@String(B\\0b)\"\n") + tail << 5 << 0
        << QString::fromUtf16(u"B\0b", 3) << false;
    // A line starting with ';' is an INI comment, so the variant in it must not flag the record.
    QTest::newRow("commented out variant")
        << QByteArray("[player1]\n; wager=@Variant(x)\nbank=5\n") + tail << 5 << 0 << "" << false;
    QTest::newRow("int32 max credit") << QByteArray("[player1]\nbank=2147483647\n") + tail << 2147483647 << 0 << ""
                                      << false;
    // -1 is a value the game writes for sound, so a negative here is not damage.
    QTest::newRow("sound off as -1") << QByteArray("[player1]\nsoundonoff=-1\nbank=5\n") + tail << 5 << 0 << ""
                                     << false;

    // Where a row is unreadable, the damaged key keeps its default while the others, like bank
    // 1250, still load.
    QTest::newRow("variant wager") << QByteArray("[player1]\nbank=1250\nwager=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
            + tail << 1250 << 0 << ""
                                   << true;
    QTest::newRow("variant asking for gigabytes")
        << QByteArray("[player1]\nbank=1250\nwager=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xf0)\n") + tail << 1250 << 0
        << "" << true;
    QTest::newRow("quoted variant") << QByteArray(
                                           "[player1]\nbank=1250\nwager=\"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\"\n")
            + tail << 1250 << 0 << ""
                                    << true;
    QTest::newRow("byte array name") << QByteArray("[player1]\nbank=1250\ncurrentplayer=@ByteArray(Bob)\n") + tail
                                     << 1250 << 0 << "" << true;
    QTest::newRow("variant in a list") << QByteArray("[player1]\nbank=1250\ncurrentplayer=a, @ByteArray(b)\n") + tail
                                       << 1250 << 0 << "" << true;
    QTest::newRow("invalid credit") << QByteArray("[player1]\nbank=@Invalid()\nwager=300\n") + tail << 0 << 300 << ""
                                    << true;
    QTest::newRow("variant continued") << QByteArray("[player1]\nbank=1250\nwager=1,\\\n@Size(1 2)\n") + tail << 1250
                                       << 0 << "" << true;
    // A typed value flags the record even in a section other than the player's.
    QTest::newRow("variant in another section")
        << QByteArray("[other]\nk=@Rect(1 2 3 4)\n[player1]\nbank=9\n") + tail << 9 << 0 << "" << true;
    // QSettings undoes its escapes before it looks for an '@': every
    // spelling of one is as typed as the '@' itself.
    QTest::newRow("escaped at, hex") << QByteArray(
                                            "[player1]\nbank=1250\nwager=\\x40Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
            + tail << 1250 << 0 << "" << true;
    QTest::newRow("escaped at, octal, asking for gigabytes")
        << QByteArray("[player1]\nbank=1250\nwager=\\100Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n") + tail << 1250
        << 0 << "" << true;
    QTest::newRow("escaped at in a list")
        << QByteArray("[player1]\nbank=1250\ncurrentplayer=a, \\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n") + tail
        << 1250 << 0 << "" << true;
    QTest::newRow("escaped at, quoted") << QByteArray("[player1]\nbank=1250\ncurrentplayer=\"\\100ByteArray(b)\"\n")
            + tail << 1250 << 0 << "" << true;
    QTest::newRow("at behind a dropped escape")
        << QByteArray("[player1]\nbank=1250\ncurrentplayer=\\q@ByteArray(b)\n") + tail << 1250 << 0 << "" << true;
    // The two escapes unescape to a doubled '@', which `QSettings` reads as the text "@x", so the
    // record stays readable.
    QTest::newRow("escaped doubled at") << QByteArray("[player1]\nbank=5\ncurrentplayer=\\x40\\100x\n") + tail << 5 << 0
                                        << "@x" << false;
    QTest::newRow("negative credit") << QByteArray("[player1]\nbank=-500\nwager=300\n") + tail << 0 << 300 << ""
                                     << true;
    QTest::newRow("negative wager") << QByteArray("[player1]\nbank=5\nwager=\"-1\"\n") + tail << 5 << 0 << "" << true;
    // One past int32 max: credit stays 0 and the record is flagged.
    QTest::newRow("credit past 32 bits") << QByteArray("[player1]\nbank=2147483648\n") + tail << 0 << 0 << "" << true;
}

void TestStore::readsOnlyWhatTheGameWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(int, credit);
    QFETCH(int, wagered);
    QFETCH(QString, name);
    QFETCH(bool, unreadable);

    // Truncated on each row, so no earlier row's bytes remain.
    const QString ini = path("written.ini");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The full byte array must land, since rows depend on exact bytes such as CR LF and
        // backslashes.
        QCOMPARE(f.write(file), file.size());
    }
    SettingsStore store(ini);
    MachineState s;
    loadStartRecord(store, s);
    QCOMPARE(s.creditCoins, credit);
    QCOMPARE(s.totalWagered, wagered);
    QCOMPARE(QString::fromStdString(s.currentPlayer), name);
    QCOMPARE(s.gamesPlayed, 7); // the rest of the record still loads
    // What the start asks before it loads (a copy kept aside and a message).
    QCOMPARE(store.unparseable() || !unreadableNumbers(store).empty(), unreadable);
}

// The check against QSettings itself: a value written in every way an INI
// file can spell it (an '@' as itself, escaped in hex or octal, its escape
// running long past 16 bits, behind a dropped escape or an empty quote;
// bare, quoted, as either part of a list, continued on a second line) is
// found typed exactly when QSettings decodes it into something other than
// text (or a doubled one as text). The payloads are small, so that
// decoding them is harmless.
void TestStore::typedValueCheckMatchesQSettings()
{
    // 12 spellings of '@', 6 payloads and 6 shapes give 432 files, each checked against
    // `QSettings`.
    const QList<QByteArray> ats{"@",    "\\x40", "\\100", "\\x0040",    "\\x10040", "\\0100",
                                "\\q@", "\"\"@", "\\\n@", "\\x40\\x40", "@\\x40",   "\\x4"};
    const QList<QByteArray> payloads{
        "Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "ByteArray(b)", "Rect(1 2 3 4)", "String(x)", "Invalid()", "@x"};
    // Shapes are bare, quoted, first or second in a list, padded, and continued onto a second line
    // after a backslash-newline.
    const QList<QByteArray> shapes{"%1", "\"%1\"", "%1, b", "a, %1", "  %1  ", "a,\\\n %1"};
    const QString file = path("typed.ini");
    int decoded = 0;
    for (const QByteArray& at : ats) {
        for (const QByteArray& payload : payloads) {
            for (const QByteArray& shape : shapes) {
                QByteArray value = shape;
                value.replace("%1", at + payload);
                const QByteArray text = "[player1]\nbank=5\nwager=" + value + "\ngames=7\n";
                {
                    QFile out(file);
                    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    out.write(text);
                }
                const QSettings ini(file, QSettings::IniFormat);
                const QVariant v = ini.value(QStringLiteral("player1/wager"));
                // "@String(x)" in a list makes a list of texts, still text.
                const QVariantList list = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList{v};
                // Typed means `QSettings` produced something other than a string or string list,
                // as a whole or as any list element.
                const bool typed = v.typeId() != QMetaType::QStringList
                    && std::any_of(list.begin(), list.end(),
                                   [](const QVariant& part) { return part.typeId() != QMetaType::QString; });
                decoded += typed;
                // `typedValueLines` returns offset ranges (start, end) in `text` of the lines it
                // judges to hold a typed value.
                const auto lines = typedValueLines(text);
                // Never less than QSettings decodes, and never a text; a
                // lone '@' it keeps as text for the blanks after a closing
                // quote may count as typed too.
                if (typed)
                    QVERIFY2(lines.size() == 1, text.constData());
                if (payload == "@x" || payload == "String(x)")
                    QVERIFY2(lines.empty(), text.constData());
                // When typed, the one range must cover exactly "wager=" plus the value and its
                // newline. For the continued shape that span runs over both physical lines.
                if (typed)
                    QCOMPARE(text.mid(lines[0].first, lines[0].second - lines[0].first), "wager=" + value + "\n");
            }
        }
    }
    // Guards against a pass in which hardly anything was typed, which would leave the checks above
    // untested.
    QVERIFY2(decoded > 100, "hardly any spelling was decoded");
}

// Records mutated from one the game wrote, a seed each (byte changes, cut
// ends, fragments of INI syntax and of typed values spliced in), and crafted
// typed values that claim lengths and counts near 2^31: under the
// sanitizers any overrun, leak or huge allocation fails the run. Each loads
// as the game loads it: a typed value is never decoded but marks the record
// unreadable, no meter comes in negative, and a record the start would not
// flag as unreadable has every numeric key it holds loaded.
void TestStore::mutatedRecordsLoadSafely()
{
    // 8 crafted entries plus mutants up to 400 in all.
    constexpr int kMutants = 400;
    const QString file = path("mutant.ini");
    {
        QFile::remove(file);
        SettingsStore store(file);
        PlayerRecord r;
        // Sound at -1 and a name with a comma, quotes and '@' make the saved file use the quoting
        // and escaping that the mutations then break.
        r.soundOn = -1;
        r.creditCoins = 1250;
        r.amountInvested = 2000;
        r.totalWagered = 900;
        r.totalWon = 150;
        r.gamesPlayed = 31;
        r.currentPlayer = "Ann, \"@x\"";
        // Saved once with the spin count and once without, so both layouts are in the file the
        // mutants start from.
        saveRecord(store, "player1", r, SaveVariant::WithSpinCount);
        saveRecord(store, "player2", r, SaveVariant::WithoutSpinCount);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    QList<QByteArray> corpus{
        // A string, a list of variants and a list of strings claiming 2^31.
        "[player1]\nwager=@Variant(\\0\\0\\0\\n\\0\\x7f\\xff\\xff\\xf0)\n",
        "[player1]\nwager=@Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n",
        "[player1]\nwager=@Variant(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xff)\n",
        "[player1]\nbank=@ByteArray(\\xff\\xff\\xff\\xff)\ncurrentplayer=@Variant(\\0\\0\\0\\x1c\\xff\\xff\\xff\\xff)"
        "\n",
        // The same, their '@' escaped as QSettings undoes it before decoding.
        "[player1]\nbank=\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n",
        "[player1]\nbank=\\100Variant(\\0\\0\\0\\n\\0\\x7f\\xff\\xff\\xf0)\n",
        "[player1]\ncurrentplayer=a, \\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n",
        "[player1]\ncurrentplayer=\"\\x10040Variant(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xff)\"\n",
    };
    static const QByteArray fragments[] = {"@Variant(", "@ByteArray(", "@Rect(1 2", "@String(", "\\x",  "\\0", "\"",
                                           ",",         "=",           "\n",        "\\\n",     ";",    "[",   "]",
                                           "-",         "99999999999", "@@",        "\\x40",    "\\100"};
    // A fixed seed makes every run produce the same 392 mutants, so a failure can be reproduced.
    QRandomGenerator random(2612);
    while (corpus.size() < kMutants) {
        QByteArray m = original;
        const int changes = 1 + int(random.bounded(4));
        // One to four changes each. The loop stops early if a truncation or removal has emptied
        // the record.
        for (int c = 0; c < changes && !m.isEmpty(); ++c) {
            const qsizetype at = qsizetype(random.bounded(quint32(m.size())));
            // One of four changes: overwrite a byte, cut the rest, insert a fragment, or remove
            // one to eight bytes.
            switch (random.bounded(4)) {
            case 0: m[at] = char(random.bounded(256)); break;
            case 1: m.truncate(at); break;
            case 2: m.insert(at, fragments[random.bounded(quint32(std::size(fragments)))]); break;
            default: m.remove(at, 1 + qsizetype(random.bounded(8)));
            }
        }
        corpus << m;
    }
    int unreadable = 0;
    for (const QByteArray& mutant : std::as_const(corpus)) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(mutant);
        out.close();
        SettingsStore store(file);
        MachineState s;
        loadStartRecord(store, s);
        const bool flagged = store.unparseable() || !unreadableNumbers(store).empty();
        unreadable += flagged;
        const QByteArray shown = mutant.left(200).toPercentEncoding();
        // A bare `@Variant(` or `@ByteArray(` right after '=' must always flag the record.
        if (mutant.contains("=@Variant(") || mutant.contains("=@ByteArray("))
            QVERIFY2(flagged, shown.constData());
        for (const std::int32_t meter : {s.creditCoins, s.amountInvested, s.totalWagered, s.totalWon, s.gamesPlayed})
            QVERIFY2(meter >= 0, shown.constData());
        if (!flagged) {
            // Only the keys that are missing fail to read.
            static constexpr std::string_view numeric[] = {keys::soundOnOff, keys::machinePay,     keys::winRoll,
                                                           keys::reelSpeed,  keys::amountInvested, keys::wager,
                                                           keys::total,      keys::bank,           keys::games};
            const auto missing = std::count_if(std::begin(numeric), std::end(numeric), [&](std::string_view key) {
                return store.read("player1", key).empty();
            });
            PlayerRecord back;
            // `readRecord` returns how many numeric keys failed to read, so in an unflagged record
            // that count must equal the keys that are simply missing.
            QVERIFY2(readRecord(store, "player1", back) == int(missing), shown.constData());
        }
    }
    qInfo("%lld record mutants, %d of them unreadable", static_cast<long long>(corpus.size()), unreadable);
}

void TestStore::startAlwaysReadsSlotOne()
{
    const QString file = path("slots.ini");
    {
        SettingsStore store(file);
        PlayerRecord one;
        one.creditCoins = 100;
        one.currentPlayer = "Ann";
        PlayerRecord three;
        three.creditCoins = 300;
        saveRecord(store, morvessa::sectionOfSlot("1"), one, SaveVariant::WithoutSpinCount);
        saveRecord(store, morvessa::sectionOfSlot("3"), three, SaveVariant::WithoutSpinCount);
    }
    SettingsStore store(file);
    MachineState s;
    // Set to slot 3 beforehand to show the start ignores it and reads slot 1's section.
    s.playerSlot = "3";
    loadStartRecord(store, s);
    QCOMPARE(s.playerSlot, std::string("1"));
    QCOMPARE(s.creditCoins, 100);
    QCOMPARE(s.currentPlayer, std::string("Ann"));
}

void TestStore::saveWritesEveryKeyAsText()
{
    const QString file = path("save.ini");
    PlayerRecord r;
    r.soundOn = -1;
    r.machinePay = 3;
    r.winRollMode = 1;
    r.reelSpeed = 8;
    r.amountInvested = 1000;
    // A negative wager is saved as text but refused when read back.
    r.totalWagered = -5;
    r.totalWon = 2147483647;
    r.creditCoins = 700;
    r.gamesPlayed = 42;
    r.currentPlayer = "Zoë";
    {
        SettingsStore store(file);
        saveRecord(store, "player2", r, SaveVariant::WithoutSpinCount);
    }
    QSettings raw(file, QSettings::IniFormat);
    QCOMPARE(raw.value("player2/soundonoff").toString(), "-1");
    QCOMPARE(raw.value("player2/wager").toString(), "-5");
    QCOMPARE(raw.value("player2/total").toString(), "2147483647");
    // Saving without the spin count writes no howmanyspins key at all.
    QVERIFY(!raw.contains("player2/howmanyspins"));
    raw.sync();

    {
        SettingsStore store(file);
        saveRecord(store, "player2", r, SaveVariant::WithSpinCount);
        PlayerRecord back;
        // Set away from its saved value of 3, so the final comparison proves machine pay was read
        // rather than left as it was.
        back.machinePay = 0;
        // Every key reads back but the negative wager, which no game plays
        // into a record: it fails its read and the variable keeps its value.
        QCOMPARE(readRecord(store, "player2", back), 1);
        QCOMPARE(back.totalWagered, 0);
        back.totalWagered = r.totalWagered;
        QCOMPARE(back, r);
    }
    QSettings again(file, QSettings::IniFormat);
    // With the spin count the key is written, but empty.
    QVERIFY(again.contains("player2/howmanyspins"));
    QCOMPARE(again.value("player2/howmanyspins").toString(), QString());
}

void TestStore::namesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("comma") << "a,b";
    QTest::newRow("quotes") << "\"Q\" 'x'";
    QTest::newRow("semicolon and equals") << "x;y=z";
    QTest::newRow("spaces around") << "  pad  ";
    QTest::newRow("greek") << "Αθηνά";
    QTest::newRow("brackets") << "[player1]";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("at sign first") << "@Variant(x)";
    QTest::newRow("line breaks and tab") << "a\nb\r\tc";
    QTest::newRow("percent") << "100%";
    QTest::newRow("japanese") << "アテナ";
    QTest::newRow("empty") << "";
}

void TestStore::namesRoundTrip()
{
    QFETCH(QString, name);
    const QString file = path("names.ini");
    {
        SettingsStore store(file);
        // No `commit()` is called: the value reaches the file when this store leaves scope.
        store.write("player4", keys::currentPlayer, name.toStdString());
    }
    SettingsStore store(file);
    QCOMPARE(QString::fromStdString(store.read("player4", keys::currentPlayer)), name);
}

void TestStore::commitKeepsWhatItDoesNotKnow()
{
    // Other sections, keys outside any section and hand-written lists all
    // come through a commit as QSettings reads them.
    const QString file = path("foreign.ini");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // `[General]` holds keys outside any section, `[%General]` is a section named General, and
        // %20 is an escaped space, as `QSettings` spells them in INI files.
        f.write("[General]\ntheme=dark\n\n[%General]\nreal=1\n\n[player1]\nbank=5\ncurrentplayer=a,b\n"
                "\n[my%20notes]\nkey%20one=x=y\n");
    }
    {
        SettingsStore store(file);
        store.write("player1", keys::bank, "6");
        // `commit()` yields nothing on success and an error value on failure.
        QVERIFY(!store.commit());
    }
    QSettings raw(file, QSettings::IniFormat);
    QCOMPARE(raw.value("theme").toString(), "dark");
    QCOMPARE(raw.value("General/real").toString(), "1");
    QCOMPARE(raw.value("player1/bank").toString(), "6");
    QCOMPARE(raw.value("player1/currentplayer").toString(), "a,b");
    QCOMPARE(raw.value("my notes/key one").toString(), "x=y");
}

void TestStore::commitWritesThroughALink()
{
    // Dotfile managers keep the real file elsewhere and link to it.
    const QString target = path("kept/old.ini");
    QVERIFY(QDir().mkpath(path("kept")));
    QVERIFY(QDir().mkpath(path("linked")));
    const QString link = path("linked/old.ini");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(target, link));
    SettingsStore store(link);
    store.write("player1", keys::bank, "42");
    QVERIFY(!store.commit());
    // After the commit the path is still a link and the value is in the target, so the link was
    // written through rather than replaced.
    QVERIFY(QFileInfo(link).isSymLink());
    QSettings raw(target, QSettings::IniFormat);
    QCOMPARE(raw.value("player1/bank").toString(), "42");
}

void TestStore::junkFileLoadsAndIsRewritten()
{
    const QString file = path("junk.ini");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 10 MiB filled four bytes at a time; the size is a multiple of 4, so each write stays
        // inside the buffer.
        QByteArray junk(10 * 1024 * 1024, '\0');
        auto* gen = QRandomGenerator::global();
        for (qsizetype i = 0; i < junk.size(); i += 4)
            *reinterpret_cast<quint32*>(junk.data() + i) = gen->generate();
        f.write(junk);
    }
    MachineState s;
    {
        SettingsStore store(file);
        loadStartRecord(store, s);
        // Junk loads as a new player's defaults.
        QCOMPARE(s.reelSpeed, 1);
        QCOMPARE(s.machinePay, 4);
        s.creditCoins = 555;
        // Saving over the junk must leave a file that loads back the saved credit of 555.
        saveRecord(store, "player1", s, SaveVariant::WithoutSpinCount);
    }
    SettingsStore store(file);
    MachineState back;
    loadStartRecord(store, back);
    QCOMPARE(back.creditCoins, 555);
}

void TestStore::unwritableStoreLosesNothingElse()
{
    // A store whose folder is a plain file cannot be written, not even by root.
    const QString blocker = path("blocker");
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    MachineState s;
    s.creditCoins = 99;
    s.currentPlayer = "Kept";
    {
        // The parent path is a regular file, so neither the folder nor the record can be created.
        SettingsStore store(blocker + QStringLiteral("/old.ini"));
        saveRecord(store, "player1", s, SaveVariant::WithoutSpinCount);
        QVERIFY(store.commit().has_value());
    }
    QFileInfo info(blocker);
    QVERIFY(info.isFile());
    // The blocking file is still a file and still empty after the failed commit.
    QCOMPARE(info.size(), 0);
}

void TestStore::refusesWhatItMustNotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link another user made") << "foreign link";
    QTest::newRow("in a folder another user owns") << "foreign folder";
}

void TestStore::refusesWhatItMustNotOpen()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Morvessa/old.ini"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Morvessa"))));
    // Native-encoded path for the POSIX calls below.
    const QByteArray native = QFile::encodeName(file);
    if (kind == QLatin1String("pipe")) {
        // Opening a FIFO for reading would block with no writer, which is why the store must
        // detect it without opening it.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    } else {
        // Another user's: only root can make a file that another user owns.
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        const QString target = dir.filePath(QStringLiteral("elsewhere.ini"));
        QFile(target).open(QIODevice::WriteOnly);
        if (kind == QLatin1String("foreign link")) {
            QVERIFY(QFile::link(target, file));
            // `lchown` changes the owner of the link itself, not of its target.
            QCOMPARE(::lchown(native.constData(), 65534, 65534), 0);
        } else {
            QFile(file).open(QIODevice::WriteOnly);
            // The folder holding the record is given away, while the record file itself exists.
            QCOMPARE(::chown(QFile::encodeName(dir.filePath(QStringLiteral("Morvessa"))).constData(), 65534, 65534), 0);
        }
    }
    struct stat before {};
    // `lstat` does not follow links, so the inode and mode compared later are those of the path
    // itself.
    QCOMPARE(::lstat(native.constData(), &before), 0);
    // Loads without opening it (a pipe would wait for a writer forever)...
    SettingsStore store(file);
    // `unusable()` is set, and reads come back empty.
    QVERIFY(store.unusable());
    QVERIFY(store.read("player1", keys::bank).empty());
    // ...and never writes over it or beside it.
    store.write("player1", keys::bank, "1");
    // The commit returns an error value, and no copy is kept aside.
    QVERIFY(store.commit());
    QVERIFY(!store.keepCopyAside({}));
    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    // The same inode and mode show the path was neither replaced nor rewritten as another kind of
    // file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestStore::oversizedRecordIsKeptAsideUnread()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.ini"));
    QByteArray big = "[player1]\nbank=500\n";
    // About 1 MiB of ';' after a valid record. The store is still usable but marks it unparseable
    // and reads nothing from it.
    big += QByteArray(1 << 20, ';');
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    SettingsStore store(file);
    QVERIFY(!store.unusable());
    QVERIFY(store.unparseable());
    QVERIFY(store.read("player1", keys::bank).empty());
    // `keepCopyAside` returns the path of the copy it made, and the copy must match the original
    // byte for byte.
    const auto copy = store.keepCopyAside({});
    QVERIFY(copy);
    QFile kept(QString::fromStdString(*copy));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), big);
    // The same damage is kept once.
    QVERIFY(!store.keepCopyAside({}));
}

void TestStore::foldersArePrivate()
{
    QTemporaryDir dir;
    // Made by the store: the player's alone.
    SettingsStore made(dir.filePath(QStringLiteral("a/Morvessa/old.ini")));
    QFileInfo folder(dir.filePath(QStringLiteral("a/Morvessa")));
    QVERIFY(folder.isDir());
    // A folder the store creates has no group write, other write or other read.
    QCOMPARE(int(folder.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther)), 0);
    // Ours, but open to others (an old umask): closed again, then used.
    const QString open = dir.filePath(QStringLiteral("b/Morvessa"));
    QVERIFY(QDir().mkpath(open));
    // A folder opened to all is tightened when the store is built: group and other write are
    // checked as removed before use.
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    SettingsStore store(open + QStringLiteral("/old.ini"));
    QVERIFY(!store.unusable());
    QCOMPARE(int(QFileInfo(open).permissions() & (QFile::WriteGroup | QFile::WriteOther)), 0);
    store.write("player1", keys::bank, "7");
    QVERIFY(!store.commit());
}

void TestStore::sectionOfSlot_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("section");
    QTest::newRow("1") << "1"
                       << "player1";
    QTest::newRow("6") << "6"
                       << "player6";
    // Slots 1 and 6 map to their own sections; "7", the empty string and "01" all map to the bare
    // "player" section.
    QTest::newRow("7") << "7"
                       << "player";
    QTest::newRow("empty") << ""
                           << "player";
    QTest::newRow("01") << "01"
                        << "player";
}

void TestStore::sectionOfSlot()
{
    QFETCH(QString, slot);
    QFETCH(QString, section);
    QCOMPARE(QString::fromStdString(morvessa::sectionOfSlot(slot.toStdString())), section);
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
