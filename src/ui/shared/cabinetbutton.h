#pragma once

#include <QColor>
#include <QPushButton>

namespace morvessa {

// A button of the cabinet: a painted face and nothing of the desktop's look,
// in the Tab order, with a ring in the cabinet's gold that shows where the
// keyboard is. The ring shows only while the window says the player moves
// the focus by keyboard (Tab, Shift+Tab or an arrow since the last press of
// the mouse): a player of the mouse sees the faces exactly as drawn.
class CabinetButton : public QPushButton {
    Q_OBJECT
public:
    explicit CabinetButton(QWidget* parent);

    // The ring's colour; it takes the outer four pixels of the button.
    static const QColor kRingGold;
    // What a reader hears after the name of the chosen line or bet button.
    static const QString kChosen;

    // The window's property that says the keyboard moves the focus.
    static constexpr const char* kKeyboardFocus = "keyboardFocus";

    bool ringShown() const;

    // The current choice among its row (the lines played, the bet): told to
    // a screen reader as the checked state, with nothing drawn differently.
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_chosen = false;
};

// Chains `buttons` in the Tab order as listed, so Tab follows the cabinet's
// rows from left to right whatever order they were made in.
void chainTabOrder(std::initializer_list<QWidget*> buttons);

} // namespace morvessa
