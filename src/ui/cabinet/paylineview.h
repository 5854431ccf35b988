#pragma once

#include "engine/cabinetlook.h"
#include "engine/indexed.h"
#include "ui/shared/linesegment.h"

#include <QLabel>
#include <QObject>

namespace morvessa {

class Artwork;

// The 26 line markers beside the reels (26 is line 1's second marker) and
// the six segments that draw one payline between the reel windows.
class PaylineView : public QObject {
    Q_OBJECT
public:
    // Made before the reel windows, so that the segments lie beneath them.
    PaylineView(QWidget* cabinet, Artwork& art);
    // The markers, made after the reel windows.
    void buildMarkers(QWidget* cabinet);

    // Played lines lit, the others grey.
    void setMarkers(int linesPlayed);
    // Which markers hear the pointer, as the mode's look says.
    void show(const CabinetLook& look);
    // A spin's start: every marker back, line 1's second marker lit, no
    // segment drawn.
    void resetForSpin();
    // Draws payline `line` with the segments it uses, in its colour; the
    // segments past its own are left as they are.
    void drawPayline(int line);
    // A marker pointed at in the viewer: its line alone.
    void drawOnly(int marker);
    void hideSegments();
    void showMarker(int line, bool shown);
    // The viewer, and back from it: every marker shown.
    void showAllMarkers();

signals:
    void markerHovered(int marker);

private:
    // Marker `marker` shows picture `picture` of the markers' list (1..25
    // lit, 26..50 grey), and says which it is to a screen reader.
    void paintMarker(int marker, int picture);

    Artwork& m_art;
    Indexed<QLabel*, 1, 26> lin;
    Indexed<LineSegment*, 1, 6> Lineflash;
};

} // namespace morvessa
