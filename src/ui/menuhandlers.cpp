// The menus that open the secondary windows: players and options, the pay
// table and the about window. Each window blocks the main window's input by
// its modality while it is open; the main window keeps its look under it.

#include "engine/step.h"
#include "ui/optionswindow.h"
#include "ui/aboutwindow.h"
#include "ui/mainwindow.h"
#include "ui/paytablewindow.h"
#include "ui/texts.h"

namespace morvessa {

void MainWindow::mnuplayer_Click()
{
    // The gamble holds a stake that the options window's saves would miss.
    if (!pandouble->isHidden())
        return;
    m_sounds.play(SoundBank::kClick, s.soundOn);
    step([&] { doublebutton->setEnabled(false); });
    auto* options = new OptionsWindow(*this, m_platform, s);
    options->Form_Load();
}

void MainWindow::mnuptble_Click()
{
    m_sounds.play(SoundBank::kClick, s.soundOn);
    pannomoney->hide();
    auto* pays = new PayTableWindow(*this, m_art);
    pays->show();
    pays->activateWindow();
    pays->CenterForm();
}

void MainWindow::mnuabout_Click()
{
    m_sounds.play(SoundBank::kClick, s.soundOn);
    auto* about = new AboutWindow(*this, m_platform, m_art);
    about->Form_Load();
    about->show();
    about->activateWindow();   // so that Enter and Escape reach it at once
    about->lblTitle->show();
    about->centreform();
}

void MainWindow::showPlayer(bool capitals)
{
    showCredit();
    const QString name = QString::fromStdString(s.currentPlayer);
    setWindowTitle(texts::playerCaption(capitals ? name.toUpper() : name));
}

} // namespace morvessa
