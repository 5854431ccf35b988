#include "ui/cabinetbutton.h"

#include <QFocusEvent>
#include <QPainter>

namespace morvessa {

const QColor CabinetButton::kRingGold(0xFF, 0xE0, 0x20);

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
    const auto band = [&p](QRect r, int width, const QColor& colour) {
        p.fillRect(r.x(), r.y(), r.width(), width, colour);
        p.fillRect(r.x(), r.bottom() - width + 1, r.width(), width, colour);
        p.fillRect(r.x(), r.y(), width, r.height(), colour);
        p.fillRect(r.right() - width + 1, r.y(), width, r.height(), colour);
    };
    const QColor dark(0x40, 0x10, 0x00);
    band(rect(), 1, dark);
    band(rect().adjusted(1, 1, -1, -1), 2, kRingGold);
    band(rect().adjusted(3, 3, -3, -3), 1, dark);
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
