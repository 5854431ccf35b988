// Writes every picture of the game to PNG, and one contact sheet of them all,
// so the set can be looked at (and shown in the README) without running the
// machine.
//
//   morvessa-artsheet OUTPUT_DIR [DEVICE_PIXEL_RATIO]

#include "engine/reels.h"
#include "engine/symbols.h"
#include "ui/shared/artwork.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace morvessa;

namespace {

// One picture to write: name is its file name without ".png" and also its label on the contact
// sheet.
struct Entry {
    QString name;
    QPixmap pixmap;
};

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the tool runs without a display; a platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit status 2 for a command line it cannot use, 1 when a file cannot be written.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: morvessa-artsheet OUTPUT_DIR [DEVICE_PIXEL_RATIO]\n");
        return 2;
    }
    const QString outDir = args.at(1);
    bool ok = true;
    const qreal dpr = args.size() > 2 ? args.at(2).toDouble(&ok) : 1.0;
    // Zero or a negative ratio would give empty or negative pixmap sizes, so it is refused like
    // text that is not a number.
    if (!ok || dpr <= 0) {
        std::fprintf(stderr, "bad device pixel ratio\n");
        return 2;
    }
    // mkpath creates any missing parent folders, and succeeds when the folder already exists.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    // Every picture is made at the requested ratio, so for example at 2 a 500x380 picture holds
    // 1000x760 device pixels.
    Artwork art(dpr);
    std::vector<Entry> all;
    auto add = [&](const QString& name, const QPixmap& pm) { all.push_back({name, pm}); };

    add(QStringLiteral("background"), art.background());
    // symbolName gives a string_view, which need not end in a null, so its length is passed
    // explicitly.
    for (int s = 0; s < kSymbolCount; ++s)
        add(QStringLiteral("symbol_%1")
                .arg(QString::fromLatin1(symbolName(static_cast<Symbol>(s)).data(),
                                         qsizetype(symbolName(static_cast<Symbol>(s)).size()))),
            art.symbol(static_cast<Symbol>(s)));
    // Frame numbers are padded to two digits, scatter_01 to scatter_11, so the files sort in frame
    // order.
    for (int k = 1; k <= 11; ++k)
        add(QStringLiteral("scatter_%1").arg(k, 2, 10, QLatin1Char('0')), art.scatterFrame(k));
    for (int k = 1; k <= 12; ++k)
        add(QStringLiteral("wild_%1").arg(k, 2, 10, QLatin1Char('0')), art.wildFrame(k));
    for (int k = 1; k <= 50; ++k)
        add(QStringLiteral("line_%1").arg(k, 2, 10, QLatin1Char('0')), art.lineMarker(k));
    for (int k = 1; k <= 9; ++k)
        add(QStringLiteral("card_%1").arg(k), art.card(k));
    const std::vector<std::pair<Artwork::Face, const char*>> faces{{Artwork::Face::Play1, "play1"},
                                                                   {Artwork::Face::Play5, "play5"},
                                                                   {Artwork::Face::Play10, "play10"},
                                                                   {Artwork::Face::Play15, "play15"},
                                                                   {Artwork::Face::Play25, "play25"},
                                                                   {Artwork::Face::Bet1, "bet1"},
                                                                   {Artwork::Face::Bet2, "bet2"},
                                                                   {Artwork::Face::Bet3, "bet3"},
                                                                   {Artwork::Face::Bet5, "bet5"},
                                                                   {Artwork::Face::Bet10, "bet10"},
                                                                   {Artwork::Face::Bet20, "bet20"},
                                                                   {Artwork::Face::AutoplayOn, "autoplay_on"},
                                                                   {Artwork::Face::AutoplayOff, "autoplay_off"},
                                                                   {Artwork::Face::Coins, "coins"},
                                                                   {Artwork::Face::DoubleUp, "double_up"},
                                                                   {Artwork::Face::Note, "note"},
                                                                   {Artwork::Face::Red, "red"},
                                                                   {Artwork::Face::TakeWin, "take_win"},
                                                                   {Artwork::Face::Black, "black"},
                                                                   {Artwork::Face::WinBanner, "banner_win"},
                                                                   {Artwork::Face::LoseBanner, "banner_lose"}};
    for (const auto& [f, name] : faces)
        add(QStringLiteral("face_%1").arg(QLatin1String(name)), art.face(f));
    add(QStringLiteral("gamble_panel"), art.gamblePanel());
    add(QStringLiteral("paytable"), art.payTable());
    for (int r = 1; r <= kReelCount; ++r)
        add(QStringLiteral("strip_%1").arg(r), art.strip(r));
    const QIcon icon = art.icon();
    // The icon is pictured at three logical sizes, each at the chosen ratio.
    for (int side : {48, 32, 16})
        add(QStringLiteral("icon_%1").arg(side), icon.pixmap(QSize(side, side), dpr));

    // Every picture is tried even after one fails; each failure is named, and any failure makes
    // the exit status 1.
    int failures = 0;
    for (const Entry& e : all) {
        if (!e.pixmap.save(QDir(outDir).filePath(e.name + QStringLiteral(".png")))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(e.name));
            ++failures;
        }
    }

    // Contact sheet: the top of each strip stands in a column on the right,
    // everything else flows left to right in rows, labelled with its name.
    const int stripShown = 8 * kCellPixels;
    const int sheetW = 1720;
    const int margin = 12, labelH = 13;
    QFont labelFont(QStringLiteral("DejaVu Sans"));
    labelFont.setPixelSize(10);
    struct Placed {
        const Entry* e;
        QPointF at;
    };
    std::vector<Placed> placed;
    qreal x = margin, y = margin, rowH = 0;
    // Room kept at the right for the strip columns, 125 plus 8 pixels for each reel.
    const qreal stripsW = kReelCount * (125 + 8);
    // The right edge of the area where the other pictures flow in rows.
    const qreal flowRight = sheetW - stripsW - margin * 2;
    for (const Entry& e : all) {
        if (e.name.startsWith(QStringLiteral("strip_")))
            continue;
        const QSizeF s = e.pixmap.deviceIndependentSize();
        // A picture that would pass the right edge starts a new row, unless it already starts one,
        // so a picture wider than the whole area still gets a row of its own instead of wrapping
        // again and again.
        if (x + s.width() > flowRight && x > margin) {
            x = margin;
            // The next row starts below the tallest picture of this row, its labels and a margin.
            y += rowH + labelH + margin;
            rowH = 0;
        }
        // The stored point is where the picture goes; its label stands in the labelH strip above
        // it.
        placed.push_back({&e, QPointF(x, y + labelH)});
        // A narrow picture still advances at least 40 pixels, so that short labels side by side do
        // not run into each other.
        x += std::max(s.width(), 40.0) + margin;
        rowH = std::max(rowH, s.height());
    }
    // The bottom of the last row of the flowing pictures.
    const qreal flowBottom = y + rowH + labelH + margin;
    // Strips start one margin to the right of the flow area, all at the same height, one column
    // per reel.
    qreal sx = flowRight + margin;
    for (const Entry& e : all) {
        if (!e.name.startsWith(QStringLiteral("strip_")))
            continue;
        placed.push_back({&e, QPointF(sx, margin + labelH)});
        sx += 125 + 8;
    }
    // The sheet is as tall as the taller of the flowing rows and the strip column.
    const qreal sheetH = std::max(flowBottom, qreal(margin + labelH + stripShown + margin));

    // The pixmap is made in device pixels and then told its ratio, so painting below uses logical
    // coordinates.
    QPixmap sheet(QSize(sheetW, int(sheetH)) * dpr);
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(QColor(0x30302c));
    {
        QPainter p(&sheet);
        p.setFont(labelFont);
        for (const Placed& pl : placed) {
            p.setPen(QColor(0xd8d0c0));
            // Each label is drawn 3 pixels above its picture, within the label strip.
            p.drawText(pl.at + QPointF(0, -3), pl.e->name);
            // A strip is cropped: its source rectangle is in device pixels, kCellPixels by
            // stripShown times the ratio, drawn into a logical rectangle of kCellPixels by
            // stripShown.
            if (pl.e->name.startsWith(QStringLiteral("strip_")))
                p.drawPixmap(QRectF(pl.at, QSizeF(kCellPixels, stripShown)), pl.e->pixmap,
                             QRectF(0, 0, kCellPixels * dpr, stripShown * dpr));
            else
                p.drawPixmap(pl.at, pl.e->pixmap);
        }
    }
    if (!sheet.save(QDir(outDir).filePath(QStringLiteral("contact_sheet.png")))) {
        std::fprintf(stderr, "cannot write the contact sheet\n");
        ++failures;
    }
    QTextStream(stdout) << "wrote " << all.size() << " pictures and a contact sheet to " << outDir << '\n';
    // Exit 0 only when every picture and the sheet were written.
    return failures == 0 ? 0 : 1;
}
