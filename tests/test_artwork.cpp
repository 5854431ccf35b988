/*
 * Tests the Artwork picture source: every picture is checked for its size at device pixel ratios 1
 * and 2 and for not being a flat placeholder. Reel strips are compared cell by cell against the
 * symbol pictures that the strip table names. The cache must hand back the same pixmap for a
 * repeated request, and it keeps separate entries for each ratio. The helpers pick a picture by
 * Kind and count colours or differing pixels, which the animation tests use to compare frames.
 * init runs before every test and turns any warning into a failure, so a missing source also fails
 * tests that only check sizes.
 */
#include "engine/reels.h"
#include "engine/symbols.h"
#include "ui/shared/artwork.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace morvessa;

namespace {

enum class Kind { Background, Symbol, Strip, Scatter, Wild, Marker, Card, Face, Gamble, PayTable };

// Maps a Kind and index to the matching Artwork accessor: k is cast to Symbol or Face where
// needed, and it is ignored for the background, gamble panel and pay table.
QPixmap pick(Artwork& art, Kind kind, int k)
{
    switch (kind) {
    case Kind::Background: return art.background();
    case Kind::Symbol: return art.symbol(static_cast<Symbol>(k));
    case Kind::Strip: return art.strip(k);
    case Kind::Scatter: return art.scatterFrame(k);
    case Kind::Wild: return art.wildFrame(k);
    case Kind::Marker: return art.lineMarker(k);
    case Kind::Card: return art.card(k);
    case Kind::Face: return art.face(static_cast<Artwork::Face>(k));
    case Kind::Gamble: return art.gamblePanel();
    case Kind::PayTable: return art.payTable();
    }
    // Reached only for a value outside the enum; the null pixmap then fails the size comparison.
    return {};
}

// Counts unique ARGB values over every pixel after converting to ARGB32, so pictures stored in
// different formats are counted alike; a two-colour placeholder yields 2.
int distinctColours(const QImage& img)
{
    QSet<QRgb> seen;
    const QImage im = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < im.height(); y += 1)
        for (int x = 0; x < im.width(); x += 1)
            seen.insert(im.pixel(x, y));
    return int(seen.size());
}

// Pixels of `a` that differ from `b` (same size).
int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// Needed so Kind can serve as a data column read back with QFETCH.
Q_DECLARE_METATYPE(Kind)

class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    // A pattern matching any character makes every warning during a test a failure.
    void init()
    {
        // a missing source or element is a fault in the set, not just noise
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    }

    void everyPicture_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("k");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        // Every row is added once per ratio and named with the ratio appended by %g, giving names
        // such as "strip 3@2".
        for (qreal dpr : {1.0, 2.0}) {
            auto row = [&](const QString& name, Kind kind, int k, QSize size) {
                QTest::addRow("%s@%g", qPrintable(name), dpr) << kind << k << size << dpr;
            };
            row(QStringLiteral("background"), Kind::Background, 0, {820, 595});
            for (int s = 0; s < kSymbolCount; ++s)
                row(QString::fromLatin1(symbolName(static_cast<Symbol>(s)).data()), Kind::Symbol, s, {125, 125});
            for (int r = 1; r <= kReelCount; ++r)
                row(QStringLiteral("strip %1").arg(r), Kind::Strip, r, {125, 3625});
            for (int k = 1; k <= 11; ++k)
                row(QStringLiteral("scatter %1").arg(k), Kind::Scatter, k, {125, 125});
            for (int k = 1; k <= 12; ++k)
                row(QStringLiteral("wild %1").arg(k), Kind::Wild, k, {125, 125});
            for (int k = 1; k <= 50; ++k)
                row(QStringLiteral("marker %1").arg(k), Kind::Marker, k, {45, 25});
            for (int k = 1; k <= 9; ++k)
                row(QStringLiteral("card %1").arg(k), Kind::Card, k, k <= 5 ? QSize(100, 153) : QSize(50, 50));
            // The expected size comes from Artwork::faceSize itself, so these rows check that each
            // face pixmap matches its own size table.
            for (int f = int(Artwork::Face::Play1); f <= int(Artwork::Face::LoseBanner); ++f)
                row(QStringLiteral("face %1").arg(f), Kind::Face, f, Artwork::faceSize(static_cast<Artwork::Face>(f)));
            row(QStringLiteral("gamble panel"), Kind::Gamble, 0, {255, 355});
            row(QStringLiteral("pay table"), Kind::PayTable, 0, {500, 380});
        }
    }

    // Right size at both pixel ratios, and a real picture rather than the
    // two-colour placeholder.
    void everyPicture()
    {
        QFETCH(Kind, kind);
        QFETCH(int, k);
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        Artwork art(dpr);
        const QPixmap pm = pick(art, kind, k);
        // The logical size must equal the expected size, while the physical size is that size
        // times the ratio: a strip at ratio 2 is 125 by 3625 logical and 250 by 7250 physical.
        QCOMPARE(pm.deviceIndependentSize().toSize(), size);
        QCOMPARE(pm.devicePixelRatio(), dpr);
        QCOMPARE(pm.size(), size * dpr);
        // frame 11 of the scatter is the bare gold ground, still shaded
        QVERIFY2(distinctColours(pm.toImage()) >= 12, "looks blank or like the placeholder");
    }

    void stripFollowsStripTable_data()
    {
        QTest::addColumn<int>("reel");
        QTest::addColumn<qreal>("dpr");
        for (int r = 1; r <= kReelCount; ++r) {
            QTest::addRow("reel %d@1", r) << r << 1.0;
            QTest::addRow("reel %d@2", r) << r << 2.0;
        }
    }

    void stripFollowsStripTable()
    {
        QFETCH(int, reel);
        QFETCH(qreal, dpr);
        Artwork art(dpr);
        const QImage strip = art.strip(reel).toImage();
        // Height of one strip cell in device pixels; cells are numbered from 1, so cell 1 starts
        // at row 0.
        const int cellPx = qRound(kCellPixels * dpr);
        for (int cell = 1; cell <= kStripCells; ++cell) {
            // The symbol is converted to the strip's format so that the two images are compared
            // alike.
            const QImage want = art.symbol(stripCell(reel, cell)).toImage().convertToFormat(strip.format());
            const QImage got = strip.copy(0, (cell - 1) * cellPx, cellPx, cellPx);
            QVERIFY2(got == want,
                     qPrintable(QStringLiteral("cell %1 is not %2")
                                    .arg(cell)
                                    .arg(QString::fromLatin1(symbolName(stripCell(reel, cell)).data()))));
        }
    }

    void cacheReturnsSamePixmap()
    {
        Artwork art(2.0);
        // Equal cache keys mean the same pixmap data came back rather than a fresh drawing.
        QCOMPARE(art.symbol(Symbol::Temple).cacheKey(), art.symbol(Symbol::Temple).cacheKey());
        QCOMPARE(art.strip(3).cacheKey(), art.strip(3).cacheKey());
        QCOMPARE(art.face(Artwork::Face::Note).cacheKey(), art.face(Artwork::Face::Note).cacheKey());
        QVERIFY(art.symbol(Symbol::Temple).cacheKey() != art.symbol(Symbol::Horseman).cacheKey());
    }

    // A window moved to a screen of another scale asks for its ratio: the
    // pictures come drawn for it, and those of the first ratio stay cached.
    void cacheKeyedByRatio_data()
    {
        QTest::addColumn<qreal>("first");
        QTest::addColumn<qreal>("second");
        QTest::newRow("1 then 2") << 1.0 << 2.0;
        QTest::newRow("2 then 1") << 2.0 << 1.0;
        QTest::newRow("2 then 3") << 2.0 << 3.0;
    }

    void cacheKeyedByRatio()
    {
        QFETCH(qreal, first);
        QFETCH(qreal, second);
        Artwork art(first);
        // Both are kept so that their cache keys can be compared after switching back to the first
        // ratio.
        const QPixmap before = art.strip(2);
        const QPixmap symbolBefore = art.symbol(Symbol::Temple);
        art.setDevicePixelRatio(second);
        QCOMPARE(art.devicePixelRatio(), second);
        const QPixmap after = art.strip(2);
        QCOMPARE(after.devicePixelRatio(), second);
        QCOMPARE(after.deviceIndependentSize(), before.deviceIndependentSize());
        // For "1 then 2", a 125 by 3625 logical strip must now be 250 by 7250 device pixels.
        QCOMPARE(after.size(), (before.deviceIndependentSize() * second).toSize());
        // The strip's symbols drawn at the new ratio too, not scaled from the old.
        const int cellPx = qRound(kCellPixels * second);
        const QImage want = art.symbol(stripCell(2, 1)).toImage().convertToFormat(after.toImage().format());
        // The first cell must match the symbol drawn at the new ratio exactly, which an upscaled
        // copy of the old strip would not.
        QCOMPARE(after.toImage().copy(0, 0, cellPx, cellPx), want);
        QCOMPARE(art.symbol(Symbol::Temple).devicePixelRatio(), second);
        art.setDevicePixelRatio(first);
        // Returning to the first ratio must give back the very pixmaps from before, so entries for
        // each ratio survive the switch.
        QCOMPARE(art.strip(2).cacheKey(), before.cacheKey());
        QCOMPARE(art.symbol(Symbol::Temple).cacheKey(), symbolBefore.cacheKey());
    }

    // The eleven symbols must be told apart on the reels.
    void symbolsAllDiffer()
    {
        Artwork art;
        for (int a = 0; a < kSymbolCount; ++a)
            for (int b = a + 1; b < kSymbolCount; ++b) {
                const QImage ia = art.symbol(static_cast<Symbol>(a)).toImage();
                const QImage ib = art.symbol(static_cast<Symbol>(b)).toImage();
                // The threshold is 125 * 125 / 5 = 3125 pixels, a fifth of the cell.
                QVERIFY2(differingPixels(ia, ib) > 125 * 125 / 5, qPrintable(QStringLiteral("%1 vs %2").arg(a).arg(b)));
            }
    }

    // The bust shrinks frame by frame into the bare ground of frame 11, and
    // the animation starts from the picture the reel shows.
    void scatterShrinks()
    {
        Artwork art;
        const QImage ground = art.scatterFrame(11).toImage();
        QCOMPARE(art.scatterFrame(1).toImage(), art.symbol(Symbol::Scatter).toImage());
        // This starts one above the cell's 15625 pixels, so frame 1 passes the shrink check
        // whatever it covers.
        int previous = 125 * 125 + 1;
        for (int k = 1; k <= 10; ++k) {
            // The count of pixels that differ from the bare ground measures how much of the bust
            // remains.
            const int covered = differingPixels(art.scatterFrame(k).toImage(), ground);
            QVERIFY2(covered > 0, qPrintable(QStringLiteral("frame %1 is empty").arg(k)));
            QVERIFY2(covered < previous, qPrintable(QStringLiteral("frame %1 did not shrink").arg(k)));
            previous = covered;
        }
    }

    // Eyes shut, then open, then the glint grows in every one of 9..12.
    void wildFramesChange()
    {
        Artwork art;
        QVERIFY(art.wildFrame(1).toImage() != art.wildFrame(2).toImage());
        // Frames 3 to 8 are not compared here.
        for (int k = 9; k <= 12; ++k)
            QVERIFY2(art.wildFrame(k).toImage() != art.wildFrame(k - 1).toImage(), qPrintable(QString::number(k)));
    }

    void lineColoursDistinct()
    {
        QSet<QRgb> colours;
        for (int line = 1; line <= kLineCount; ++line)
            colours.insert(Artwork::lineColour(line).rgb());
        QCOMPARE(colours.size(), kLineCount);
    }

    void iconHasThreeSizes()
    {
        Artwork art;
        const QList<QSize> sizes = art.icon().availableSizes();
        // The icon may offer other sizes as well; only these three are required.
        for (int side : {16, 32, 48})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestArtwork)
#include "test_artwork.moc"
