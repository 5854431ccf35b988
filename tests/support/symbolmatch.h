/*
 * Picks the symbol whose artwork, stretched to a grabbed cell's size, differs least from that
 * cell, summing per-pixel red, green and blue gaps over every pixel.
 */
#pragma once

#include "engine/symbols.h"
#include "ui/shared/artwork.h"

#include <QImage>

namespace morvessa::test {

// The symbol whose picture, scaled to the cell, is nearest to a cell of a grab.
inline Symbol nearestSymbol(Artwork& art, const QImage& cell)
{
    Symbol best = Symbol::Ten;
    // -1 means no symbol measured yet, so the first always becomes best; the strict less-than
    // keeps the earlier symbol on a tie.
    qint64 bestDistance = -1;
    for (int s = 0; s < kSymbolCount; ++s) {
        const QImage ref = art.symbol(static_cast<Symbol>(s))
                               .toImage()
                               .scaled(cell.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
        qint64 d = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb a = cell.pixel(x, y), b = ref.pixel(x, y);
                // Alpha is ignored: pixels (10,20,30) and (12,18,30) add 2 + 2 + 0 = 4.
                d += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<Symbol>(s);
        }
    }
    return best;
}

} // namespace morvessa::test
