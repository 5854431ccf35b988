/*
 * Paints the game's pictures, including the background, symbols, reel strips, scatter and wild
 * animation frames, line markers, cards, button faces, gamble panel, pay table and window icon,
 * from SVG resources and QPainter drawing. svg() loads a renderer per name once and remembers
 * failures as null. cached() paints a pixmap once per name, logical size and device pixel ratio,
 * then hands out the stored copy. A missing source or element is drawn as a grey crossed
 * placeholder instead of stopping the game. withShadow draws art into a layer, blurs its alpha
 * into a soft shadow and lays the art over that shadow.
 */
#include "ui/shared/artwork.h"

#include "engine/paytable.h"
#include "engine/reels.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Warnings about missing or unreadable sources go to this category, so they can be switched on or
// off by its name through Qt's logging rules.
Q_LOGGING_CATEGORY(lcArt, "morvessa.art")

namespace morvessa {

namespace {

// One palette for the whole set; the SVG sources use the same values.
namespace ink {
// The colours are written as 0xRRGGBB with no alpha byte; QColor(QRgb) ignores alpha, so each of
// them comes out opaque.
constexpr QRgb goldLight = 0xfff3b0;
constexpr QRgb gold = 0xf0b429;
constexpr QRgb goldDark = 0x8a5a0c;
constexpr QRgb navy = 0x0b1f6b;
constexpr QRgb red = 0xc8101e;
constexpr QRgb shadow = 0x3c1800;
} // namespace ink

// One colour per payline, looked up by line - 1 in lineColour.
constexpr std::array<QRgb, kLineCount> kLineColours{
    0xff2b2b, 0x2f7bff, 0x22d84a, 0xffd21e, 0xff2fd0, 0x19dce6, 0xff8a1c, 0x9b5cff, 0xa6ff1a,
    0xff5c8d, 0x1affa6, 0xffb347, 0x5cc8ff, 0xe0ff5c, 0xd65cff, 0xff6a3d, 0x3dffe0, 0xffe08a,
    0x8aa8ff, 0xb8ff8a, 0xff8ae0, 0xf0f0f0, 0xc9a4ff, 0xff9c9c, 0x4dc8a0};

// Indexed by index(s), so the order must follow the Symbol numbering; the scatter and wild names
// are never used by paintSymbol, which draws those two itself.
constexpr std::array<const char*, kSymbolCount> kSymbolFiles{"temple", "horseman", "discus", "owlcoin", "vase", "king",
                                                             "queen",  "jack",     "ten",    "scatter", "wild"};

// Light falls from the top left everywhere, so every raised thing drops its
// shadow down and to the right by the same amount.
constexpr QPointF kShadowOffset{3.0, 4.0};

// The pixel size is rounded and kept at least 1, so a request of 0.3 gives 1 pixel rather than an
// invalid size.
QFont font(const char* family, qreal pixels, bool bold = true, bool italic = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(std::max(1, qRound(pixels)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Text centred in a box, with an outline drawn under the fill so it reads on
// any ground.
void outlinedText(QPainter& p, const QRectF& box, const QString& text, const QFont& f, const QBrush& fill,
                  const QColor& outline, qreal outlineWidth, Qt::Alignment align = Qt::AlignCenter)
{
    // x centres the text's advance width in the box: with a 90-wide box and 40 px of text, x =
    // left + 25.
    const QFontMetricsF fm(f);
    const qreal w = fm.horizontalAdvance(text);
    qreal x = box.left() + (box.width() - w) / 2;
    // Alignment only moves the text sideways; vertically it is always centred.
    if (align & Qt::AlignLeft)
        x = box.left();
    else if (align & Qt::AlignRight)
        x = box.right() - w;
    // The baseline goes halfway down the box plus half of (ascent - descent), which centres the
    // glyphs' ink: with height 26, ascent 18 and descent 4, y = top + 20.
    const qreal y = box.top() + (box.height() + fm.ascent() - fm.descent()) / 2;
    QPainterPath path;
    path.addText(QPointF(x, y), f, text);
    // save/restore hands the caller back its own pen and brush.
    p.save();
    // The stroke is drawn first and the fill is drawn over it, so only the outer half of the
    // stroke shows. A width of 0 skips the outline, and then the outline colour is never used.
    if (outlineWidth > 0) {
        p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

// Box blur of an alpha channel, twice, which is close enough to a Gaussian
// for a soft drop shadow.
void blurAlpha(std::vector<int>& a, int w, int h, int radius)
{
    // A radius below 1 leaves the alpha as it is.
    if (radius < 1)
        return;
    std::vector<int> tmp(a.size());
    // Running the box filter twice makes a triangular kernel, which is softer than a single box.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            // The first window covers x = -radius..radius, with the pixels off the left edge
            // clamped to column 0. With radius 2, column 0 is counted three times, so the border
            // is repeated rather than faded to zero.
            for (int x = -radius; x <= radius; ++x)
                sum += a[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = sum / (2 * radius + 1);
                // A sliding sum adds the pixel entering the window and takes away the one leaving
                // it. Each output is a whole-number average, so a run of 255s stays 255.
                sum += a[y * w + std::min(x + radius + 1, w - 1)] - a[y * w + std::max(x - radius, 0)];
            }
        }
        // The vertical pass reads the horizontally blurred tmp and writes the result back into a.
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = sum / (2 * radius + 1);
                sum += tmp[std::min(y + radius + 1, h - 1) * w + x] - tmp[std::max(y - radius, 0) * w + x];
            }
        }
    }
}

// Paints `art` onto p with a soft shadow under it. The art is first drawn
// alone into an image of the painter's device size so its silhouette can be
// turned into the shadow.
void withShadow(QPainter& p, QSize size, qreal dpr, qreal offsetScale, const std::function<void(QPainter&)>& art)
{
    // The layer is sized in device pixels but carries the ratio, so `art` keeps drawing in logical
    // coordinates.
    QImage layer(size * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        art(lp);
    }
    const int w = layer.width();
    const int h = layer.height();
    std::vector<int> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a scan line of this format is its pixels
        const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x)
            alpha[row + static_cast<std::size_t>(x)] = qAlpha(line[x]);
    }
    // The blur radius is 2 logical pixels converted to device pixels: a ratio of 1.5 gives radius
    // 3.
    blurAlpha(alpha, w, h, qRound(2 * dpr));
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    shade.setDevicePixelRatio(dpr);
    const QColor sc(ink::shadow);
    for (int y = 0; y < h; ++y) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a scan line of this format is its pixels
        QRgb* line = reinterpret_cast<QRgb*>(shade.scanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            // The shadow is at most 115/255 (about 45%) opaque. The colour channels are scaled by
            // the same alpha because the premultiplied format needs each channel to be no larger
            // than alpha: a full-alpha pixel gets red 60 * 115 / 255 = 27.
            const int al = alpha[row + static_cast<std::size_t>(x)] * 115 / 255;
            line[x] = qRgba(sc.red() * al / 255, sc.green() * al / 255, sc.blue() * al / 255, al);
        }
    }
    // The shadow goes down first, offset by (3, 4) logical pixels times offsetScale, and the art
    // is painted over it at the origin.
    p.drawImage(kShadowOffset * offsetScale, shade);
    p.drawImage(QPointF(0, 0), layer);
}

// The gold bevelled plate of the cabinet's buttons, before the words.
void buttonPlate(QPainter& p, QRectF r, const QGradientStops& face, qreal radius = 7)
{
    // The half-pixel inset puts the 1 px pen on pixel centres, so the outline stays sharp and
    // inside r.
    r.adjust(0.5, 0.5, -0.5, -0.5);
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0.0, QColor(ink::goldLight));
    rim.setColorAt(0.45, QColor(ink::gold));
    rim.setColorAt(1.0, QColor(ink::goldDark));
    p.setPen(QPen(QColor(0x4a2c04), 1.0));
    p.setBrush(rim);
    p.drawRoundedRect(r, radius, radius);

    // The face sits 3 px inside the rim, so the rim gradient shows as a 3 px gold border.
    const QRectF inner = r.adjusted(3, 3, -3, -3);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    fill.setStops(face);
    p.setPen(QPen(QColor(90, 48, 0, 160), 0.8));
    p.setBrush(fill);
    p.drawRoundedRect(inner, radius - 2.5, radius - 2.5);

    // bevel: a lit upper edge and a soft gloss over the top half
    QPainterPath gloss;
    // The gloss covers the top half of the face, 2 px in from the sides; its corners are 1 px
    // tighter than the face's, so it stays inside them.
    gloss.addRoundedRect(inner.adjusted(2, 1.5, -2, -inner.height() * 0.5), radius - 3.5, radius - 3.5);
    QLinearGradient g(inner.topLeft(), QPointF(inner.left(), inner.center().y()));
    g.setColorAt(0, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(255, 255, 255, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(gloss);
    p.setPen(QPen(QColor(80, 20, 0, 90), 1.2));
    p.setBrush(Qt::NoBrush);
    // A thin dark line just above the face's bottom edge forms the lower side of the bevel.
    p.drawLine(QPointF(inner.left() + 4, inner.bottom() - 1), QPointF(inner.right() - 3, inner.bottom() - 1));
}

// Turns (position, colour) pairs into gradient stops in the order given.
QGradientStops stops(std::initializer_list<std::pair<qreal, QRgb>> list)
{
    QGradientStops s;
    for (const auto& [at, c] : list)
        s.append({at, QColor(c)});
    return s;
}

const QGradientStops& cabinetFace()
{
    // Static, so the shared orange-to-yellow face is built once and reused by every plate that
    // asks for it.
    static const QGradientStops s = stops({{0.0, 0xd9261a}, {0.32, 0xf46a1c}, {0.62, 0xffb52e}, {1.0, 0xffe45c}});
    return s;
}

void sparkle(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    QPainterPath star;
    // Eight points at 45-degree steps, alternating between radius r and 0.22 r, give a
    // four-pointed star. Using x = sin and y = -cos starts the first point straight up and goes
    // clockwise.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        const qreal rr = (i % 2 == 0) ? r : r * 0.22;
        const QPointF pt = c + QPointF(std::sin(a) * rr, -std::cos(a) * rr);
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    QRadialGradient g(c, r);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.5, colour);
    g.setColorAt(1, colour.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(star);
}

} // namespace

Artwork::Artwork(qreal devicePixelRatio) { setDevicePixelRatio(devicePixelRatio); }

// A ratio that is zero, negative or NaN fails `> 0` and falls back to 1.0, so later pixmap sizes
// are never zero.
void Artwork::setDevicePixelRatio(qreal ratio) { m_dpr = ratio > 0 ? ratio : 1.0; }

QColor Artwork::lineColour(int line)
{
    // An out-of-range line number gives white instead of reading outside the table.
    if (line < 1 || line > kLineCount)
        return QColor(Qt::white);
    return QColor(kLineColours[static_cast<std::size_t>(line - 1)]);
}

// The sizes are logical pixels. The default covers any face not named here, Note included, at 90 x
// 40.
QSize Artwork::faceSize(Face f)
{
    switch (f) {
    case Face::DoubleUp: return {90, 80};
    case Face::Red:
    case Face::Black: return {64, 26};
    case Face::TakeWin: return {100, 26};
    case Face::WinBanner:
    case Face::LoseBanner: return {150, 30};
    default: return {90, 40};
    }
}

QSvgRenderer* Artwork::svg(const QString& name)
{
    // A renderer is loaded once per name. A failed load is stored as null, so its warning is
    // logged once and every later call returns null at once.
    auto it = m_svgs.find(name);
    if (it != m_svgs.end())
        return it->get();
    // ":/art/" is a Qt resource path, so the SVGs are read from the compiled-in resources.
    const QString path = QStringLiteral(":/art/%1.svg").arg(name);
    std::shared_ptr<QSvgRenderer> r;
    if (QFile::exists(path)) {
        r = std::make_shared<QSvgRenderer>(path);
        if (!r->isValid()) {
            qCWarning(lcArt) << "cannot read picture source" << path;
            r.reset();
        }
    } else {
        qCWarning(lcArt) << "picture source missing:" << path;
    }
    m_svgs.insert(name, r);
    return r.get();
}

QPixmap Artwork::cached(const QString& name, QSize size, const std::function<void(QPainter&, QSize)>& paint)
{
    // Painting runs at the current ratio throughout, the pictures a picture
    // is composed of (a strip's symbols) included.
    const QString key = QStringLiteral("%1@%2x%3*%4").arg(name).arg(size.width()).arg(size.height()).arg(m_dpr);
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    // The pixmap is allocated in device pixels and starts transparent, so anything a painter
    // leaves untouched stays see-through.
    QPixmap pm(size * m_dpr);
    pm.setDevicePixelRatio(m_dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        paint(p, size);
    }
    m_cache.insert(key, pm);
    return pm;
}

namespace {

// What a picture without its source looks like: flat grey with a cross, so
// the gap shows on screen without taking the game down.
void placeholder(QPainter& p, QSize size)
{
    p.fillRect(QRect(QPoint(0, 0), size), QColor(0x808080));
    p.setPen(QPen(QColor(0x404040), 1));
    p.drawLine(0, 0, size.width(), size.height());
    p.drawLine(size.width(), 0, 0, size.height());
}

// Renders a whole SVG, or one element of it, into `bounds`.
bool drawSvg(QPainter& p, QSvgRenderer* r, const QRectF& bounds, const QString& element = {})
{
    // A null renderer reports false, so the caller can draw a placeholder instead.
    if (!r)
        return false;
    if (element.isEmpty()) {
        r->render(&p, bounds);
        return true;
    }
    // A missing element is not remembered, so it is warned about on each call.
    if (!r->elementExists(element)) {
        qCWarning(lcArt) << "picture element missing:" << element;
        return false;
    }
    r->render(&p, element, bounds);
    return true;
}

// Where an element sits in the 125 px cell, in cell coordinates.
QRectF elementRect(QSvgRenderer* r, const QString& id)
{
    // An empty rect is the signal callers test with isEmpty() for a missing renderer or element.
    if (!r || !r->elementExists(id))
        return {};
    // The element's box goes through its own transform and then from viewBox units into cell
    // pixels. With a viewBox twice kCellPixels wide, sx is 0.5, so an element at x 100 and 50 wide
    // lands at x 50 and 25 wide.
    const QRectF b = r->transformForElement(id).mapRect(r->boundsOnElement(id));
    const QRectF vb = r->viewBoxF();
    const qreal sx = kCellPixels / vb.width();
    const qreal sy = kCellPixels / vb.height();
    return QRectF((b.x() - vb.x()) * sx, (b.y() - vb.y()) * sy, b.width() * sx, b.height() * sy);
}

} // namespace

QPixmap Artwork::background()
{
    // Only the background SVG is drawn here, stretched to 820 x 595, with the placeholder used
    // when that SVG is missing.
    return cached(QStringLiteral("background"), {820, 595}, [this](QPainter& p, QSize size) {
        if (!drawSvg(p, svg(QStringLiteral("background")), QRectF(QPointF(0, 0), size)))
            placeholder(p, size);
    });
}

void Artwork::paintSymbol(QPainter& p, Symbol s)
{
    const QRectF cell(0, 0, kCellPixels, kCellPixels);
    // The gold ground goes under every symbol. Without it the cell is a placeholder and the symbol
    // itself is skipped.
    if (!drawSvg(p, svg(QStringLiteral("ground")), cell)) {
        placeholder(p, cell.size().toSize());
        return;
    }
    if (s == Symbol::Scatter) {
        // A still scatter is the bust at full size, and a still wild is animation frame 2, with
        // its eyes open.
        paintScatter(p, 1.0);
        return;
    }
    if (s == Symbol::Wild) {
        paintWild(p, 2);
        return;
    }
    QSvgRenderer* r = svg(QString::fromLatin1(kSymbolFiles[static_cast<std::size_t>(index(s))]));
    if (!r) {
        placeholder(p, cell.size().toSize());
        return;
    }
    // Ordinary symbols get the full shadow offset, drawn from the whole SVG fitted to the cell.
    withShadow(p, cell.size().toSize(), m_dpr, 1.0, [&](QPainter& lp) { r->render(&lp, cell); });
}

// The bust shrinks about the middle of its own base line, as if sinking away
// into the gold.
void Artwork::paintScatter(QPainter& p, qreal scale)
{
    QSvgRenderer* r = svg(QStringLiteral("scatter"));
    const QRectF bust = elementRect(r, QStringLiteral("bust"));
    if (bust.isEmpty()) {
        placeholder(p, {kCellPixels, kCellPixels});
        return;
    }
    const QPointF c(kCellPixels / 2.0, kCellPixels / 2.0);
    // The bust's top-left moves toward the cell centre in proportion to scale, and its size
    // shrinks by the same factor. At scale 0.5, a corner 40 px left of centre and 30 px above it
    // ends up 20 px left and 15 px above.
    const QRectF target(c + (bust.topLeft() - c) * scale, bust.size() * scale);
    // The shadow offset shrinks with the bust but never below a quarter of full, so even a tiny
    // bust keeps a visible shadow.
    withShadow(p, {kCellPixels, kCellPixels}, m_dpr, std::max(scale, 0.25),
               [&](QPainter& lp) { r->render(&lp, QStringLiteral("bust"), target); });
}

// Frame 1 has the eyes shut, 2..8 open and glowing with a slow pulse, 9..12
// grow a star-shaped glint in each eye until it fills the socket.
void Artwork::paintWild(QPainter& p, int frame)
{
    QSvgRenderer* r = svg(QStringLiteral("wild"));
    // Without the mask element the whole frame is a placeholder, even when the other elements are
    // there.
    if (!r || !r->elementExists(QStringLiteral("mask"))) {
        placeholder(p, {kCellPixels, kCellPixels});
        return;
    }
    // Each element is drawn at its own place in the cell. save/restore stops painter state changed
    // by the renderer from reaching the next element.
    auto place = [&](QPainter& lp, const QString& id) {
        lp.save();
        drawSvg(lp, r, elementRect(r, id), id);
        lp.restore();
    };
    withShadow(p, {kCellPixels, kCellPixels}, m_dpr, 1.0, [&](QPainter& lp) {
        place(lp, QStringLiteral("mask"));
        if (frame <= 1) {
            place(lp, QStringLiteral("lids"));
            return;
        }
        // Frames 2..8 become steps 0..6, and frame 9 and later are treated as step 6. The glow
        // opacity runs 0.45 at frame 2, 1.0 at frame 5 (cos of pi is -1) and 0.45 again at frame
        // 8.
        const int step = std::clamp(frame, 2, 8) - 2;                    // 0..6
        const qreal pulse = 0.5 - 0.5 * std::cos(step * 2 * M_PI / 6.0); // 0 -> 1 -> 0
        lp.setOpacity(frame >= 9 ? 1.0 : 0.45 + 0.55 * pulse);
        place(lp, QStringLiteral("glow"));
        lp.setOpacity(1.0);
        place(lp, QStringLiteral("eyes_lit"));
        if (frame >= 9) {
            // The star grows to 0.25, 0.5, 0.75 and 1 of 1.25 times the socket's longer side over
            // frames 9..12. For a 16 x 12 socket, frame 10 draws a star 10 px square centred on
            // the socket.
            const qreal grow = (frame - 8) / 4.0; // 0.25 .. 1
            for (const char* eye : {"eye_left", "eye_right"}) {
                const QRectF socket = elementRect(r, QString::fromLatin1(eye));
                const qreal side = std::max(socket.width(), socket.height()) * 1.25 * grow;
                const QRectF star(socket.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
                drawSvg(lp, r, star, QStringLiteral("glint"));
            }
        }
    });
}

QPixmap Artwork::symbol(Symbol s)
{
    // Cached per symbol index; the size passed in is ignored because a symbol always fills one
    // cell.
    return cached(QStringLiteral("symbol/%1").arg(index(s)), {kCellPixels, kCellPixels},
                  [this, s](QPainter& p, QSize) { paintSymbol(p, s); });
}

QPixmap Artwork::strip(int reel)
{
    // The reel number is clamped to 1..kReelCount before it becomes part of the key, so an
    // out-of-range reel gets the nearest real strip.
    reel = std::clamp(reel, 1, kReelCount);
    return cached(QStringLiteral("strip/%1").arg(reel), {kCellPixels, kCellPixels * kStripCells},
                  [this, reel](QPainter& p, QSize) {
                      // Source mode copies each symbol's pixels, alpha included, instead of
                      // blending them. Cell n of the strip is drawn at y = (n - 1) * kCellPixels,
                      // and each symbol comes from its own cache entry.
                      p.setCompositionMode(QPainter::CompositionMode_Source);
                      for (int cell = 1; cell <= kStripCells; ++cell)
                          p.drawPixmap(QPointF(0, (cell - 1) * kCellPixels), symbol(stripCell(reel, cell)));
                  });
}

QPixmap Artwork::scatterFrame(int k)
{
    // Frames 1..10 shrink the bust in equal steps of 0.95/9 (frame 2 is about 0.894). Frame 11,
    // and anything clamped up to it, shows the ground alone.
    k = std::clamp(k, 1, 11);
    return cached(QStringLiteral("scatter/%1").arg(k), {kCellPixels, kCellPixels}, [this, k](QPainter& p, QSize size) {
        if (!drawSvg(p, svg(QStringLiteral("ground")), QRectF(QPointF(0, 0), size))) {
            placeholder(p, size);
            return;
        }
        if (k <= 10)
            paintScatter(p, 1.0 - (k - 1) * (0.95 / 9.0)); // frame 10 is a speck, 5% of the bust
    });
}

QPixmap Artwork::wildFrame(int k)
{
    // Any frame number is clamped to 1..12, the range paintWild draws.
    k = std::clamp(k, 1, 12);
    return cached(QStringLiteral("wild/%1").arg(k), {kCellPixels, kCellPixels}, [this, k](QPainter& p, QSize size) {
        if (!drawSvg(p, svg(QStringLiteral("ground")), QRectF(QPointF(0, 0), size))) {
            placeholder(p, size);
            return;
        }
        paintWild(p, k);
    });
}

QPixmap Artwork::lineMarker(int k)
{
    k = std::clamp(k, 1, 2 * kLineCount);
    return cached(QStringLiteral("marker/%1").arg(k), {45, 25}, [k](QPainter& p, QSize size) {
        const bool lit = k <= kLineCount;
        const int number = lit ? k : k - kLineCount;
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor base = lit ? lineColour(number) : QColor(0x8c8c8c);

        // dark bezel, then the lamp lens
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1a1208));
        p.drawRoundedRect(r, 6, 6);
        const QRectF lens = r.adjusted(2, 2, -2, -2);
        // The highlight sits toward the top left of the lens, the same side the light comes from
        // everywhere else.
        QRadialGradient g(lens.left() + lens.width() * 0.3, lens.top() + lens.height() * 0.25, lens.width() * 0.8);
        if (lit) {
            g.setColorAt(0, base.lighter(170));
            g.setColorAt(0.45, base);
            g.setColorAt(1, base.darker(170));
        } else {
            g.setColorAt(0, QColor(0xb4b4b4));
            g.setColorAt(0.5, QColor(0x8a8a8a));
            g.setColorAt(1, QColor(0x5a5a5a));
        }
        p.setBrush(g);
        p.drawRoundedRect(lens, 4.5, 4.5);
        QLinearGradient gloss(lens.topLeft(), QPointF(lens.left(), lens.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, lit ? 170 : 90));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(gloss);
        p.drawRoundedRect(lens.adjusted(2, 1, -2, -lens.height() / 2), 3, 3);

        const QString text = QString::number(number);
        if (lit) {
            // A pale lens (lightness above 0.62) gets dark digits with a white outline, and any
            // other lens gets white digits with a dark outline, so the number stands out against
            // the lamp.
            const bool pale = base.lightnessF() > 0.62;
            outlinedText(p, lens.translated(0, 0.5), text, font("DejaVu Sans", 15),
                         pale ? QColor(0x10101a) : QColor(Qt::white),
                         pale ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200), 2.2);
        } else {
            outlinedText(p, lens.translated(0, 0.5), text, font("DejaVu Sans", 15), QColor(0x2a2a2a),
                         QColor(255, 255, 255, 60), 1.2);
        }
    });
}

void Artwork::paintCard(QPainter& p, int k)
{
    QSvgRenderer* suits = svg(QStringLiteral("suits"));
    static const std::array<const char*, 4> kSuitIds{"heart", "club", "diamond", "spade"};
    // Card 5 is the back, drawn from its own SVG; cards 1..4 are aces and 6..9 are suit tiles,
    // both in the suit order of kSuitIds.
    if (k == 5) {
        if (!drawSvg(p, svg(QStringLiteral("cardback")), QRectF(0, 0, 100, 153)))
            placeholder(p, {100, 153});
        return;
    }
    if (!suits) {
        // Without the suit art, the placeholder takes the size of the card kind that was asked
        // for.
        placeholder(p, k <= 4 ? QSize(100, 153) : QSize(50, 50));
        return;
    }
    if (k >= 6) {
        // suit tile: gold frame, white face, one suit
        const QString id = QString::fromLatin1(kSuitIds[static_cast<std::size_t>(k - 6)]);
        const QRectF r(0.5, 0.5, 49, 49);
        QLinearGradient rim(r.topLeft(), r.bottomRight());
        rim.setColorAt(0, QColor(ink::goldLight));
        rim.setColorAt(0.5, QColor(ink::gold));
        rim.setColorAt(1, QColor(ink::goldDark));
        p.setPen(QPen(QColor(0x4a2c04), 1));
        p.setBrush(rim);
        p.drawRoundedRect(r, 6, 6);
        const QRectF face = r.adjusted(4, 4, -4, -4);
        QLinearGradient fg(face.topLeft(), face.bottomRight());
        fg.setColorAt(0, Qt::white);
        fg.setColorAt(1, QColor(0xe4ded2));
        p.setPen(QPen(QColor(0x8a5a0c), 0.8));
        p.setBrush(fg);
        p.drawRoundedRect(face, 3.5, 3.5);
        withShadow(p, {50, 50}, m_dpr, 0.5, [&](QPainter& lp) { drawSvg(lp, suits, face.adjusted(6, 6, -6, -6), id); });
        return;
    }
    // ace
    const QString id = QString::fromLatin1(kSuitIds[static_cast<std::size_t>(k - 1)]);
    // Hearts and diamonds, entries 0 and 2, are printed in red.
    const bool red = (k == 1 || k == 3);
    const QColor ink = red ? QColor(0xc8101e) : QColor(0x141414);
    const QRectF r(0.5, 0.5, 99, 152);
    p.setPen(QPen(QColor(0x5a5040), 1));
    QLinearGradient fg(r.topLeft(), r.bottomRight());
    fg.setColorAt(0, Qt::white);
    fg.setColorAt(1, QColor(0xebe5d8));
    p.setBrush(fg);
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(QColor(ink::gold), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 5, 5);

    const QFont af = font("Times New Roman", 22);
    // The second pass turns the card 180 degrees about its far corner, so the same corner index
    // lands upside down in the bottom right: the letter's box at (7, 6) maps to (93, 147).
    for (int corner = 0; corner < 2; ++corner) {
        p.save();
        if (corner == 1) {
            p.translate(100, 153);
            p.rotate(180);
        }
        // An outline width of 0 draws the letter filled only, and the invalid colour passed in is
        // never used.
        outlinedText(p, QRectF(7, 6, 18, 22), QStringLiteral("A"), af, ink, QColor(), 0);
        drawSvg(p, suits, QRectF(9, 29, 14, 14), id);
        p.restore();
    }
    // The spade is drawn larger than the other suits, centred on the card's middle at (50, 76.5).
    const qreal big = (k == 4) ? 58 : 50;
    const QRectF centre(50 - big / 2, 76.5 - big / 2, big, big);
    withShadow(p, {100, 153}, m_dpr, 0.8, [&](QPainter& lp) { drawSvg(lp, suits, centre, id); });
    if (k == 4) {
        // the ace of spades carries a small gold flourish under its spade
        p.setPen(QPen(QColor(ink::gold), 1.5));
        // QPainter arc angles are in sixteenths of a degree: this is a 140-degree arc starting at
        // 200 degrees, the lower part of a flat ellipse.
        p.drawArc(QRectF(30, 104, 40, 10), 200 * 16, 140 * 16);
    }
}

QPixmap Artwork::card(int k)
{
    // Cards 1..5 are full cards of 100 x 153, and 6..9 are 50 x 50 tiles.
    k = std::clamp(k, 1, 9);
    const QSize size = k <= 5 ? QSize(100, 153) : QSize(50, 50);
    return cached(QStringLiteral("card/%1").arg(k), size, [this, k](QPainter& p, QSize) { paintCard(p, k); });
}

QPixmap Artwork::face(Face f)
{
    // Faces are cached by their enum value and drawn at the size given by faceSize.
    return cached(QStringLiteral("face/%1").arg(static_cast<int>(f)), faceSize(f), [this, f](QPainter& p, QSize size) {
        const QRectF r(QPointF(0, 0), size);
        const QColor navy(ink::navy);
        const QColor halo(255, 248, 210, 220);
        // Play and Bet faces share the orange plate; they differ only in font style and text
        // colour.
        auto playWords = [&](const QString& text) {
            buttonPlate(p, r, cabinetFace());
            outlinedText(p, r.translated(0, 1), text, font("Times New Roman", 19), navy, halo, 2.6);
        };
        auto betWords = [&](const QString& text) {
            buttonPlate(p, r, cabinetFace());
            outlinedText(p, r.translated(0, 1), text, font("Times New Roman", 20, true, true), QColor(ink::red), halo,
                         3.0);
        };
        switch (f) {
        case Face::Play1: return playWords(QStringLiteral("Play 1"));
        case Face::Play5: return playWords(QStringLiteral("Play 5"));
        case Face::Play10: return playWords(QStringLiteral("Play 10"));
        case Face::Play15: return playWords(QStringLiteral("Play 15"));
        case Face::Play25: return playWords(QStringLiteral("Play 25"));
        case Face::Coins: return playWords(QStringLiteral("COINS"));
        case Face::Bet1: return betWords(QStringLiteral("Bet 1"));
        case Face::Bet2: return betWords(QStringLiteral("Bet 2"));
        case Face::Bet3: return betWords(QStringLiteral("Bet 3"));
        case Face::Bet5: return betWords(QStringLiteral("Bet 5"));
        case Face::Bet10: return betWords(QStringLiteral("Bet 10"));
        case Face::Bet20: return betWords(QStringLiteral("Bet 20"));
        case Face::AutoplayOn:
        case Face::AutoplayOff: {
            const bool on = f == Face::AutoplayOn;
            // The On plate uses brighter reds than the Off plate, so the state shows without
            // reading the word.
            buttonPlate(p, r,
                        on ? stops({{0, 0x8a0a10}, {0.5, 0xc8201a}, {1, 0xf05a1c}})
                           : stops({{0, 0x5a1010}, {0.5, 0x8a2a1a}, {1, 0xa8501c}}));
            const QFont top = font("Times New Roman", 15);
            // The two text rows are laid out for the 90 x 40 default face.
            outlinedText(p, QRectF(0, 3, 90, 18), QStringLiteral("Autoplay"), top, QColor(0xffe03a), QColor(0x3a0000),
                         2.4);
            outlinedText(p, QRectF(0, 18, 90, 19), on ? QStringLiteral("On") : QStringLiteral("Off"),
                         font("Times New Roman", 17), on ? QColor(0xffe03a) : QColor(0xff9a8a), QColor(0x3a0000), 2.4);
            return;
        }
        case Face::DoubleUp: {
            // The Double Up plate has rounder corners (10) to suit its larger 90 x 80 size.
            buttonPlate(p, r, cabinetFace(), 10);
            sparkle(p, QPointF(15, 16), 7, QColor(ink::goldLight));
            sparkle(p, QPointF(77, 64), 6, QColor(ink::goldLight));
            outlinedText(p, QRectF(0, 8, 90, 32), QStringLiteral("Double"), font("Times New Roman", 24), navy, halo, 3);
            outlinedText(p, QRectF(0, 38, 90, 34), QStringLiteral("UP"), font("Times New Roman", 30), QColor(ink::red),
                         halo, 3.2);
            return;
        }
        case Face::Note:
            if (!drawSvg(p, svg(QStringLiteral("note")), r))
                placeholder(p, size);
            return;
        case Face::Red:
            buttonPlate(p, r, stops({{0, 0xff8a80}, {0.5, 0xf03030}, {1, 0xb00c0c}}), 6);
            outlinedText(p, r.translated(0, 0.5), QStringLiteral("RED"), font("Times New Roman", 16), QColor(0x4a0000),
                         QColor(255, 200, 200, 160), 1.6);
            return;
        case Face::TakeWin:
            buttonPlate(p, r, stops({{0, 0xe8f6ff}, {0.5, 0xa6d8ff}, {1, 0x5ea8ec}}), 6);
            outlinedText(p, r.translated(0, 0.5), QStringLiteral("TAKE WIN"), font("Times New Roman", 15), navy,
                         QColor(255, 255, 255, 170), 1.6);
            return;
        case Face::Black:
            buttonPlate(p, r, stops({{0, 0xfff7a0}, {0.5, 0xffdd2e}, {1, 0xe0a800}}), 6);
            outlinedText(p, r.translated(0, 0.5), QStringLiteral("BLACK"), font("Times New Roman", 15),
                         QColor(0x080808), QColor(255, 255, 220, 150), 1.4);
            return;
        case Face::WinBanner:
        case Face::LoseBanner: {
            const bool win = f == Face::WinBanner;
            const QRectF plate = r.adjusted(1, 1, -1, -1);
            QLinearGradient g(plate.topLeft(), plate.bottomLeft());
            g.setColorAt(0, win ? QColor(0x2a3fa8) : QColor(0x4a4a52));
            g.setColorAt(1, win ? QColor(0x0a1450) : QColor(0x1e1e24));
            p.setPen(QPen(win ? QColor(ink::gold) : QColor(0x8a8a90), 2));
            p.setBrush(g);
            p.drawRoundedRect(plate, 8, 8);
            if (win) {
                // The text gradient runs in face coordinates from y 4 to y 26 of the 30-high
                // banner, covering the word from top to bottom.
                QLinearGradient tg(0, 4, 0, 26);
                tg.setColorAt(0, QColor(0xfff6b0));
                tg.setColorAt(0.5, QColor(0xffd21e));
                tg.setColorAt(1, QColor(0xe08a00));
                outlinedText(p, r.translated(0, 0.5), QStringLiteral("WIN"), font("Times New Roman", 25), tg,
                             QColor(0x9a0a0a), 3.2);
                sparkle(p, QPointF(106, 9), 7, QColor(0xfff3b0));
                sparkle(p, QPointF(43, 22), 5, QColor(0xfff3b0));
            } else {
                outlinedText(p, r.translated(0, 0.5), QStringLiteral("LOSE"), font("Times New Roman", 23),
                             QColor(0xd8d8dc), QColor(0x5a0a0a), 2.8);
            }
            return;
        }
        }
    });
}

QPixmap Artwork::gamblePanel()
{
    // The gamble panel is drawn from its SVG at 255 x 355, or as a placeholder if that is missing.
    return cached(QStringLiteral("gamble"), {255, 355}, [this](QPainter& p, QSize size) {
        if (!drawSvg(p, svg(QStringLiteral("gamble")), QRectF(QPointF(0, 0), size)))
            placeholder(p, size);
    });
}

QPixmap Artwork::payTable()
{
    // Drawn at 500 x 380 logical pixels.
    return cached(QStringLiteral("paytable"), {500, 380}, [this](QPainter& p, QSize size) {
        const QRectF all(QPointF(0, 0), size);
        QLinearGradient ground(all.topLeft(), all.bottomRight());
        ground.setColorAt(0, QColor(0xfffbe0));
        ground.setColorAt(1, QColor(0xfbeaa8));
        p.fillRect(all, ground);
        p.setPen(QPen(QColor(0xb87a12), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(1, 1, -1, -1));

        QLinearGradient title(0, 8, 0, 44);
        title.setColorAt(0, QColor(0xfff6b0));
        title.setColorAt(0.45, QColor(0xffd21e));
        title.setColorAt(1, QColor(0xf08a00));
        QFont tf = font("Times New Roman", 36);
        // Letter spacing is an absolute 1.5 px added between the letters of the title.
        tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        // left of the OK button that covers the top right corner
        outlinedText(p, QRectF(8, 5, 426, 42), QStringLiteral("MORVESSA PAYS"), tf, title, QColor(0x9a1a0a), 4);

        const QColor navy(ink::navy);
        const QFont head = font("Times New Roman", 12);
        const QFont pays = font("Times New Roman", 14);
        const QColor frame(0xc8101e);
        auto box = [&](const QRectF& b) {
            p.setPen(QPen(frame, 2));
            p.setBrush(QColor(255, 255, 255, 120));
            p.drawRoundedRect(b, 5, 5);
        };
        // The boxes form four columns 122 px apart starting at x 6, spanning 6 + 4 * 118 + 3 * 4 =
        // 490 px. Symbol 5 falls in row 1, column 1, at (128, 160).
        const qreal boxW = 118, boxH = 104, gap = 4, left = 6, top = 52;
        // i is used both as the Symbol value and as the index into kLinePays, so both must share
        // the same order.
        for (int i = 0; i < kPayingSymbolCount; ++i) {
            const int row = i / 4, col = i % 4;
            const QRectF b(left + col * (boxW + gap), top + row * (boxH + gap), boxW, boxH);
            box(b);
            p.setPen(navy);
            p.setFont(head);
            p.drawText(QRectF(b.left(), b.top() + 2, b.width(), 16), Qt::AlignCenter, QStringLiteral("1 X Credit"));
            p.setPen(QPen(frame, 1));
            p.drawLine(QPointF(b.left() + 6, b.top() + 19), QPointF(b.right() - 6, b.top() + 19));
            const QRectF pic(b.left() + 5, b.top() + 25, 56, 56);
            // An empty source rect draws the whole symbol, scaled from its cell down into the 56
            // px square.
            p.drawPixmap(pic, symbol(static_cast<Symbol>(i)), QRectF());
            const LinePay pay = kLinePays[static_cast<std::size_t>(i)];
            // The three pay rows for 3, 4 and 5 of a kind sit 20 px apart, to the right of the
            // picture.
            const std::array<std::pair<int, int>, 3> rows{{{3, pay.three}, {4, pay.four}, {5, pay.five}}};
            p.setFont(pays);
            p.setPen(navy);
            for (std::size_t n = 0; n < rows.size(); ++n)
                p.drawText(QRectF(b.left() + 64, b.top() + 26 + static_cast<qreal>(n) * 20, b.width() - 66, 20),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1 = %2").arg(rows[n].first).arg(rows[n].second));
        }

        // scatter and wild sit to the right of the last box
        const qreal rowTop = top + 2 * (boxH + gap);
        // rowTop is the top of the third row, 52 + 2 * 108 = 268, and x0 = 6 + 118 + 10 = 134.
        const qreal x0 = left + boxW + 10;
        p.drawPixmap(QRectF(x0, rowTop + 20, 60, 60), symbol(Symbol::Scatter), QRectF());
        p.setFont(font("Times New Roman", 13));
        p.setPen(navy);
        // Scatter counts 2..5 each take a 21 px row, listing the multiplier from
        // scatterMultiplier.
        for (int n = 2; n <= 5; ++n)
            p.drawText(QRectF(x0 + 64, rowTop + 8 + (n - 2) * 21, 100, 21), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 = %2 X Coins").arg(n).arg(scatterMultiplier(n)));
        // The wild column starts 148 px further along, at x 282.
        const qreal x1 = x0 + 148;
        p.drawPixmap(QRectF(x1, rowTop + 20, 60, 60), symbol(Symbol::Wild), QRectF());
        const std::array<const char*, 4> wildText{"Substitutes for all symbols", "(except Scatters)",
                                                  "From any Position", "On the Reel."};
        // the longest line must fit between the picture and the right edge
        QFont wf = font("Times New Roman", 13);
        // The font shrinks one pixel at a time until the first line fits 500 - 282 - 70 = 148 px,
        // but never below 9 px, even if the line still does not fit.
        while (wf.pixelSize() > 9
               && QFontMetricsF(wf).horizontalAdvance(QString::fromLatin1(wildText[0])) > 500 - x1 - 70)
            wf.setPixelSize(wf.pixelSize() - 1);
        p.setFont(wf);
        for (std::size_t n = 0; n < wildText.size(); ++n)
            p.drawText(QRectF(x1 + 64, rowTop + 8 + static_cast<qreal>(n) * 21, 500 - x1 - 66, 21),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(wildText[n]));
    });
}

void Artwork::paintIcon(QPainter& p, qreal side)
{
    // The icon reuses the wild's mask and lit eyes without the cell's gold ground.
    QSvgRenderer* r = svg(QStringLiteral("wild"));
    const QRectF mask = elementRect(r, QStringLiteral("mask"));
    if (mask.isEmpty()) {
        placeholder(p, QSize(qRound(side), qRound(side)));
        return;
    }
    p.save();
    // fit the mask alone, not the whole cell, into the square
    const qreal extent = std::max(mask.width(), mask.height());
    const qreal s = side / extent;
    p.scale(s, s);
    p.translate(-mask.left() + (extent - mask.width()) / 2, -mask.top() + (extent - mask.height()) / 2);
    drawSvg(p, r, mask, QStringLiteral("mask"));
    // The lit eyes go over the mask, both at their own cell positions under the same transform.
    drawSvg(p, r, elementRect(r, QStringLiteral("eyes_lit")), QStringLiteral("eyes_lit"));
    p.restore();
}

QIcon Artwork::icon()
{
    QIcon icon;
    // A 1x set is always added, plus a set at the current ratio when it is above 1, each at 16, 32
    // and 48 logical pixels.
    QList<qreal> ratios{1.0};
    if (m_dpr > 1.0)
        ratios.append(m_dpr);
    for (qreal dpr : ratios) {
        for (int side : {16, 32, 48}) {
            QPixmap pm(QSize(side, side) * dpr);
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            paintIcon(p, side);
            // The painter ends before addPixmap, so each pixmap is complete when the icon takes
            // it.
            p.end();
            icon.addPixmap(pm);
        }
    }
    return icon;
}

} // namespace morvessa
