#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace morvessa {

// The pay table as a listener hears it: each symbol with its pays, the
// scatter and the wild, one line each, from the same table the picture
// prints.
QString payTableText();

class Artwork;

// The pay-table window `morvessapays`: the printed pay table and a close
// button. Top-level and modal over the main window; it deletes itself
// when it closes and goes with the main window if that goes first.
class PayTableWindow : public QWidget {
    Q_OBJECT
public:
    PayTableWindow(QWidget& main, Artwork& art);

    // Places the window over the main window; a minimized or maximized
    // pay-table window is left where it is.
    void CenterForm();
    void btnunloadpays_Click();

    QLabel* picture = nullptr;
    QPushButton* btnunloadpays = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window as its OK button does; so do Return and
    // Enter, OK being the window's only action.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_main;
    bool m_closed = false;
};

} // namespace morvessa
