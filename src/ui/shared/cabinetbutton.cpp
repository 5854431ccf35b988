#include "ui/shared/cabinetbutton.h"

#include "ui/shared/accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPainter>

namespace morvessa {

namespace {

// A cabinet button to a screen reader: a push button that presses, and for
// the line and bet rows one that is checked while it is the choice. Qt's own
// button interface has no checked state without a checkable button, whose
// look and click change with it. Orca says no state of a push button, so the
// choice is in its description too, which Orca reads as the keyboard lands.
class CabinetButtonInterface : public QAccessibleWidget {
public:
    explicit CabinetButtonInterface(CabinetButton* b)
        : QAccessibleWidget(b, QAccessible::Button)
    {
    }
    CabinetButton* button() const { return static_cast<CabinetButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.pressed = button()->isDown();
        if (button()->property("morvessaChoice").toBool()) {
            st.checkable = true;
            st.checked = button()->chosen();
        }
        return st;
    }
    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Description || !button()->chosen())
            return own;
        return own.isEmpty() ? CabinetButton::kChosen : own + QStringLiteral(". ") + CabinetButton::kChosen;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            // As a click lands: later, from the event loop, so a spin never
            // runs inside the reader's call.
            if (button()->isEnabled())
                button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        return action == pressAction() ? QStringList{QStringLiteral("Return")}
                                       : QAccessibleWidget::keyBindingsForAction(action);
    }
};

} // namespace

const QColor CabinetButton::kRingGold(0xFF, 0xE0, 0x20);
const QString CabinetButton::kChosen = QStringLiteral("Current choice");

CabinetButton::CabinetButton(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QAccessible::installFactory(&accessibleAs<CabinetButton, CabinetButtonInterface>);
}

void CabinetButton::setChosen(bool chosen)
{
    // Marked as one of a row of choices the first time, checked or not.
    const bool first = !property("morvessaChoice").toBool();
    setProperty("morvessaChoice", true);
    if (chosen == m_chosen && !first)
        return;
    m_chosen = chosen;
    QAccessible::State changed;
    changed.checked = true;
    changed.checkable = first;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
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
