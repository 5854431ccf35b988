#pragma once

#include <QLabel>
#include <QPainter>

#include <functional>

namespace morvessa {

// A picture on the window that looks the same whether it is enabled or not:
// disabling only makes it deaf to the mouse, as the design's image controls
// (the line markers are disabled most of the time and never look it). The picture sits inside the frame, when there is
// one.
class ImageControl : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QPixmap pic = pixmap();
        if (pic.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        drawFrame(&p);
        p.drawPixmap(contentsRect().topLeft(), pic);
    }
};

// An image that reports the mouse moving over it while it is enabled.
class HoverImage : public ImageControl {
public:
    explicit HoverImage(QWidget* parent, std::function<void()> onMove)
        : ImageControl(parent)
        , m_onMove(std::move(onMove))
    {
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_onMove)
            m_onMove();
        ImageControl::mouseMoveEvent(event);
    }

private:
    std::function<void()> m_onMove;
};

} // namespace morvessa
