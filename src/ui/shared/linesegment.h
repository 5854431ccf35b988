#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

namespace morvessa {

// A straight line between two points, drawn as a child window that sits
// beneath the reel viewports, so only the parts between reels show.
class LineSegment : public QWidget {
    Q_OBJECT
public:
    explicit LineSegment(QWidget* parent, int widthPx = 10);

    // End points in pixels of the parent.
    void setPoints(QPoint a, QPoint b);
    void setColor(const QColor& color);
    QPoint p1() const { return m_a; }
    QPoint p2() const { return m_b; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint m_a;
    QPoint m_b;
    QColor m_color = Qt::black;
    int m_width;
};

} // namespace morvessa
