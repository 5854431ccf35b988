/*
 * Builds a top-level pay-table window that shows the cached pay-table picture under a bold red
 * "OK" button in its top right corner. Clicking OK calls close(), and closeEvent passes the widget
 * and its m_closed flag to closeOnce before accepting the event. The constructor makes the window
 * modal over the main window and deletes it when the main window is destroyed. CenterForm centres
 * this window's frame on the main window's frame.
 */
#include "ui/paytablewindow.h"

#include "ui/artwork.h"
#include "ui/mainwindow.h"
#include "ui/modalwindow.h"

#include <QCloseEvent>
#include <QWindow>

namespace morvessa {

PayTableWindow::PayTableWindow(MainWindow& main, Artwork& art)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint),
      m_main(&main)
{
    setObjectName(QStringLiteral("morvessapays"));
    setWindowTitle(QStringLiteral("MORVESSA  PAYTABLE"));
    setWindowIcon(art.icon());
    resize(500, 378);
    setBackgroundRole(QPalette::Window);

    // 500 x 380 on a 378-high client area: the bottom rows are clipped, as
    // designed, never scaled.
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(art.payTable());
    picture->setGeometry(0, 0, 500, 380);

    btnunloadpays = new QPushButton(QStringLiteral("OK"), this);
    btnunloadpays->setObjectName(QStringLiteral("btnunloadpays"));
    btnunloadpays->setGeometry(439, 6, 55, 39);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(20.25);
    f.setBold(true);
    btnunloadpays->setFont(f);
    QPalette p = btnunloadpays->palette();
    p.setColor(QPalette::ButtonText, QColor(0xFF, 0x00, 0x00));
    btnunloadpays->setPalette(p);
    connect(btnunloadpays, &QPushButton::clicked, this, &PayTableWindow::btnunloadpays_Click);

    makeModalOver(this, &main);
    // `this` is the context object, so if this window is deleted first, Qt drops the connection
    // and the lambda never runs on a dead window.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

void PayTableWindow::CenterForm()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    // m_main is a QPointer, so it reads null once the main window is gone, and then the window
    // stays where it is.
    if (!m_main)
        return;
    const QRect over = m_main->frameGeometry();
    QRect mine = frameGeometry();
    // moveCenter keeps the frame's size and only shifts it: a main frame centred at (510, 397)
    // puts this frame's centre there too.
    mine.moveCenter(over.center());
    move(mine.topLeft());
}

void PayTableWindow::btnunloadpays_Click() { close(); }

void PayTableWindow::closeEvent(QCloseEvent* event)
{
    closeOnce(this, m_closed);
    // Accepting the event lets Qt go on to hide the window; ignoring it would keep the window
    // open.
    event->accept();
}

} // namespace morvessa
