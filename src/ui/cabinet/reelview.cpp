#include "ui/cabinet/reelview.h"

#include "engine/reels.h"
#include "engine/spoken.h"
#include "ui/shared/announcer.h"
#include "ui/shared/artwork.h"
#include "ui/shared/imagecontrol.h"

#include <QShortcut>

#include <array>
#include <cmath>

namespace morvessa {

namespace {

constexpr std::array<int, 5> kReelLeft{67, 203, 339, 475, 611};
constexpr int kReelTop = 68;

} // namespace

ReelView::ReelView(QWidget* cabinet, Artwork& art)
    : m_art(art)
{
    // Made first, so the reel windows cover it: it has no text to draw and
    // takes no mouse and no focus, so the cabinet looks and acts the same.
    reelarea = new QLabel(cabinet);
    reelarea->setObjectName(QStringLiteral("reelarea"));
    reelarea->setGeometry(kReelLeft[0], kReelTop, kReelLeft[4] + kCellPixels - kReelLeft[0], 3 * kCellPixels);
    reelarea->setAttribute(Qt::WA_TransparentForMouseEvents);
    reelarea->setFocusPolicy(Qt::NoFocus);
    describe(spoken::reels({0, 0, 0, 0, 0})); // the strips at their top, as drawn at start

    // F4 reads the reels aloud; no money moves and the game's mode stays.
    // Nothing else in the game uses the key, and a shortcut of this window
    // is silent while a secondary window is open.
    auto* readKey = new QShortcut(QKeySequence(Qt::Key_F4), cabinet);
    readKey->setObjectName(QStringLiteral("readreels"));
    readKey->setContext(Qt::WindowShortcut);
    QObject::connect(readKey, &QShortcut::activated, reelarea, [cabinet, this] {
        if (auto* announcer = cabinet->window()->findChild<Announcer*>(QStringLiteral("announcer")))
            announcer->announce(m_standing ? m_standing() + QStringLiteral(". ") + description() : description());
    });

    for (int r = 1; r <= kReelCount; ++r) {
        auto* window = new QWidget(cabinet);
        window->setObjectName(QStringLiteral("Picture%1").arg(r));
        window->setGeometry(kReelLeft[r - 1], kReelTop, kCellPixels, 3 * kCellPixels);
        QPalette wp = window->palette();
        wp.setColor(QPalette::Window, Qt::black);
        window->setPalette(wp);
        window->setAutoFillBackground(true);
        Picture(r) = window;

        auto* strip = new ImageControl(window);
        strip->setObjectName(QStringLiteral("reel%1").arg(r));
        strip->setPixmap(art.strip(r));
        strip->setGeometry(0, r == 2 ? -4 : 0, kCellPixels, kStripCells * kCellPixels);
        reel(r) = strip;

        for (int row = 0; row < kRows; ++row) {
            const int n = cellNumber(r, static_cast<Row>(row));
            auto* box = new ImageControl(window);
            box->setObjectName(QStringLiteral("flasher%1").arg(n));
            box->setGeometry(0, row * kCellPixels, kCellPixels, kCellPixels);
            box->setAutoFillBackground(true);
            box->hide();
            flasher(n) = box;
        }
    }
}

void ReelView::placeStrip(int r, std::int32_t topTwips)
{
    // Twips to pixels, to the nearest pixel: some speeds step by thirds.
    const int y = static_cast<int>(std::lround(static_cast<double>(topTwips) / kTwipsPerPixel));
    reel(r)->move(0, y);
}

void ReelView::describe(const std::string& symbolsInView)
{
    reelarea->setAccessibleName(QStringLiteral("Reels. ") + QString::fromStdString(symbolsInView));
}

QString ReelView::description() const { return reelarea->accessibleName(); }

void ReelView::repaintNow()
{
    for (auto* window : Picture)
        window->repaint();
}

void ReelView::setShown(bool shown)
{
    for (int r = 1; r <= kReelCount; ++r) {
        reel[r]->setVisible(shown);
        Picture[r]->setVisible(shown);
    }
}

void ReelView::hideBoxes()
{
    for (auto* box : flasher)
        box->hide();
}

void ReelView::resetBoxesForSpin()
{
    const QPixmap picture = m_art.scatterFrame(11);
    for (auto* box : flasher) {
        box->hide();
        box->setPixmap(picture);
    }
}

void ReelView::showBox(int box, bool shown)
{
    flasher[box]->setVisible(shown);
    if (shown)
        flasher[box]->raise();
}

void ReelView::setBoxPicture(int box, const QPixmap& picture, bool show)
{
    flasher(box)->setPixmap(picture);
    if (show)
        flasher(box)->show();
}

} // namespace morvessa
