#pragma once

#include "platform/platform.h"
#include "version.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace morvessa {

class Artwork;

namespace about {
inline const QString kProductName = QStringLiteral("Morvessa");
inline const QString kVersion = QString::fromLatin1(::morvessa::kVersion);
inline const QString kMakersName = QStringLiteral("Aegean Reelworks");
// Where "See More Slots At" leads.
inline const QString kMakersWebAddress = QStringLiteral("https://www.morvessa.com.au/");
} // namespace about

// Opens a document or web address with the desktop's default handler, the
// pointer showing busy meanwhile. A target that cannot be opened passes
// without a message.
void OpenLink(Platform& platform, const QString& target);

// The about window `aboutmorvessa`: icon, title, OK, and the makers' site.
// Top-level and modal over the main window; it deletes itself when it closes
// and goes with the main window if that goes first. Enter and Escape close it.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(QWidget& main, Platform& platform, Artwork& art);

    // Sets the caption.
    void Form_Load();
    // Places the window over the main window; nothing when the main window is
    // minimized or maximized.
    void centreform();
    void cmdOK_Click();
    void cmdWebSite_Click();

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdWebSite = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_main;
    Platform& m_platform;
    bool m_closed = false;
};

} // namespace morvessa
