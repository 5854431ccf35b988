#pragma once

#include "engine/reels.h"

#include <QFont>
#include <QString>

namespace morvessa {

// The cabinet's design lengths are twips; at 96 dpi 15 make one pixel.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

// A design font: the family as the design names it (fontconfig substitutes).
inline QFont designFont(const char* family, qreal points, bool bold = true)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace morvessa
