// The real game on a disk that fails under it. A small library loaded with
// LD_PRELOAD makes one system call fail on the record's or the journal's
// files, as a full, failing or read-only disk does; then a real full tmpfs.
// Whatever fails, the player is told, the record on disk is never a part of
// a save, and once the fault is gone nothing that was complete is lost.
// Then the endings that used to hang: a signal while a box waits for a
// click, a record that is a pipe, a lock left in any state.

#include "support/realgame.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace morvessa::test;

namespace {

constexpr int kStartCredit = 10000;
// morvessa-history --audit: 0 clean, 3 clean but for gaps it names.
constexpr int kAuditGaps = 3;
constexpr QPoint kNote{582 + 45, 503 + 20};
const QString kBoxTitle = QStringLiteral("SLOT MORVESSA");

// Runs statements on a journal from this process, beside the game's own
// connection: a commit here makes the game read its pages from the file
// again at its next transaction.
bool runOnJournal(const QString& path, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("beside"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& sql : statements)
            ok = ok && q.exec(sql);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("beside"));
    return ok;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One game under test: its folders, the faults in force and the boxes it shows.
class Table {
public:
    explicit Table(const QString& display)
        : m_display(display)
    {
    }

    QString config() const { return m_home.filePath(QStringLiteral("config")); }
    QString data() const { return m_home.filePath(QStringLiteral("data")); }
    QString record() const { return config() + QStringLiteral("/Morvessa/old.ini"); }

    QProcessEnvironment env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MORVESSA_FAULT_SHIM));
        env.insert(QStringLiteral("MORVESSA_FAULTS"), m_home.filePath(QStringLiteral("faults")));
        env.insert(QStringLiteral("MORVESSA_FAULTS_LOG"), m_home.filePath(QStringLiteral("faults.log")));
        // The sanitizers' runtime wants to be loaded first; the fault
        // library only passes calls on to it.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        return env;
    }

    void prepare(qint64 credit = kStartCredit, const QByteArray& extra = {}) const
    {
        QDir().mkpath(config() + QStringLiteral("/Morvessa"));
        QFile file(record());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("[player1]\nbank=%1\namountinvested=%1\nreelspeed=1\nsoundonoff=0\n").arg(credit).toLatin1()
            + extra);
    }

    Record read() const { return readRecord(config()); }

    // Switches one fault on: `call` fails with `error` on paths containing
    // `part`; with `times`, only that many calls and then it passes.
    // `after` lets that many calls through first.
    void fail(const QString& call, const QString& error, const QString& part, int times = -1, int after = 0)
    {
        write(QStringLiteral("%1 %2 %3 %4 %5\n").arg(call, error, part).arg(times).arg(after).toLatin1());
    }
    void heal() { write({}); }
    // Every call on paths containing `part` fails with a chance of
    // `perMille` in a thousand, drawn from `seed`.
    void failRandomly(quint64 seed, int perMille, const QString& part)
    {
        write(QStringLiteral("random %1 %2 %3\n").arg(seed).arg(perMille).arg(part).toLatin1());
    }
    // How many faults were really made so far.
    int faultsMade() const { return bytesOf(m_home.filePath(QStringLiteral("faults.log"))).count('\n'); }

    QStringList boxes() const
    {
        const QString ids = runTool(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QStringLiteral("^") + kBoxTitle + QStringLiteral("$")},
                                    env());
        return ids.isEmpty() ? QStringList() : ids.split(QLatin1Char('\n'));
    }
    bool waitForBoxes(int count, int ms = 4000) const
    {
        return waitUntil([&] { return boxes().size() >= count; }, ms);
    }
    // Return on a box: its default button.
    void answer(RealGame& game, const QString& box) const
    {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box}, env());
        game.key(QStringLiteral("Return"));
    }

    int audit() const
    {
        QProcess audit;
        audit.setProcessEnvironment(env());
        audit.start(QStringLiteral(MORVESSA_HISTORY), {QStringLiteral("--audit")});
        audit.waitForFinished(30000);
        m_lastAudit = audit.readAllStandardOutput();
        return audit.exitCode();
    }
    QByteArray lastAudit() const { return m_lastAudit; }
    QString path(const QString& name) const { return m_home.filePath(name); }

private:
    void write(const QByteArray& text)
    {
        // Whole or not at all: the game reads it at every call it may fail.
        QSaveFile file(m_home.filePath(QStringLiteral("faults")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.commit());
    }

    QTemporaryDir m_home;
    QString m_display;
    mutable QByteArray m_lastAudit;
};

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFailingCallIsToldAndLosesNothing_data();
    void everyFailingCallIsToldAndLosesNothing();
    void aFullDiskLosesNothing();
    void aSignalEndsEveryBox_data();
    void aSignalEndsEveryBox();
    void noLeftoverLockRefuses_data();
    void noLeftoverLockRefuses();
    void aReadErrorIsNotDamage_data();
    void aReadErrorIsNotDamage();
    void oneCopyPerRecordAndJournal_data();
    void oneCopyPerRecordAndJournal();
    void aGapOutlivesTheGame_data();
    void aGapOutlivesTheGame();
    void craftedClaimsAreToldNotTaken_data();
    void craftedClaimsAreToldNotTaken();
    void aSeededCampaignKeepsEveryPromise();

private:
    QString m_display;
    PrivateX m_x;
    QTemporaryDir m_xHome;
};

void TestFaults::initTestCase()
{
    for (const char* tool : {"xdotool", "Xvfb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed for this test").arg(QString::fromLatin1(tool))));
    m_display = qEnvironmentVariable("MORVESSA_TEST_DISPLAY");
    if (m_display.isEmpty())
        m_display = m_x.start(m_xHome.path());
    QVERIFY(!m_display.isEmpty());
}

void TestFaults::everyFailingCallIsToldAndLosesNothing_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("file"); // part of the path the fault hits
    // Each call fails with every error once: at a coin, a spin, another coin
    // and the closing save.
    const QStringList errors{QStringLiteral("ENOSPC"), QStringLiteral("EIO"), QStringLiteral("EDQUOT"),
                             QStringLiteral("EROFS")};
    for (const char* call : {"open", "write", "fdatasync", "dirsync", "rename"}) {
        QTest::addRow("record, %s", call) << QString::fromLatin1(call) << QStringLiteral("config/Morvessa");
        QTest::addRow("journal, %s", call) << QString::fromLatin1(call) << QStringLiteral("journal.sqlite");
    }
}

void TestFaults::everyFailingCallIsToldAndLosesNothing()
{
    QFETCH(QString, call);
    QFETCH(QString, file);
    const bool onRecord = file.startsWith(QStringLiteral("config"));
    // The journal's folder is synced as "data/Morvessa".
    const QString part = call == QLatin1String("dirsync") && !onRecord ? QStringLiteral("data/Morvessa") : file;
    Table t(m_display);
    t.prepare();
    RealGame game(t.env());
    game.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(game.waitForWindow(), "the game's window did not appear");

    int coins = 0;
    qint64 games = 0;
    int told = 0;
    // One event under a fault, then one without: the failed one is told
    // (when its call was made at all), and the record on disk is the last
    // whole save; the next good save holds both.
    struct Outcome {
        bool hit = false; // the call was made, and failed
        QString problem;
    };
    const auto underFault = [&](const QString& error, const std::function<void()>& event) {
        Outcome out;
        const QByteArray before = bytesOf(t.record());
        const int made = t.faultsMade();
        t.fail(call, error, part);
        event();
        out.hit = waitUntil([&] { return t.faultsMade() > made; }, 2500);
        if (out.hit && !t.waitForBoxes(++told))
            out.problem = QStringLiteral("%1 failing with %2 was not told").arg(call, error);
        // A save that failed before its rename left the old file whole.
        if (onRecord && call != QLatin1String("dirsync") && bytesOf(t.record()) != before)
            out.problem += QStringLiteral(" the record changed under a failed save");
        t.heal();
        return out;
    };
    const auto coin = [&] {
        game.click(at::coins.x(), at::coins.y());
        ++coins;
    };
    const auto savedWhole = [&] {
        return waitUntil(
            [&] {
                const Record r = t.read();
                return r.invested == kStartCredit + 25 * coins && r.games == games;
            },
            5000);
    };

    const int madeBefore = t.faultsMade();
    const Outcome atCoin = underFault(QStringLiteral("ENOSPC"), coin);
    QVERIFY2(atCoin.problem.isEmpty(), qPrintable(atCoin.problem));
    if (onRecord)
        QVERIFY2(atCoin.hit, "the fault library did not reach the record's save");
    coin();
    QVERIFY2(savedWhole(), qPrintable(describe(t.read())));
    const Outcome atSpin = underFault(QStringLiteral("EIO"), [&] {
        game.click(at::bet1.x(), at::bet1.y());
        ++games;
    });
    QVERIFY2(atSpin.problem.isEmpty(), qPrintable(atSpin.problem));
    QThread::msleep(2200); // the reels land
    coin();
    QVERIFY2(savedWhole(), qPrintable(describe(t.read())));
    const Outcome again = underFault(QStringLiteral("EDQUOT"), coin);
    QVERIFY2(again.problem.isEmpty(), qPrintable(again.problem));
    coin();
    QVERIFY2(savedWhole(), qPrintable(describe(t.read())));

    // The closing save: a record that could not be saved asks, and Retry
    // saves it once the disk is back. The journal names what it missed when
    // it can write again, here as it closes (a journal that fails until the
    // game has ended cannot, and its audit then fails).
    const Outcome beforeClosing = underFault(QStringLiteral("EROFS"), coin);
    QVERIFY2(beforeClosing.problem.isEmpty(), qPrintable(beforeClosing.problem));
    const int boxesBefore = t.boxes().size();
    if (onRecord)
        t.fail(call, QStringLiteral("EROFS"), part);
    game.exitByMenu();
    if (onRecord) {
        QVERIFY2(t.waitForBoxes(boxesBefore + 1), "a failing closing save did not ask");
        QThread::msleep(300);
        QVERIFY2(!game.waitForExit(0), "the game closed over a failed save");
        t.heal();
        // The question is the newest box.
        t.answer(game, t.boxes().last());
    }
    QVERIFY2(game.waitForExit(), "the game did not end");
    t.heal();
    QCOMPARE(game.process().exitCode(), 0);
    if (t.faultsMade() == madeBefore)
        qInfo("%s: the game made no such call while playing", QTest::currentDataTag());

    const Record kept = t.read();
    QVERIFY2(kept.balanced(), qPrintable(describe(kept)));
    QCOMPARE(kept.invested, qint64(kStartCredit + 25 * coins));
    QCOMPARE(kept.games, games);
    // Every game and coin is in the journal; a stretch it could not write
    // is named as a gap, never taken for a wrong record.
    const int audit = t.audit();
    QVERIFY2(audit == 0 || audit == kAuditGaps, t.lastAudit().constData());
}

void TestFaults::aFullDiskLosesNothing()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    Table t(m_display);
    t.prepare();
    const QString folder = t.config() + QStringLiteral("/Morvessa");
    const QByteArray record = bytesOf(t.record());
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    {
        QFile file(t.record());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record);
    }
    // Full to the last byte.
    {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {}
    }
    RealGame game(t.env());
    game.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(game.waitForWindow(), "the game's window did not appear");
    // The lock takes no room on the disk: a second copy still refuses.
    RealGame second(t.env());
    second.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(t.waitForBoxes(1, 20000), "a second copy on a full disk did not refuse");
    t.answer(second, t.boxes().first());
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process().exitCode(), 1);
    QVERIFY(waitUntil([&] { return t.boxes().isEmpty(); }, 3000));

    game.click(at::coins.x(), at::coins.y());
    QVERIFY2(t.waitForBoxes(1), "a full disk was not told");
    QCOMPARE(bytesOf(t.record()), record);
    game.click(at::bet1.x(), at::bet1.y());
    QThread::msleep(2500);
    QCOMPARE(bytesOf(t.record()), record);
    // Close Anyway: the record stays as it was; the journal holds the rest.
    const int boxes = t.boxes().size();
    game.exitByMenu();
    QVERIFY2(t.waitForBoxes(boxes + 1), "a failing closing save did not ask");
    game.key(QStringLiteral("Tab")); // from Retry to Close Anyway
    game.key(QStringLiteral("Return"));
    QVERIFY2(game.waitForExit(), "the game did not end");
    QCOMPARE(bytesOf(t.record()), record);

    // Room again: the restart brings the record forward from the journal.
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    RealGame again(t.env());
    again.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(again.waitForWindow(), "the restarted game's window did not appear");
    again.exitByMenu();
    // The start tells what it restored; then the close saves.
    QVERIFY2(again.waitForExit(), "the restarted game did not end");
    const Record kept = t.read();
    QVERIFY2(kept.balanced(), qPrintable(describe(kept)));
    QCOMPARE(kept.invested, qint64(kStartCredit + 25));
    QCOMPARE(kept.games, qint64(1));
    QCOMPARE(t.audit(), 0);
}

void TestFaults::aSignalEndsEveryBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("unreadable record at start") << "unreadable" << 0;
    // A typed value whose '@' is escaped, asking to be decoded as a string
    // of 2^31 characters: refused unread, and told.
    QTest::newRow("escaped typed value in the record") << "escaped" << 0;
    QTest::newRow("meters full") << "meters" << 0;
    QTest::newRow("closing question") << "closing" << 0;
    QTest::newRow("already running") << "running" << 1;
    QTest::newRow("record that is a pipe") << "pipe" << 1;
}

void TestFaults::aSignalEndsEveryBox()
{
    QFETCH(QString, box);
    QFETCH(int, exitCode);
    Table t(m_display);
    if (box == QLatin1String("unreadable"))
        t.prepare(kStartCredit, "games=lots\n");
    else if (box == QLatin1String("escaped"))
        t.prepare(kStartCredit, "wager=\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    else if (box == QLatin1String("meters"))
        t.prepare(2147483000);
    else
        t.prepare();
    if (box == QLatin1String("pipe")) {
        QVERIFY(QFile::remove(t.record()));
        QCOMPARE(::mkfifo(QFile::encodeName(t.record()).constData(), 0600), 0);
    }
    const QByteArray before = box == QLatin1String("pipe") ? QByteArray() : bytesOf(t.record());

    RealGame first(t.env());
    if (box == QLatin1String("running")) {
        first.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY(first.waitForWindow());
    }
    RealGame game(t.env());
    game.start(QStringLiteral(MORVESSA_GAME));
    if (box == QLatin1String("meters")) {
        QVERIFY(game.waitForWindow());
        game.click(kNote.x(), kNote.y());
    } else if (box == QLatin1String("closing")) {
        QVERIFY(game.waitForWindow());
        t.fail(QStringLiteral("write"), QStringLiteral("ENOSPC"), QStringLiteral("config/Morvessa"));
        game.click(at::coins.x(), at::coins.y());
        QVERIFY(t.waitForBoxes(1)); // the notice of the failing save
        game.exitByMenu();
    }
    const int expected = box == QLatin1String("closing") ? 2 : 1;
    QVERIFY2(t.waitForBoxes(expected, 20000), "the box did not come up");
    QThread::msleep(200);
    QVERIFY2(!game.waitForExit(0),
             qPrintable(QStringLiteral("the game ended by itself, code %1").arg(game.process().exitCode())));
    ::kill(game.process().processId(), SIGTERM);
    QVERIFY2(game.waitForExit(5000), "the game waited for a click");
    QCOMPARE(game.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.process().exitCode(), exitCode);
    t.heal();

    if (box == QLatin1String("pipe")) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(t.record()).constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the pipe was replaced");
        return;
    }
    if (box == QLatin1String("meters")) {
        QCOMPARE(t.read().bank, qint64(2147483000));
        return;
    }
    // Nothing was written over what the game had not loaded, or could not save.
    QCOMPARE(bytesOf(t.record()), before);
    if (box == QLatin1String("running")) {
        ::kill(first.process().processId(), SIGTERM);
        QVERIFY(first.waitForExit());
    }
    // And the lock went with the game: the next start plays.
    RealGame again(t.env());
    again.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(again.waitForWindow(), "the next start did not play");
    ::kill(again.process().processId(), SIGTERM);
    QVERIFY(again.waitForExit());
}

void TestFaults::noLeftoverLockRefuses_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("empty, as a power cut leaves it") << QByteArray("empty");
    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("a folder") << QByteArray("folder");
    QTest::newRow("a dead copy's process number") << QByteArray("dead");
}

void TestFaults::noLeftoverLockRefuses()
{
    QFETCH(QByteArray, state);
    Table t(m_display);
    t.prepare();
    const QString lock = t.record() + QStringLiteral(".running");
    if (state == "folder") {
        QVERIFY(QDir().mkpath(lock));
    } else {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (state == "garbage")
            file.write("\x01\xfe\xff garbage\n\n\n");
        else if (state == "dead")
            file.write("999999\nmorvessa\nnowhere\n");
    }
    RealGame game(t.env());
    game.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(game.waitForWindow(), "a leftover lock refused the game");
    QVERIFY(t.boxes().isEmpty());
    ::kill(game.process().processId(), SIGTERM);
    QVERIFY(game.waitForExit());
    QCOMPARE(game.process().exitCode(), 0);
}

// A read that fails is the disk, not the file: a passing one is read again,
// a lasting one is told, and nothing is set aside or written over for it.
void TestFaults::aReadErrorIsNotDamage_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("times"); // -1: until healed
    QTest::addColumn<int>("after"); // reads let through first: past the check's open, into its pages
    QTest::newRow("journal's check, passing") << "bgread"
                                              << "journal.sqlite" << 3 << 0;
    QTest::newRow("journal's check, lasting") << "bgread"
                                              << "journal.sqlite" << -1 << 0;
    QTest::newRow("journal's check of its pages, passing") << "bgread"
                                                           << "journal.sqlite" << 3 << 4;
    QTest::newRow("journal's check of its pages, lasting") << "bgread"
                                                           << "journal.sqlite" << -1 << 4;
    QTest::newRow("journal at start, passing") << "read"
                                               << "journal.sqlite" << 2 << 0;
    // Reads of a coin's append, its pages no longer held in memory: SQLite
    // reports each as a damaged page.
    QTest::newRow("journal's append, passing") << "append"
                                               << "journal.sqlite" << 1 << 0;
    QTest::newRow("journal's append, lasting") << "append"
                                               << "journal.sqlite" << -1 << 0;
    QTest::newRow("record at start, passing") << "read"
                                              << "Morvessa/old.ini" << 2 << 0;
    QTest::newRow("record at start, lasting") << "read"
                                              << "Morvessa/old.ini" << -1 << 0;
}

void TestFaults::aReadErrorIsNotDamage()
{
    QFETCH(QString, call);
    QFETCH(QString, part);
    QFETCH(int, times);
    QFETCH(int, after);
    const bool onRecord = part.endsWith(QStringLiteral("old.ini"));
    Table t(m_display);
    t.prepare();
    // A journal with some history, so that the check has pages to read.
    {
        RealGame game(t.env());
        game.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY(game.waitForWindow());
        for (int i = 0; i < 4; ++i)
            game.click(at::coins.x(), at::coins.y());
        QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 100; }, 5000));
        game.exitByMenu();
        QVERIFY(game.waitForExit());
    }
    const QByteArray record = bytesOf(t.record());
    t.fail(call, QStringLiteral("EIO"), part, times, after);
    RealGame game(t.env());
    game.start(QStringLiteral(MORVESSA_GAME));
    if (onRecord && times < 0) {
        // Told, and the record left as it is.
        QVERIFY2(t.waitForBoxes(1, 20000), "a record that cannot be read was not told");
        QVERIFY(!game.waitForExit(300));
        t.heal();
        t.answer(game, t.boxes().first());
        QVERIFY(game.waitForExit());
        QCOMPARE(game.process().exitCode(), 1);
        QCOMPARE(bytesOf(t.record()), record);
        return;
    }
    QVERIFY2(game.waitForWindow(), "the game did not start");
    const bool onAppend = call == QLatin1String("append");
    qint64 put = kStartCredit + 100;
    if (onAppend) {
        // The whole-file check after the start has passed; then another
        // connection's commit, and the game's next one reads its pages.
        QThread::msleep(1500);
        QVERIFY(runOnJournal(t.data() + QStringLiteral("/Morvessa/journal.sqlite"),
                             {QStringLiteral("PRAGMA user_version = 2")}));
        t.fail(QStringLiteral("read"), QStringLiteral("EIO"), part, times, after);
        game.click(at::coins.x(), at::coins.y());
        put += 25;
        QVERIFY2(waitUntil([&] { return t.read().invested == put; }, 8000), qPrintable(describe(t.read())));
    }
    QVERIFY2(waitUntil([&] { return t.faultsMade() >= (times < 0 ? 1 : times); }, 5000), "no read failed");
    if (times < 0) {
        QVERIFY2(t.waitForBoxes(1, 10000), "a journal that cannot be read was not told");
        t.heal();
    }
    game.click(at::coins.x(), at::coins.y());
    put += 25;
    QVERIFY2(waitUntil([&] { return t.read().invested == put; }, 5000), qPrintable(describe(t.read())));
    if (times > 0 && call != QLatin1String("read"))
        QVERIFY2(t.boxes().isEmpty(), "a passing read error was told as more");
    game.exitByMenu();
    QVERIFY(game.waitForExit());
    t.heal();
    QCOMPARE(game.process().exitCode(), 0);
    // Nothing set aside, no copy of the record, and the history still proves it.
    QCOMPARE(
        QDir(t.data() + QStringLiteral("/Morvessa")).entryList({QStringLiteral("journal.sqlite.*-*")}, QDir::Files),
        QStringList());
    QCOMPARE(QDir(t.config() + QStringLiteral("/Morvessa")).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files),
             QStringList());
    const int audit = t.audit();
    // A coin the journal could not take while reads kept failing is a gap.
    QVERIFY2(audit == 0
                 || (audit == kAuditGaps && !onRecord && (call == QLatin1String("read") || (onAppend && times < 0))),
             t.lastAudit().constData());
}

// One copy per record and per journal, whatever the paths: a second copy
// that reaches either is refused; a copy whose folder was renamed or
// removed under it is told at its next save and writes nowhere it does not
// hold (not into a folder a later copy made with the old name).
void TestFaults::oneCopyPerRecordAndJournal_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the same record by another path") << "link";
    QTest::newRow("another record, the same journal") << "shared";
    QTest::newRow("record folder renamed") << "renamed";
    QTest::newRow("record folder removed") << "removed";
    QTest::newRow("data folder removed") << "data";
    QTest::newRow("another record, the same journal, one after the other") << "after";
}

void TestFaults::oneCopyPerRecordAndJournal()
{
    QFETCH(QString, how);
    Table t(m_display);
    t.prepare();
    const QString folder = t.config() + QStringLiteral("/Morvessa");
    RealGame first(t.env());
    first.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(first.waitForWindow());
    first.click(at::coins.x(), at::coins.y());
    QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 25; }, 5000));

    if (how == QLatin1String("renamed"))
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".moved")));
    else if (how == QLatin1String("removed"))
        QVERIFY(QDir(folder).removeRecursively());
    else if (how == QLatin1String("data"))
        QVERIFY(QDir(t.data() + QStringLiteral("/Morvessa")).removeRecursively());

    if (how == QLatin1String("after")) {
        // The first copy ends; a copy with a record of its own then starts
        // on the same data folder: it takes nothing from the first's
        // journal, which is kept aside, and journals into a new one.
        first.exitByMenu();
        QVERIFY(first.waitForExit());
        QProcessEnvironment env = t.env();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), t.path(QStringLiteral("other")));
        RealGame second(env);
        second.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY(second.waitForWindow());
        QVERIFY2(t.waitForBoxes(1), "the other record's journal was not told");
        second.click(at::coins.x(), at::coins.y());
        QVERIFY(waitUntil([&] { return readRecord(t.path(QStringLiteral("other"))).invested == 25; }, 5000));
        QCOMPARE(readRecord(t.path(QStringLiteral("other"))).bank, qint64(25));
        second.exitByMenu();
        QVERIFY(second.waitForExit());
        QCOMPARE(QDir(t.data() + QStringLiteral("/Morvessa"))
                     .entryList({QStringLiteral("journal.sqlite.another-record-*")}, QDir::Files)
                     .size(),
                 1);
        QCOMPARE(t.read().invested, qint64(kStartCredit + 25));
        return;
    }
    if (how != QLatin1String("data")) {
        QProcessEnvironment env = t.env();
        if (how == QLatin1String("link")) {
            QVERIFY(QFile::link(t.config(), t.path(QStringLiteral("linked"))));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), t.path(QStringLiteral("linked")));
        } else if (how == QLatin1String("shared")) {
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), t.path(QStringLiteral("other")));
        }
        RealGame second(env);
        second.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY2(t.waitForBoxes(1, 20000), "the second copy did not say the game is running");
        QVERIFY2(!second.waitForExit(300), "the second copy ended without a word");
        t.answer(second, t.boxes().first());
        QVERIFY(second.waitForExit());
        QCOMPARE(second.process().exitCode(), 1);
    }

    // The first copy's next save.
    first.click(at::coins.x(), at::coins.y());
    const bool moved = how == QLatin1String("renamed") || how == QLatin1String("removed");
    if (moved || how == QLatin1String("data")) {
        QVERIFY2(t.waitForBoxes(1), "the copy whose folder went was not told");
    } else {
        QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 50; }, 5000));
        QVERIFY(t.boxes().isEmpty());
    }
    if (how == QLatin1String("renamed"))
        QCOMPARE(QSettings(folder + QStringLiteral(".moved/old.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("player1/amountinvested"))
                     .toLongLong(),
                 qint64(kStartCredit + 25));
    if (moved) {
        QThread::msleep(300);
        QVERIFY2(!QFile::exists(t.record()), "a record was written where the copy holds none");
    }
    if (how == QLatin1String("data")) {
        QCOMPARE(t.read().invested, qint64(kStartCredit + 50));
        QThread::msleep(300);
        QVERIFY2(!QFile::exists(t.data() + QStringLiteral("/Morvessa")), "the journal was made again");
    }
    ::kill(first.process().processId(), SIGKILL);
    QVERIFY(first.waitForExit());
}

// Events the journal could not take, with the game killed or closed while
// it still fails: kept beside the record, named by the audit at once, and
// journaled as a gap by the next start, which says nothing of a record
// that does not follow.
void TestFaults::aGapOutlivesTheGame_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed") << true;
    QTest::newRow("closed with the journal failing") << false;
}

void TestFaults::aGapOutlivesTheGame()
{
    QFETCH(bool, killed);
    Table t(m_display);
    t.prepare();
    {
        RealGame game(t.env());
        game.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY(game.waitForWindow());
        game.click(at::coins.x(), at::coins.y());
        QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 25; }, 5000));
        t.fail(QStringLiteral("write"), QStringLiteral("ENOSPC"), QStringLiteral("journal.sqlite"));
        game.click(at::coins.x(), at::coins.y());
        QVERIFY2(t.waitForBoxes(1), "the failing journal was not told");
        game.click(at::bet1.x(), at::bet1.y());
        QThread::msleep(2500); // the reels land
        game.click(at::coins.x(), at::coins.y());
        QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 75 && t.read().games == 1; }, 5000));
        if (killed) {
            ::kill(game.process().processId(), SIGKILL);
        } else {
            game.exitByMenu();
        }
        QVERIFY(game.waitForExit());
        t.heal();
    }
    QVERIFY2(t.audit() == kAuditGaps, t.lastAudit().constData());
    QVERIFY2(t.lastAudit().contains("GAP kept beside the record"), t.lastAudit().constData());
    QVERIFY2(t.lastAudit().contains("3 events not journaled"), t.lastAudit().constData());

    RealGame again(t.env());
    again.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(again.waitForWindow());
    QThread::msleep(500);
    QVERIFY2(t.boxes().isEmpty(), "the start told of a record that does not follow");
    again.click(at::coins.x(), at::coins.y());
    QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 100; }, 5000));
    again.exitByMenu();
    QVERIFY(again.waitForExit());
    QVERIFY2(t.audit() == kAuditGaps, t.lastAudit().constData());
    QVERIFY2(!t.lastAudit().contains("kept beside the record"), t.lastAudit().constData());
    QVERIFY2(t.lastAudit().contains("3 events not journaled"), t.lastAudit().constData());
    QVERIFY2(!t.lastAudit().contains("MISMATCH"), t.lastAudit().constData());
}

// Claims written by hand beside a played session: a guess journaled after
// the last game, with no win of it to gamble, a 9,000,000 stake doubled and
// the meters raised to match; a record raised by 9,000,000 with a gap line
// beside it naming one event. The start takes neither into the record and
// tells the player; the audit finds the mismatch.
void TestFaults::craftedClaimsAreToldNotTaken_data()
{
    QTest::addColumn<QString>("claim");
    QTest::newRow("a guess with no game win") << "guess";
    QTest::newRow("a gap from nowhere") << "gap";
}

void TestFaults::craftedClaimsAreToldNotTaken()
{
    QFETCH(QString, claim);
    Table t(m_display);
    t.prepare();
    {
        RealGame game(t.env());
        game.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY(game.waitForWindow());
        for (int i = 0; i < 4; ++i)
            game.click(at::coins.x(), at::coins.y());
        QVERIFY(waitUntil([&] { return t.read().invested == kStartCredit + 100; }, 5000));
        game.click(at::bet1.x(), at::bet1.y());
        QVERIFY(waitUntil([&] { return t.read().games == 1; }, 5000));
        QThread::msleep(2500); // the reels land, the win (if any) is counted
        game.exitByMenu();
        QVERIFY(game.waitForExit());
    }
    const Record played = t.read();
    Record claimed = played;
    if (claim == QLatin1String("guess")) {
        QVERIFY(runOnJournal(
            t.data() + QStringLiteral("/Morvessa/journal.sqlite"),
            {QStringLiteral(
                "INSERT INTO entries (slot, kind, time_ms, player, credit_before, invested_before, wagered_before,"
                " won_before, games_before, credit_after, invested_after, wagered_after, won_after, games_after,"
                " guess, card, stake, stake_after, win)"
                " SELECT slot, 2, time_ms + 1, player, credit_after, invested_after, wagered_after, won_after,"
                " games_after, credit_after + 9000000, invested_after, wagered_after, won_after + 9000000,"
                " games_after, 0, 1, 9000000, 18000000, 9000000 FROM entries ORDER BY seq DESC LIMIT 1")}));
    } else {
        QSettings ini(t.record(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("player1/bank"), QString::number(played.bank + 9000000));
        ini.setValue(QStringLiteral("player1/journalgap"),
                     QStringLiteral("%1 1 %2 %3 %4 %5 %6")
                         .arg(QDateTime::currentMSecsSinceEpoch())
                         .arg(played.bank)
                         .arg(played.invested)
                         .arg(played.wager)
                         .arg(played.total)
                         .arg(played.games));
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
        claimed.bank += 9000000;
    }

    RealGame again(t.env());
    again.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(again.waitForWindow());
    QVERIFY2(t.waitForBoxes(1), "the start said nothing of a record that does not follow");
    again.exitByMenu();
    QVERIFY(again.waitForExit());
    QCOMPARE(again.process().exitCode(), 0);
    QCOMPARE(t.read(), claimed); // nothing brought in from the claim
    QCOMPARE(t.audit(), 1);
    QVERIFY2(t.lastAudit().contains("MISMATCH"), t.lastAudit().constData());
    QVERIFY2(!t.lastAudit().contains("brings the record forward"), t.lastAudit().constData());
}

// Real play on a disk that fails at random (every write, sync, rename, open
// and read of the record's and the journal's files, a few in a hundred),
// ended by the menu, SIGTERM or SIGKILL, a seed per run. After each run,
// with the disk healed: the game starts clean, the record on disk was
// always the one the game meant or the player had been told, it still
// balances and lost nothing it once held, and every completed game is
// journaled or inside a named gap (the audit finds no mismatch).
void TestFaults::aSeededCampaignKeepsEveryPromise()
{
    constexpr int kRuns = 9;
    constexpr quint64 kSeed = 2612;
    constexpr int kPerMille = 60;
    int injected = 0;
    for (int run = 0; run < kRuns; ++run) {
        const quint64 seed = kSeed + static_cast<quint64>(run);
        const QString where = QStringLiteral("seed %1, run %2: ").arg(seed).arg(run);
        Table t(m_display);
        t.prepare();
        qint64 held = kStartCredit; // the most the record on disk ever held in
        {
            RealGame game(t.env());
            game.start(QStringLiteral(MORVESSA_GAME));
            QVERIFY2(game.waitForWindow(), qPrintable(where + QStringLiteral("no window")));
            t.failRandomly(seed, kPerMille, QStringLiteral("/Morvessa/"));
            qint64 put = kStartCredit;
            for (int event = 0; event < 6; ++event) {
                if (event == 2 || event == 4) {
                    game.click(at::bet1.x(), at::bet1.y());
                    QThread::msleep(2500); // the reels land
                } else {
                    game.click(at::coins.x(), at::coins.y());
                    put += 25;
                    QThread::msleep(400);
                }
                // Saved with every coin, or the player told.
                const Record disk = t.read();
                held = std::max(held, disk.invested);
                if (disk.invested != put)
                    QVERIFY2(!t.boxes().isEmpty(),
                             qPrintable(where + QStringLiteral("record behind the game, untold: ") + describe(disk)));
            }
            switch (run % 3) {
            case 0:
                game.exitByMenu();
                // The closing question, while the disk fails: Retry.
                for (int answer = 0; answer < 20 && !game.waitForExit(1500); ++answer) {
                    QThread::msleep(300);
                    const QStringList boxes = t.boxes();
                    if (!boxes.isEmpty())
                        t.answer(game, boxes.last());
                }
                break;
            case 1: ::kill(game.process().processId(), SIGTERM); break;
            default: ::kill(game.process().processId(), SIGKILL);
            }
            QVERIFY2(game.process().state() == QProcess::NotRunning || game.waitForExit(20000),
                     qPrintable(where + QStringLiteral("the game hung")));
            injected += t.faultsMade();
            t.heal();
        }
        const Record ended = t.read();
        held = std::max(held, ended.invested);
        RealGame again(t.env());
        again.start(QStringLiteral(MORVESSA_GAME));
        QVERIFY2(again.waitForWindow(), qPrintable(where + QStringLiteral("the next start did not play")));
        QThread::msleep(500);
        again.exitByMenu();
        QVERIFY2(again.waitForExit(), qPrintable(where + QStringLiteral("the next start did not end")));
        QCOMPARE(again.process().exitCode(), 0);
        const Record kept = t.read();
        QVERIFY2(kept.balanced(), qPrintable(where + describe(kept)));
        QVERIFY2(kept.invested >= held, qPrintable(where + QStringLiteral("lost coins it held: ") + describe(kept)));
        const int audit = t.audit();
        QVERIFY2(audit == 0 || audit == kAuditGaps, qPrintable(where + QString::fromUtf8(t.lastAudit())));
    }
    qInfo("campaign: %d runs, %d faults injected", kRuns, injected);
    QVERIFY2(injected > kRuns, "the campaign hardly struck");
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
