// The menus that open the secondary windows. The windows themselves are
// still to come; until then the menus do nothing.

#include "ui/mainwindow.h"

namespace morvessa {

void MainWindow::mnuplayer_Click() {}
void MainWindow::mnuptble_Click() {}
void MainWindow::mnuabout_Click() {}
void MainWindow::showPlayer(bool) {}

} // namespace morvessa
