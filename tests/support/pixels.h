#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace morvessa::test {

// Where two pictures of the same window differ: empty when every pixel is
// the same, else how many pixels changed and the box around them.
inline QString pixelDifference(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return QStringLiteral("size %1 x %2 became %3 x %4")
            .arg(before.width())
            .arg(before.height())
            .arg(after.width())
            .arg(after.height());
    int differ = 0;
    QRect where;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++differ;
                where |= QRect(x, y, 1, 1);
            }
    if (differ == 0)
        return {};
    return QStringLiteral("%1 pixels changed in (%2, %3) %4 x %5")
        .arg(differ)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

} // namespace morvessa::test
