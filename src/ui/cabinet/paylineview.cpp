#include "ui/cabinet/paylineview.h"

#include "engine/reels.h"
#include "presentation/paylines.h"
#include "ui/shared/artwork.h"
#include "ui/shared/designlook.h"
#include "ui/shared/imagecontrol.h"

#include <array>

namespace morvessa {

namespace {

// Line markers beside the reels, top to bottom: left column, right column.
constexpr std::array<int, 13> kLeftMarkers{4, 6, 2, 12, 8, 10, 1, 11, 9, 13, 3, 7, 5};
constexpr std::array<int, 13> kRightMarkers{25, 14, 18, 15, 22, 21, 26, 20, 23, 17, 16, 19, 24};

} // namespace

PaylineView::PaylineView(QWidget* cabinet, Artwork& art)
    : QObject(cabinet)
    , m_art(art)
{
    setObjectName(QStringLiteral("paylines"));
    // Starting points only, in twips through px(); drawPayline moves each segment before it is
    // ever shown.
    constexpr std::array<std::array<int, 4>, 6> seg{{{840, 6720, 840, 6840},
                                                     {1080, 6840, 1440, 6840},
                                                     {1800, 6840, 2040, 6840},
                                                     {2400, 6840, 2640, 6840},
                                                     {2880, 6840, 3240, 6840},
                                                     {3480, 6840, 3840, 6840}}};
    for (int i = 1; i <= 6; ++i) {
        auto* line = new LineSegment(cabinet);
        const auto& p = seg[i - 1];
        line->setPoints(QPoint(px(p[0]), px(p[1])), QPoint(px(p[2]), px(p[3])));
        line->setObjectName(QStringLiteral("Lineflash%1").arg(i));
        line->hide();
        // Stored by number 1..6, the same numbering drawPayline and drawOnly use for a payline's
        // segments.
        Lineflash(i) = line;
    }
}

void PaylineView::buildMarkers(QWidget* cabinet)
{
    // Each row places a left and a right marker 32 pixels below the last. Row 0 puts marker 4 at
    // (9,48) and marker 25 at (743,48).
    for (int row = 0; row < 13; ++row) {
        for (int side = 0; side < 2; ++side) {
            const int n = side == 0 ? kLeftMarkers[row] : kRightMarkers[row];
            // The hover reports the marker number, not the line, so 26 reaches drawOnly as 26.
            auto* marker = new HoverImage(cabinet, [this, n] { emit markerHovered(n); });
            marker->setObjectName(QStringLiteral("lin%1").arg(n));
            marker->setGeometry(side == 0 ? 9 : 743, 48 + 32 * row, 52, 27);
            lin(n) = marker;
        }
    }
}

void PaylineView::paintMarker(int marker, int picture)
{
    lin(marker)->setPixmap(m_art.lineMarker(picture));
    // Pictures past kLineCount are the grey copies, and subtracting kLineCount recovers the line
    // for the spoken name.
    const bool played = picture <= kLineCount;
    const int line = played ? picture : picture - kLineCount;
    lin(marker)->setAccessibleName(played ? QStringLiteral("Line %1, played").arg(line)
                                          : QStringLiteral("Line %1, not played").arg(line));
}

void PaylineView::setMarkers(int linesPlayed)
{
    // All markers are lit first, then the unplayed ones are repainted grey. With linesPlayed 5,
    // markers 6 to kLineCount turn grey, and none do when every line is played.
    for (int line = 1; line <= kLineCount; ++line)
        paintMarker(line, line);
    for (int line = linesPlayed + 1; line <= kLineCount; ++line)
        paintMarker(line, line + kLineCount);
    paintMarker(26, 1);
}

void PaylineView::resetForSpin()
{
    // Only markers 1..kLineCount are shown here; marker 26 is repainted but its visibility stays
    // as showMarker or showAllMarkers left it.
    for (int line = 1; line <= kLineCount; ++line)
        lin[line]->show();
    paintMarker(26, 1);
    hideSegments();
}

void PaylineView::drawPayline(int line)
{
    const PaylineDrawing& d = paylineDrawing(line);
    const auto pixels = [](std::int16_t x, std::int16_t y) { return QPoint(px(x), px(y)); };
    // Segments are all placed before any is coloured or shown.
    for (int k = 1; k <= d.segmentCount; ++k) {
        const auto& seg = d.segments[static_cast<std::size_t>(k - 1)];
        Lineflash[k]->setPoints(pixels(seg[0], seg[1]), pixels(seg[2], seg[3]));
    }
    for (int k = 1; k <= d.segmentCount; ++k) {
        Lineflash[k]->setColor(QColor(d.r, d.g, d.b));
        Lineflash[k]->show();
    }
}

void PaylineView::drawOnly(int marker)
{
    if (marker < 1 || marker > 26)
        return;
    const int line = marker == 26 ? 1 : marker;
    drawPayline(line);
    // Unlike drawPayline, the segments this line does not use are hidden, so no part of a
    // previously hovered line remains.
    for (int k = paylineDrawing(line).segmentCount + 1; k <= 6; ++k)
        Lineflash[k]->hide();
}

void PaylineView::hideSegments()
{
    for (auto* segment : Lineflash)
        segment->hide();
}

void PaylineView::showMarker(int line, bool shown)
{
    lin[line]->setVisible(shown);
    if (line == 1)
        lin[26]->setVisible(shown);
}

void PaylineView::show(const CabinetLook& look)
{
    for (int marker = 1; marker <= kLineCount; ++marker)
        lin(marker)->setEnabled(look[CabinetLook::Markers].enabled);
    lin(WindowMode::kLine1Marker)->setEnabled(look[CabinetLook::Line1Marker].enabled);
}

void PaylineView::showAllMarkers()
{
    for (auto* marker : lin)
        marker->show();
}

} // namespace morvessa
