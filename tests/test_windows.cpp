// The pay-table and about windows on the main window: how each opens, that
// every way of closing gives the main window back, and the makers' link.

#include "support/fakeplatform.h"
#include "ui/aboutwindow.h"
#include "ui/mainwindow.h"
#include "ui/optionswindow.h"
#include "ui/paytablewindow.h"

#include <QApplication>
#include <QTest>

#include <array>

using namespace morvessa;
using test::FakePlatform;

namespace {

struct Game {
    FakePlatform platform;
    MachineState state;
    Artwork art;
    MainWindow window{platform, state, art};

    Game()
    {
        platform.settings().write("player1", "soundonoff", "-1");
        if (!window.Form_Load())
            qFatal("load failed");
        window.show();
        platform.sounds.clear();
        platform.busyCursor.clear();
    }
};

template <class W>
W* openWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

enum class Closing { Button, CloseBox, Escape, Enter };

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void payTableOpens();
    void payTableCloses_data();
    void payTableCloses();
    void payTableReadsAsText();
    void everyMenuHasItsKey();
    void aboutOpens();
    void aboutCloses_data();
    void aboutCloses();
    void link_data();
    void link();
    void mainWindowKeepsItsLook_data();
    void mainWindowKeepsItsLook();
};

void TestWindows::mainWindowKeepsItsLook_data()
{
    QTest::addColumn<int>("menu");
    QTest::newRow("options") << 0;
    QTest::newRow("pay table") << 1;
    QTest::newRow("about") << 2;
}

void TestWindows::mainWindowKeepsItsLook()
{
    // A secondary window disables the main window; its menus, buttons and
    // pictures must not grey out under it.
    QFETCH(int, menu);
    Game g;
    QAction* item = std::array{g.window.mnuplayer, g.window.mnuptble, g.window.mnuabout}[menu];
    g.window.play(1)->clearFocus();
    const QImage before = g.window.grab().toImage();
    item->trigger();
    QVERIFY(!g.window.isEnabled());
    const QImage under = g.window.grab().toImage();
    QCOMPARE(under.size(), before.size());
    int differ = 0;
    QRect where;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != under.pixel(x, y)) {
                ++differ;
                where |= QRect(x, y, 1, 1);
            }
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels changed in (%2, %3) %4 x %5")
                                         .arg(differ)
                                         .arg(where.x())
                                         .arg(where.y())
                                         .arg(where.width())
                                         .arg(where.height())));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &g.window && w->isVisible())
            w->close();
    settle();
    QVERIFY(g.window.isEnabled());
}

void TestWindows::payTableOpens()
{
    Game g;
    g.window.pannomoney->show();
    g.window.mnuptble->trigger();
    auto* pays = openWindow<PayTableWindow>();
    QVERIFY(pays);
    QCOMPARE(g.platform.sounds, std::vector<int>{117});
    QVERIFY(g.window.pannomoney->isHidden());
    QVERIFY(!g.window.isEnabled());
    QVERIFY(pays->isEnabled());
    QCOMPARE(pays->windowTitle(), QStringLiteral("MORVESSA  PAYTABLE"));
    QCOMPARE(pays->size(), QSize(500, 378));
    // The picture is drawn at its own size, not scaled to the window.
    QCOMPARE(pays->picture->pixmap().deviceIndependentSize().toSize(), QSize(500, 380));
    QCOMPARE(pays->picture->geometry(), QRect(0, 0, 500, 380));
    QCOMPARE(pays->btnunloadpays->geometry(), QRect(439, 6, 55, 39));
    QCOMPARE(pays->btnunloadpays->text(), QStringLiteral("OK"));
}

void TestWindows::payTableCloses_data()
{
    QTest::addColumn<Closing>("how");
    QTest::newRow("OK") << Closing::Button;
    QTest::newRow("close box") << Closing::CloseBox;
    QTest::newRow("Escape") << Closing::Escape;
    QTest::newRow("Enter") << Closing::Enter;
}

void TestWindows::payTableCloses()
{
    QFETCH(Closing, how);
    Game g;
    g.window.mnuptble->trigger();
    QPointer<PayTableWindow> pays = openWindow<PayTableWindow>();
    switch (how) {
    case Closing::Button: QTest::mouseClick(pays->btnunloadpays, Qt::LeftButton); break;
    case Closing::CloseBox: pays->close(); break;
    // Keys go where the focus is, and reach the window from there.
    case Closing::Escape: QTest::keyClick(pays->picture, Qt::Key_Escape); break;
    case Closing::Enter: QTest::keyClick(pays->btnunloadpays, Qt::Key_Return); break;
    }
    QVERIFY(g.window.isEnabled());
    settle();
    QVERIFY(!pays);
}

void TestWindows::payTableReadsAsText()
{
    Game g;
    g.window.mnuptble->trigger();
    auto* pays = openWindow<PayTableWindow>();
    QVERIFY(pays);
    QCOMPARE(pays->picture->accessibleName(), QStringLiteral("Pay table"));
    const QStringList lines = pays->picture->accessibleDescription().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);   // heading, nine symbols, scatter, wild
    QCOMPARE(lines.at(1), QStringLiteral("Temple: 3 pay 100, 4 pay 500, 5 pay 2500."));
    QCOMPARE(lines.at(3), QStringLiteral("Discus Thrower: 3 pay 70, 4 pay 300, 5 pay 1000."));
    QCOMPARE(lines.at(8), QStringLiteral("Jack: 3 pay 5, 4 pay 10, 5 pay 50."));
    QCOMPARE(lines.at(10),
             QStringLiteral("Scatter, anywhere: 2 pay 2 times, 3 pay 5 times, 4 pay 10 times, 5 pay 20 times the total bet."));
    QVERIFY(lines.at(11).startsWith(QStringLiteral("Wild: substitutes for all symbols except scatters")));
    // Tab reaches the text before the button.
    QCOMPARE(pays->picture->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(pays->picture->nextInFocusChain(), pays->btnunloadpays);
}

void TestWindows::everyMenuHasItsKey()
{
    Game g;
    QSet<QChar> keys;
    for (QAction* item : {g.window.mnuabout, g.window.mnuptble, g.window.Mnupaylines, g.window.mnuplayer,
                          g.window.mnuexit}) {
        const QString text = item->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        keys.insert(text.at(at + 1).toLower());
        // The caption reads as before, only the key marked.
        QCOMPARE(QString(text).remove(QLatin1Char('&')).size(), text.size() - 1);
    }
    QCOMPARE(keys.size(), 5);
}

void TestWindows::aboutOpens()
{
    Game g;
    g.window.mnuabout->trigger();
    auto* about = openWindow<AboutWindow>();
    QVERIFY(about);
    QCOMPARE(g.platform.sounds, std::vector<int>{117});
    QVERIFY(!g.window.isEnabled());
    QVERIFY(about->isEnabled());
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Morvessa"));
    QVERIFY(about->lblTitle->isVisible());
    QVERIFY(about->lblTitle->text().contains(QStringLiteral("5.0")));
    QCOMPARE(about->Label2->text(), QStringLiteral("See More Slots At :-"));
    QCOMPARE(about->cmdWebSite->text(), about::kMakersName);
    // Every control of the upper part is in view.
    for (QWidget* w : {static_cast<QWidget*>(about->picIcon), static_cast<QWidget*>(about->lblTitle),
                       static_cast<QWidget*>(about->cmdOK), static_cast<QWidget*>(about->Label2),
                       static_cast<QWidget*>(about->cmdWebSite)})
        QVERIFY2(about->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

void TestWindows::aboutCloses_data()
{
    QTest::addColumn<Closing>("how");
    QTest::newRow("OK") << Closing::Button;
    QTest::newRow("close box") << Closing::CloseBox;
    QTest::newRow("Escape") << Closing::Escape;
    QTest::newRow("Enter") << Closing::Enter;
}

void TestWindows::aboutCloses()
{
    QFETCH(Closing, how);
    Game g;
    g.window.mnuabout->trigger();
    QPointer<AboutWindow> about = openWindow<AboutWindow>();
    QVERIFY(about);
    switch (how) {
    case Closing::Button: QTest::mouseClick(about->cmdOK, Qt::LeftButton); break;
    case Closing::CloseBox: about->close(); break;
    case Closing::Escape: QTest::keyClick(about, Qt::Key_Escape); break;
    case Closing::Enter: QTest::keyClick(about, Qt::Key_Return); break;
    }
    QVERIFY(g.window.isEnabled());
    QVERIFY(!about || !about->isVisible());
    settle();
    QVERIFY(!about);
    QVERIFY(g.platform.openedUrls.empty());
}

void TestWindows::link_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("cannot be opened") << false;
}

void TestWindows::link()
{
    QFETCH(bool, opens);
    Game g;
    g.platform.openUrlResult = opens;
    g.window.mnuabout->trigger();
    auto* about = openWindow<AboutWindow>();
    QTest::mouseClick(about->cmdWebSite, Qt::LeftButton);
    QCOMPARE(g.platform.openedUrls, std::vector<QUrl>{QUrl(about::kMakersWebAddress)});
    QCOMPARE(g.platform.busyCursor, (std::vector<bool>{true, false}));
    QVERIFY(g.platform.messages.empty());
    QVERIFY(about->isVisible());   // the link leaves the window open
}

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
