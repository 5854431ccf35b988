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

// Not the focus-in reason: Qt gives a state change that takes the focus
// away the reason of a Tab, so only the window knows how the focus moved.
bool CabinetButton::ringShown() const { return hasFocus() && window()->property(kKeyboardFocus).toBool(); }

void CabinetButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    update();
}

void CabinetButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    update();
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
