// The win presentation's timers: the flashing paylines, the scatter and wild
// frames in the highlight boxes, and the rolling win meter.

#include "engine/money.h"
#include "engine/step.h"
#include "presentation/paylines.h"
#include "presentation/wincounter.h"
#include "presentation/winpresentation.h"
#include "ui/mainwindow.h"

namespace morvessa {

// Draws payline `line` with the segments it uses, in its colour.
void MainWindow::drawPayline(int line)
{
    // Segment ends are stored in twips; the lambda divides by kTwipsPerPixel in integer
    // arithmetic, so fractions of a pixel are dropped toward zero.
    const PaylineDrawing& d = paylineDrawing(line);
    const auto pixels = [](std::int16_t x, std::int16_t y) { return QPoint(x / kTwipsPerPixel, y / kTwipsPerPixel); };
    // Lineflash is indexed from 1, so segment k takes its ends from d.segments[k - 1].
    for (int k = 1; k <= d.segmentCount; ++k) {
        const auto& seg = d.segments[static_cast<std::size_t>(k - 1)];
        Lineflash[k]->setPoints(pixels(seg[0], seg[1]), pixels(seg[2], seg[3]));
    }
    // All positions are set before any segment is coloured or shown.
    for (int k = 1; k <= d.segmentCount; ++k) {
        Lineflash[k]->setColor(QColor(d.r, d.g, d.b));
        Lineflash[k]->show();
    }
}

void MainWindow::tmrlineflash_Timer()
{
    const LineFlashStep tick = lineFlashTick(s);
    if (tick.line == 0)
        return;
    if (tick.show) {
        drawPayline(tick.line);   // segments past the line's own are left as they are
    } else {
        for (auto* segment : Lineflash)
            segment->hide();
    }
    lin[tick.line]->setVisible(!tick.show);
    if (tick.line == 1)
        lin[26]->setVisible(!tick.show);
    // Only boxes 1..15 whose optional holds a value are changed; a box shown is raised above its
    // neighbours.
    for (int box = 1; box <= 15; ++box)
        if (const auto& visible = tick.box[static_cast<std::size_t>(box)]) {
            flasher[box]->setVisible(*visible);
            if (*visible)
                flasher[box]->raise();
        }
}

void MainWindow::Tmrscatters_Timer()
{
    const ScatterStep tick = scatterTick(s);
    step([&] {
        const QPixmap frame = m_art.scatterFrame(tick.frame);
        for (const int box : tick.boxes)
            if (box != 0) {
                flasher(box)->setPixmap(frame);
                flasher(box)->show();
            }
    });
}

void MainWindow::timerwild_Timer()
{
    // wildTick is told whether the line flash is still running.
    const WildStep tick = wildTick(s, tmrlineflash->isActive());
    if (tick.stop) {
        timerwild->stop();
        return;
    }
    step([&] {
        const QPixmap frame = m_art.wildFrame(tick.frame);
        // Only reels 2..4 are looked at, through tick.reel[r - 1].
        for (int r = 2; r <= 4; ++r)
            if (tick.reel[static_cast<std::size_t>(r - 1)])
                for (const int box : wildBoxesOfReel(r))
                    flasher(box)->setPixmap(frame);
    });
}

void MainWindow::Tmrwincounter_Timer()
{
    const WinCounterTick tick = winCounterTick(s);
    // LABWIN gets the raw count and lblwin the same amount as money text; once complete, the
    // credit is shown before the timer stops.
    setMeter(LABWIN, QString::number(tick.shown));
    setMeter(lblwin, QString::fromStdString(moneyText(tick.shown)));
    if (tick.complete) {
        showCredit();
        Tmrwincounter->stop();
    }
}

} // namespace morvessa
