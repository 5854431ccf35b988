#pragma once

#include <QLabel>
#include <QPainter>

namespace morvessa {

// A picture on the window that looks the same whether it is enabled or not:
// disabling only makes it deaf to the mouse (a plain QLabel would grey its
// picture out).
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
        p.drawPixmap(0, 0, pic);
    }
};

} // namespace morvessa
