/*
 * Builds the pay table window: a fixed picture of the pay table with a red OK button at the top
 * right, plus a text version of the same table, built from kLinePays and scatterMultiplier, that
 * the picture carries as its accessible description. OK, Escape, Return and Enter all close it. It
 * is made modal over the main window and deletes itself when that window is destroyed. CenterForm
 * moves it over the main window unless it is minimised or maximised.
 */
#include "ui/windows/paytablewindow.h"

#include "engine/paytable.h"
#include "ui/shared/artwork.h"
#include "ui/windows/modalwindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

#include <array>

namespace morvessa {

QString payTableText()
{
    // The symbols' names as a listener says them.
    constexpr std::array<const char*, kPayingSymbolCount> spoken{
        "Temple", "Horseman", "Discus Thrower", "Owl Coin", "Vase", "King", "Queen", "Jack", "Ten"};
    QStringList lines;
    lines << QStringLiteral("Pays per coin bet on a line, for 3, 4 or 5 of a kind from the first reel.");
    for (int i = 0; i < kPayingSymbolCount; ++i) {
        // Each paying symbol contributes one line with its 3, 4 and 5 of a kind pays.
        const LinePay pay = kLinePays[static_cast<std::size_t>(i)];
        lines << QStringLiteral("%1: 3 pay %2, 4 pay %3, 5 pay %4.")
                     .arg(QLatin1String(spoken[static_cast<std::size_t>(i)]))
                     .arg(pay.three)
                     .arg(pay.four)
                     .arg(pay.five);
    }
    QStringList scatter;
    // Scatters pay from 2 to 5 of them, each as a multiple of the total bet.
    for (int n = 2; n <= 5; ++n)
        scatter << QStringLiteral("%1 pay %2 times").arg(n).arg(scatterMultiplier(n));
    lines << QStringLiteral("Scatter, anywhere: ") + scatter.join(QStringLiteral(", "))
            + QStringLiteral(" the total bet.");
    lines << QStringLiteral("Wild: substitutes for all symbols except scatters, from any position on the reel.");
    // One line per entry, joined by newlines.
    return lines.join(QLatin1Char('\n'));
}

PayTableWindow::PayTableWindow(QWidget& main, Artwork& art)
    : QWidget(nullptr, kSecondaryFrame)
    , m_main(&main)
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
    // A screen reader cannot read the picture: it gets the table as text,
    // and the picture takes the focus (first, by Tab) so that it is read.
    picture->setAccessibleName(QStringLiteral("Pay table"));
    picture->setAccessibleDescription(payTableText());
    picture->setFocusPolicy(Qt::StrongFocus);

    btnunloadpays = new QPushButton(QStringLiteral("OK"), this);
    btnunloadpays->setObjectName(QStringLiteral("btnunloadpays"));
    // At the top right: 439 plus 55 ends at 494, inside the 500-wide window.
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
    // The window deletes itself when the main window goes.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

void PayTableWindow::CenterForm()
{
    // A minimised or maximised window keeps its place.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    if (!m_main)
        return;
    const QRect over = m_main->frameGeometry();
    QRect mine = frameGeometry();
    // The frame's centre is put on the main window's centre, then the window is moved there by its
    // top left.
    mine.moveCenter(over.center());
    move(mine.topLeft());
}

void PayTableWindow::btnunloadpays_Click() { close(); }

void PayTableWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // Each of the three keys goes through the OK button's handler.
    case Qt::Key_Enter: btnunloadpays_Click(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void PayTableWindow::closeEvent(QCloseEvent* event)
{
    closeOnce(this, m_closed);
    event->accept();
}

} // namespace morvessa
