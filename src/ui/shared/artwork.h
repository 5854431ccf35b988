#pragma once

#include "engine/symbols.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace morvessa {

// Every picture of the game, rendered once from the SVG sources under assets/
// (or painted in code where a picture is only text) at its layout size times
// the device pixel ratio, and cached by its name, size and ratio: a window
// that moves to a screen of another scale sets that screen's ratio and gets
// its pictures drawn for it, while those of the first screen stay cached. A picture whose source is missing comes
// back as a plain placeholder of the right size, with a logged warning.
class Artwork {
public:
    enum class Face {
        Play1,
        Play5,
        Play10,
        Play15,
        Play25, // line buttons, 90 x 40
        Bet1,
        Bet2,
        Bet3,
        Bet5,
        Bet10,
        Bet20, // bet buttons, 90 x 40
        AutoplayOn,
        AutoplayOff,
        Coins,    // 90 x 40
        DoubleUp, // 90 x 80
        Note,     // the $100 note, 90 x 40
        Red,
        TakeWin,
        Black, // gamble: 64 x 26, 100 x 26, 64 x 26
        WinBanner,
        LoseBanner, // 150 x 30
    };

    explicit Artwork(qreal devicePixelRatio = 1.0);

    QPixmap background();        // 820 x 595 cabinet
    QPixmap symbol(Symbol s);    // 125 x 125
    QPixmap strip(int reel);     // 125 x 3625: reel 1..5, 29 cells from the strip table
    QPixmap scatterFrame(int k); // ImageList1: 1..11, 125 x 125
    QPixmap wildFrame(int k);    // ImageList2: 1..12, 125 x 125
    QPixmap lineMarker(int k);   // linepics: 1..25 lit, 26..50 unlit, 45 x 25
    QPixmap card(int k);         // imagelistcards: 1..4 aces, 5 back (100 x 153); 6..9 suit tiles (50 x 50)
    QPixmap face(Face f);
    QPixmap gamblePanel(); // 255 x 355
    QPixmap payTable();    // 500 x 380
    QIcon icon();          // 16, 32 and 48 px

    // The game's icon, the Wild's golden mask with lit eyes, painted to fill
    // a square of `side` units from the painter's origin. The window icon and
    // the icons installed for the desktop's menu are both drawn by this.
    void paintIcon(QPainter& p, qreal side);

    // The colour of payline 1..25: its lit marker and the line drawn across
    // the reels share it, so the player can match one to the other.
    static QColor lineColour(int line);
    static QSize faceSize(Face f);

    // The ratio the pictures asked for from now on are drawn at (a ratio of
    // 0 or below counts as 1).
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const { return m_dpr; }

private:
    // `name` and `size` name the picture; the current ratio completes its key.
    QPixmap cached(const QString& name, QSize size, const std::function<void(QPainter&, QSize)>& paint);
    QSvgRenderer* svg(const QString& name);
    void paintSymbol(QPainter& p, Symbol s);
    void paintScatter(QPainter& p, qreal scale);
    void paintWild(QPainter& p, int frame);
    void paintCard(QPainter& p, int k);

    qreal m_dpr = 1.0;
    QHash<QString, QPixmap> m_cache;
    QHash<QString, std::shared_ptr<QSvgRenderer>> m_svgs;
};

} // namespace morvessa
