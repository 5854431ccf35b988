// The session outlook in the game: F3 opens it for the player's own lines,
// bet and payout setting, it reads as text, it touches no money and no
// record, Escape closes it, and it waits while a gamble is open.

#include "engine/money.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/shared/announcer.h"
#include "ui/shared/texts.h"
#include "support/game.h"
#include "support/topwindows.h"
#include "support/journalsession.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/outlookwindow.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

struct Game : test::RestartableGame {
    explicit Game(std::int16_t machinePay)
    {
        PlayerRecord r;
        r.creditCoins = 5000;
        r.amountInvested = 5000;
        r.reelSpeed = 1;
        r.machinePay = machinePay;
        storeRecord(r);
        start();
    }
    static OutlookWindow* outlook() { return test::openWindow<OutlookWindow>(); }
    QByteArray store() const
    {
        QFile f(platform.storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

class TestOutlookWindow : public QObject {
    Q_OBJECT
private slots:
    void f3ShowsThePlayersOwnBet();
    void drawnAtAnyScale();
    void waitsWhileAGambleIsOpen();
    void saysItIsWorking();
    void creditBelowOneSpin();
    void showsTheirPlayAgainstTheMath();
};

void TestOutlookWindow::f3ShowsThePlayersOwnBet()
{
    Game g(3);
    g.window->payline_Click(3); // 10 lines
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.window->play_Click(4); // 5 coins a line, a spin without a win
    QCOMPARE(g.state.linesPlayed, 10);
    QCOMPARE(g.state.betPerLine, 5);
    const MachineState before = g.state;
    const QByteArray stored = g.store();

    QTest::keyClick(g.window.get(), Qt::Key_F3);
    OutlookWindow* o = g.outlook();
    QVERIFY(o);
    QVERIFY(test::blockedBy(*g.window, o));
    // Worked out on a worker thread: a while at a setting and credit not
    // seen before, saying so meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(o->ready(), 110000);
    QVERIFY(!o->busy->isVisible());

    const std::int64_t credit = 5000 - 50;
    const outlook::SpinOutlook spin = outlook::spinOutlook(10, 5, 3);
    const outlook::FanChart expected = outlook::fanChart(spin);
    QVERIFY(o->setting->text().startsWith(QStringLiteral("10 lines x 5 coins = $ 0.5 a spin, payout Loose")));
    QVERIFY(o->setting->text().contains(QString::number(100 * expected.returnToPlayer, 'f', 2)));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(o->chances->text().contains(
                     QString::number(100 * expected.chanceAhead[static_cast<std::size_t>(i)], 'f', 1)),
                 qPrintable(o->chances->text()));
    // The player's own credit: $ 49.5 is 99 spins of $ 0.5, so none runs
    // out within 10 spins, and the walk's figures within 100 and 1000.
    QVERIFY2(o->runsOut->text().startsWith(
                 QStringLiteral("Chance that your $ 49.5 runs out at this bet: within 10 spins 0.0 %")),
             qPrintable(o->runsOut->text()));
    for (int n : {100, 1000}) {
        const double chance = outlook::ruinChance(spin, n, credit).probability;
        // Small chances keep two significant figures.
        const QString shown = 100 * chance < 0.1 ? QString::number(100 * chance, 'g', 2)
                                                 : QString::number(100 * chance, 'f', 1);
        QVERIFY2(o->runsOut->text().contains(QStringLiteral("within %1 spins %2 %").arg(n).arg(shown)),
                 qPrintable(o->runsOut->text()));
    }
    QVERIFY(o->gone->text().contains(QStringLiteral("below $ 0.5")));
    // An hour at reel speed 1 (the reels' 1.638 s a spin) at the exact mean.
    const double perHour = OutlookWindow::spinsPerHour(1);
    QCOMPARE(std::lround(perHour), 2198);
    QVERIFY2(
        o->hour->text().contains(QString::fromStdString(netMoneyText(std::llround(-perHour * expected.meanNet * 5)))),
        qPrintable(o->hour->text()));
    // A screen reader reads the chart as words: the bands after 10, 100 and
    // 1000 spins from the player's credit, amounts as the game writes them.
    const QString described = o->chart->accessibleDescription();
    for (const auto& p : expected.points)
        if (p.spins == 100) {
            QVERIFY2(described.contains(QStringLiteral("After 100 spins: median %1")
                                            .arg(QString::fromStdString(netMoneyText(credit + p.bands[2] * 5)))),
                     qPrintable(described));
            const std::int64_t medianNet = p.bands[2] * 5;
            QVERIFY(medianNet < 0);
            QVERIFY2(o->middle->text().contains(QString::fromStdString(netMoneyText(medianNet))),
                     qPrintable(o->middle->text()));
            QVERIFY(o->middle->text().contains(QStringLiteral("-$ ")));
        }
    QVERIFY(described.contains(o->chances->text()));
    QVERIFY(!o->chart->accessibleName().isEmpty());

    // Every figure is reached by Tab, and named by what it says.
    QSet<QString> reached;
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : o, Qt::Key_Tab);
        if (QWidget* f = QApplication::focusWidget()) {
            reached << f->objectName();
            if (auto* l = qobject_cast<QLabel*>(f))
                QCOMPARE(l->accessibleName(), l->text());
        }
    }
    for (const char* name : {"setting", "runsout", "gone", "fanchart", "chances", "middle", "hour", "legend"})
        QVERIFY2(reached.contains(QLatin1String(name)), name);

    QTest::keyClick(o, Qt::Key_Escape);
    QTRY_VERIFY(test::takesInput(*g.window));
    QVERIFY(!g.outlook());
    QCOMPARE(g.state.creditCoins, before.creditCoins);
    QCOMPARE(g.state.gamesPlayed, before.gamesPlayed);
    QCOMPARE(g.state.totalWagered, before.totalWagered);
    QCOMPARE(g.store(), stored);
}

void TestOutlookWindow::drawnAtAnyScale()
{
    // The bands are painted at the widget's size and pixel ratio: twice the
    // ratio, four times the pixels of the middle band.
    FanChartView view;
    view.setChart(outlook::fanChart(outlook::spinOutlook(25, 1, 4)));
    view.resize(400, 260);
    const QRgb middle = qRgb(0x4A, 0x86, 0xC5);
    int counts[2] = {0, 0};
    for (int ratio : {1, 2}) {
        QImage image(view.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        view.render(&image);
        counts[ratio - 1] = countColour(image, middle);
    }
    QVERIFY(counts[0] > 1000);
    QVERIFY2(std::abs(counts[1] - 4 * counts[0]) < counts[0] / 2,
             qPrintable(QString("%1 and %2").arg(counts[0]).arg(counts[1])));
}

void TestOutlookWindow::waitsWhileAGambleIsOpen()
{
    Game g(4);
    // Two scatters on 25 lines at 1 coin: a win of 50 that stands.
    g.platform.stopsForSpin({1, 8, 2, 2, 2});
    g.platform.draws.push_back(0.0);
    g.window->play_Click(1);
    g.window->doublebutton_Click();
    QVERIFY(control<QLabel>(*g.window, "pandouble")->isVisible());
    QTest::keyClick(g.window.get(), Qt::Key_F3);
    QVERIFY(!g.outlook());
    // A player who cannot see the panel hears why nothing opens, for F2 too.
    auto* announcer = g.window->findChild<Announcer*>(QStringLiteral("announcer"));
    QVERIFY(announcer);
    QCOMPARE(announcer->lastText(), texts::kOutlookAfterGamble);
    QTest::keyClick(g.window.get(), Qt::Key_F2);
    QCOMPARE(announcer->lastText(), texts::kRecallAfterGamble);
    g.window->cancelbet_Click();
    QTest::keyClick(g.window.get(), Qt::Key_F3);
    QVERIFY(g.outlook());
    g.outlook()->close();
    QTRY_VERIFY(test::takesInput(*g.window));
}

void TestOutlookWindow::saysItIsWorking()
{
    // 1000 spins of a walk at a credit far from the edge take longer than a
    // frame: the window opens at once and says it is working.
    QWidget main;
    main.show();
    Artwork art;
    OutlookWindow* o = OutlookWindow::open(main, OutlookAsk{25, 1, 3, 2000, 4, {}, 0}, art);
    QSignalSpy shown(o, &OutlookWindow::figuresShown);
    QVERIFY(!o->ready());
    QTRY_VERIFY(o->busy->isVisible() || o->ready());
    QVERIFY2(o->busy->isVisible(), "finished before a frame was over");
    QVERIFY(shown.wait(110000));
    QVERIFY(o->ready());
    QVERIFY(!o->busy->isVisible());
    QCOMPARE(shown.count(), 1);
    QVERIFY(o->runsOut->text().contains(QStringLiteral("your $ 20 runs out")));
    o->close();
}

void TestOutlookWindow::creditBelowOneSpin()
{
    QWidget main;
    main.show();
    Artwork art;
    OutlookWindow* o = OutlookWindow::open(main, OutlookAsk{25, 1, 4, 20, 1, {}, 0}, art);
    QTRY_VERIFY_WITH_TIMEOUT(o->ready(), 60000);
    QVERIFY2(o->gone->text().contains(QStringLiteral("does not pay for a spin")), qPrintable(o->gone->text()));
    QVERIFY(o->runsOut->text().contains(QStringLiteral("within 10 spins 100.0 %")));
    o->close();
}

void TestOutlookWindow::showsTheirPlayAgainstTheMath()
{
    // A journal written as the game writes it: player 3's spins at two
    // settings and a gamble, read back in the window; looking changes it not.
    QTemporaryDir dir;
    const QString journalPath = dir.path() + QStringLiteral("/journal.sqlite");
    {
        JournalStore journal(journalPath);
        QVERIFY(!journal.open());
        test::JournalSession p(journal, dir.path() + QStringLiteral("/old.ini"), 3, "Cy");
        p.s.machinePay = 3;
        p.note();
        for (int i = 0; i < 5; ++i)
            p.spin(i % 2 ? test::kNoWin : test::kLineWin, 25, 2);
        p.guess(Guess::Red, 1);
        p.collect();
        p.spin(test::kBothWin, 10, 1);
        journal.finishBackgroundWork();
    }
    QFile file(journalPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QWidget main;
    main.show();
    Artwork art;
    OutlookAsk ask{25, 2, 3, 50'000, 1, journalPath, 3};
    OutlookWindow* o = OutlookWindow::open(main, ask, art);
    // Until the worker's figures arrive, the window says they are coming.
    QCOMPARE(o->played->text(), QStringLiteral("Your play so far: still being worked out..."));
    QVERIFY(o->runsOut->text().endsWith(QStringLiteral("still being worked out...")));
    QTRY_VERIFY_WITH_TIMEOUT(o->ready(), 110000);
    const OutlookWindow::PlayedStanding expected = OutlookWindow::standingFor(journalPath, 3);
    QVERIFY(expected.read);
    QCOMPARE(expected.standing.spins, std::int64_t{6});
    const QString text = o->played->text();
    QVERIFY2(text.startsWith(QStringLiteral("Your play so far: 6 spins, $ 2.6 bet, %1 won, net %2.")
                                 .arg(QString::fromStdString(netMoneyText(expected.standing.wonCoins)),
                                      QString::fromStdString(netMoneyText(expected.standing.netCoins())))),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("comes in %1 % of sessions like yours")
                               .arg(QString::number(100 * expected.standing.chanceThisGoodOrBetter, 'f', 1))),
             qPrintable(text));
    // What it leaves out is said with it.
    QVERIFY2(text.endsWith(QStringLiteral("Spins only: the gambles on Double UP are not in these figures.")),
             qPrintable(text));
    QCOMPARE(o->played->accessibleName(), text);
    QVERIFY(o->played->focusPolicy() & Qt::TabFocus);
    o->close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    // A player with no spins yet.
    OutlookWindow* none = OutlookWindow::open(main, OutlookAsk{25, 2, 3, 50'000, 1, journalPath, 4}, art);
    QTRY_VERIFY_WITH_TIMEOUT(none->ready(), 110000);
    QCOMPARE(none->played->text(), QStringLiteral("Your play so far: no spins in the journal yet."));
    none->close();
}

QTEST_MAIN(TestOutlookWindow)
#include "test_outlookwindow.moc"
