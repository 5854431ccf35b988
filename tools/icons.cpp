// Draws the game's icon for the desktop's icon theme, from the same artwork
// and the same painting as the windows' icon: a PNG at each usual size and
// a scalable SVG, laid out as the hicolor theme wants them.
//
//   morvessa-icons OUTPUT_DIR NAME
//
// writes OUTPUT_DIR/hicolor/SIZExSIZE/apps/NAME.png and
// OUTPUT_DIR/hicolor/scalable/apps/NAME.svg.

#include "ui/shared/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <array>
#include <cstdio>

using namespace morvessa;

namespace {

constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The SVG's own size; a viewer scales it to whatever it needs.
constexpr int kScalableSide = 256;

bool writePng(Artwork& art, const QDir& theme, const QString& name, int side)
{
    const QString dir = QStringLiteral("%1x%1/apps").arg(side);
    if (!theme.mkpath(dir))
        return false;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    art.paintIcon(p, side);
    p.end();
    return image.save(theme.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png")), "PNG");
}

bool writeSvg(Artwork& art, const QDir& theme, const QString& name)
{
    const QString dir = QStringLiteral("scalable/apps");
    if (!theme.mkpath(dir))
        return false;
    QSvgGenerator svg;
    svg.setFileName(theme.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".svg")));
    svg.setSize(QSize(kScalableSide, kScalableSide));
    svg.setViewBox(QRect(0, 0, kScalableSide, kScalableSide));
    svg.setTitle(QStringLiteral("Morvessa"));
    svg.setDescription(QStringLiteral("The golden mask of the Wild"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    art.paintIcon(p, kScalableSide);
    return p.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: morvessa-icons OUTPUT_DIR NAME\n");
        return 2;
    }
    const QDir theme(QDir(args.at(1)).filePath(QStringLiteral("hicolor")));
    const QString name = args.at(2);
    if (!QDir().mkpath(theme.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(theme.path()));
        return 1;
    }

    Artwork art;
    int failures = 0;
    for (int side : kSizes) {
        if (!writePng(art, theme, name, side)) {
            std::fprintf(stderr, "cannot write the %d px icon\n", side);
            ++failures;
        }
    }
    if (!writeSvg(art, theme, name)) {
        std::fprintf(stderr, "cannot write the scalable icon\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
