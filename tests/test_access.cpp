// The pieces the game's accessibility stands on, without a bus: an
// announcement changes nothing a player sees or tabs to, and reads to
// accessibility as a notification named by its text; the main window's
// frame offers no maximize. (On the real bus: a11y/ and wayland/.)

#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/announcer.h"
#include "ui/mainwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace morvessa;
using morvessa::test::control;

namespace {

struct Loaded {
    test::FakePlatform platform;
    MachineState state;
    Artwork art;
    MainWindow window{platform, state, art};
    Loaded()
    {
        if (!window.Form_Load())
            qFatal("load failed");
    }
};

} // namespace

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void announcementIsUnseenAndNamed();
    void mainWindowOffersNoMaximize();
};

void TestAccess::announcementIsUnseenAndNamed()
{
    Loaded game;
    MainWindow& window = game.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();
    QWidget* focused = QApplication::focusWidget();

    Announcer announcer(&window);
    announcer.announce(QStringLiteral("You won $ 1.25"));
    QCOMPARE(window.grab().toImage(), before);
    QCOMPARE(QApplication::focusWidget(), focused);

    auto* note = window.findChild<QWidget*>(QStringLiteral("announcement"));
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QCOMPARE(note->focusPolicy(), Qt::NoFocus);
    QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(note);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Notification);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("You won $ 1.25"));

    // Tab goes round the window's own controls, never to the announcement.
    window.activateWindow();
    control<QPushButton>(window, QStringLiteral("play"), 1)->setFocus();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(QApplication::focusWidget() != note);
    }
}

void TestAccess::mainWindowOffersNoMaximize()
{
    Loaded game;
    const MainWindow& window = game.window;
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Offscreen is not Wayland: the size is fixed.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.minimumSize().width(), 811);
}

QTEST_MAIN(TestAccess)
#include "test_access.moc"
