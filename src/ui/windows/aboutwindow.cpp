#include "ui/windows/aboutwindow.h"

#include "ui/shared/artwork.h"
#include "ui/shared/fixedframe.h"
#include "ui/windows/modalwindow.h"

#include <QCloseEvent>
#include <QUrl>
#include <QWindow>

namespace morvessa {

namespace {

QFont timesBold(qreal points)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

void textColour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

} // namespace

void OpenLink(Platform& platform, const QString& target)
{
    platform.setBusyCursor(true);
    // The desktop's handler reports only "could not open", never the shell's
    // out-of-memory result that alone warrants a message; so none is shown.
    platform.openUrl(QUrl(target));
    platform.setBusyCursor(false);
}

AboutWindow::AboutWindow(QWidget& main, Platform& platform, Artwork& art)
    : QDialog(nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_main(&main)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("aboutmorvessa"));
    setWindowIcon(art.icon());
    setModal(false);
    // The designed height shows the controls below and nothing more, whatever
    // the window manager's title bar takes.
    // No maximize either: a compositor that maximizes it anyway gets it back.
    fixFrame(this, QSize(382, 96));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(art.icon().pixmap(48, 48));
    picIcon->setGeometry(4, 9, 48, 48);

    lblTitle = new QLabel(
        QStringLiteral("%1\nVersion %2\nby %3").arg(about::kProductName, about::kVersion, about::kMakersName), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(56, 8, 199, 55);
    textColour(lblTitle, Qt::black);
    lblTitle->hide(); // the menu shows it

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(272, 24, 84, 23);
    cmdOK->setDefault(true);

    Label2 = new QLabel(QStringLiteral("See More Slots At :-"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 64, 145, 25);
    Label2->setFont(timesBold(12));
    textColour(Label2, QColor(0x00, 0x00, 0xFF));

    cmdWebSite = new QPushButton(about::kMakersName, this);
    cmdWebSite->setObjectName(QStringLiteral("cmdWebSite"));
    cmdWebSite->setGeometry(160, 64, 181, 22);
    cmdWebSite->setFont(timesBold(12));
    cmdWebSite->setAutoDefault(false); // Enter stays with OK
    textColour(cmdWebSite, QColor(0xFF, 0x00, 0x00));

    connect(cmdOK, &QPushButton::clicked, this, &AboutWindow::cmdOK_Click);
    connect(cmdWebSite, &QPushButton::clicked, this, &AboutWindow::cmdWebSite_Click);

    makeModalOver(this, &main);
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

void AboutWindow::Form_Load() { setWindowTitle(QStringLiteral("About ") + about::kProductName); }

void AboutWindow::centreform()
{
    if (!m_main || (m_main->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    QRect mine = frameGeometry();
    mine.moveCenter(m_main->frameGeometry().center());
    move(mine.topLeft());
}

void AboutWindow::cmdOK_Click() { close(); }

void AboutWindow::cmdWebSite_Click() { OpenLink(m_platform, about::kMakersWebAddress); }

// Escape asks the dialog to reject; here that is a close like any other.
void AboutWindow::reject() { close(); }

void AboutWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        hide();
        deleteLater();
    }
    event->accept();
}

} // namespace morvessa
