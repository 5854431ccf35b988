/*
 * Draws a straight line as a child widget sized to the line's end points, so only that box covers
 * the parent.
 */
#include "ui/shared/linesegment.h"

#include <QPainter>

namespace morvessa {

LineSegment::LineSegment(QWidget* parent, int widthPx)
    : QWidget(parent)
    , m_width(widthPx)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineSegment::setPoints(QPoint a, QPoint b)
{
    m_a = a;
    m_b = b;
    const int half = (m_width + 1) / 2;
    // A margin of half the pen width, rounded up, around the end points' box keeps the round caps
    // inside; a width of 10 gives 5.
    setGeometry(QRect(a, b).normalized().adjusted(-half, -half, half + 1, half + 1));
    update();
}

void LineSegment::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void LineSegment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m_a - pos(), m_b - pos());
}

} // namespace morvessa
