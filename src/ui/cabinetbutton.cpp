#include "ui/cabinetbutton.h"

#include <QFocusEvent>
#include <QPainter>

namespace morvessa {

CabinetButton::CabinetButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CabinetButton::showRing()
{
    if (!m_ring) {
        m_ring = true;
        update();
    }
}

void CabinetButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_ring = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
    update();
}

void CabinetButton::focusOutEvent(QFocusEvent* event)
{
    // Leaving for another window and coming back keeps the ring where it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_ring = false;
    QPushButton::focusOutEvent(event);
    update();
}

void CabinetButton::mousePressEvent(QMouseEvent* event)
{
    m_ring = false;
    QPushButton::mousePressEvent(event);
}

void CabinetButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!ringShown())
        return;
    // Gold on a dark edge, like the rims of the painted faces, so the ring
    // reads on the orange stone as well as on the faces' own gold.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QPen(QColor(0x40, 0x10, 0x00), 1));
    p.drawRect(r);
    p.setPen(QPen(QColor(0xFF, 0xE0, 0x20), 2));
    p.drawRect(r.adjusted(2, 2, -1, -1));
    p.setPen(QPen(QColor(0x40, 0x10, 0x00), 1));
    p.drawRect(r.adjusted(4, 4, -4, -4));
}

void chainTabOrder(std::initializer_list<QWidget*> buttons)
{
    QWidget* previous = nullptr;
    for (QWidget* b : buttons) {
        if (previous)
            QWidget::setTabOrder(previous, b);
        previous = b;
    }
}

} // namespace morvessa
