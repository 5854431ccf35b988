#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace morvessa {

class Artwork;
class MainWindow;

// The pay-table window `morvessapays`: the printed pay table and a close
// button. Top-level and modal over the main window; it deletes itself
// when it closes and goes with the main window if that goes first.
class PayTableWindow : public QWidget {
    Q_OBJECT
public:
    PayTableWindow(MainWindow& main, Artwork& art);

    // Places the window over the main window; a minimized or maximized
    // pay-table window is left where it is.
    void CenterForm();
    void btnunloadpays_Click();

    QLabel* picture = nullptr;
    QPushButton* btnunloadpays = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<MainWindow> m_main;
    bool m_closed = false;
};

} // namespace morvessa
