#pragma once

#include <functional>

#include "engine/indexed.h"

#include <QLabel>
#include <QPixmap>

#include <cstdint>
#include <string>

namespace morvessa {

class Artwork;

// The five reel windows, the strips that turn inside them, and the fifteen
// highlight boxes over their cells (numbered in the snake of the cells).
class ReelView {
public:
    ReelView(QWidget* cabinet, Artwork& art);

    // A strip's top edge in twips from its window's top, to the nearest pixel.
    void placeStrip(int reel, std::int32_t topTwips);
    // The windows painted now, from inside the spin's blocking loop.
    void repaintNow();
    void setShown(bool shown);

    void hideBoxes();
    // Every box hidden and given the scatter's resting frame, ready for the
    // next win.
    void resetBoxesForSpin();
    // A box shown on top of its reel, or hidden.
    void showBox(int box, bool shown);
    // A box given a frame of an animation; shown too if asked, where it stands.
    void setBoxPicture(int box, const QPixmap& picture, bool show = false);

    // The symbols in view in words, row by row: the reel area's text for a
    // screen reader, and what F4 speaks.
    void describe(const std::string& symbolsInView);
    QString description() const;
    // What F4 says before the reels: where the player stands.
    void setStanding(std::function<QString()> standing) { m_standing = std::move(standing); }

private:
    Artwork& m_art;
    std::function<QString()> m_standing;
    Indexed<QWidget*, 1, 5> Picture; // Picture1..Picture5, the reel viewports
    Indexed<QLabel*, 1, 5> reel;     // reel1..reel5, the strips inside them
    Indexed<QLabel*, 1, 15> flasher;
    QLabel* reelarea = nullptr; // draws nothing; beneath the reel windows
};

} // namespace morvessa
