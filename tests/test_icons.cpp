// The game's icon: every window shows the same one, and the icons installed
// for the desktop's menu (drawn at build time) are that same picture, at each
// size and as the scalable SVG.

#include "ui/windows/optionswindow.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "support/topwindows.h"
#include "ui/windows/aboutwindow.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/paytablewindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <cstdlib>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

const QString kThemeDir = QStringLiteral(MORVESSA_ICON_THEME_DIR);

struct Game : test::Game {
    Game() { load(); }
};

QWidget* openTopLevel(const char* className)
{
    return test::topLevel<QWidget>([className](const QWidget* w) { return w->inherits(className) && w->isVisible(); });
}

QImage iconImage(const QIcon& icon, int side)
{
    return icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage pngIcon(int side)
{
    return QImage(kThemeDir + QStringLiteral("/%1x%1/apps/morvessa.png").arg(side))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Mean difference per channel, 0..255, of two images of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void secondaryWindowsShowTheMainWindowsIcon_data();
    void secondaryWindowsShowTheMainWindowsIcon();
    void themePngs_data();
    void themePngs();
    void scalableIconDrawsThePngsPicture();
};

void TestIcons::secondaryWindowsShowTheMainWindowsIcon_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("window");
    QTest::newRow("options") << "mnuplayer"
                             << "morvessa::OptionsWindow";
    QTest::newRow("pay table") << "mnuptble"
                               << "morvessa::PayTableWindow";
    QTest::newRow("about") << "mnuabout"
                           << "morvessa::AboutWindow";
}

void TestIcons::secondaryWindowsShowTheMainWindowsIcon()
{
    QFETCH(QString, menu);
    QFETCH(QString, window);
    Game g;
    QAction* action = menu == QLatin1String("mnuplayer") ? control<QAction>(g.window, "mnuplayer")
        : menu == QLatin1String("mnuptble")              ? control<QAction>(g.window, "mnuptble")
                                                         : control<QAction>(g.window, "mnuabout");
    action->trigger();
    QWidget* w = openTopLevel(window.toLatin1().constData());
    QVERIFY(w);
    QVERIFY(!g.window.windowIcon().isNull());
    for (int side : {16, 32, 48}) {
        const QImage main = iconImage(g.window.windowIcon(), side);
        QCOMPARE(main.size(), QSize(side, side));
        QCOMPARE(iconImage(w->windowIcon(), side), main);
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestIcons::themePngs_data()
{
    QTest::addColumn<int>("side");
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", side) << side;
}

// Each installed PNG is the window icon's picture at that size: transparent
// around the mask, and pixel for pixel what the windows show where they
// have the size.
void TestIcons::themePngs()
{
    QFETCH(int, side);
    const QImage png = pngIcon(side);
    QVERIFY2(!png.isNull(), qPrintable(kThemeDir));
    QCOMPARE(png.size(), QSize(side, side));
    QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(png.pixel(side / 2, side / 2)), 255);

    Artwork art;
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    art.paintIcon(p, side);
    p.end();
    QCOMPARE(png, drawn);
    if (side == 16 || side == 32 || side == 48)
        QCOMPARE(png, iconImage(art.icon(), side));
}

// The SVG is written by Qt's SVG generator from the same painting; read back
// it must still be the same picture, not just a valid file.
void TestIcons::scalableIconDrawsThePngsPicture()
{
    QSvgRenderer svg(kThemeDir + QStringLiteral("/scalable/apps/morvessa.svg"));
    QVERIFY(svg.isValid());
    for (int side : {48, 256}) {
        QImage rendered(side, side, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter p(&rendered);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        svg.render(&p, QRectF(0, 0, side, side));
        p.end();
        const double diff = meanDifference(rendered, pngIcon(side));
        QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("%1 px: mean difference %2").arg(side).arg(diff)));
    }
}

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
