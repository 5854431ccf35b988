#pragma once

#include "engine/cabinetlook.h"
#include "engine/indexed.h"

#include <QObject>
#include <QPushButton>

namespace morvessa {

class Artwork;

// The row of picture buttons under the reels: bet, line, autoplay, coin,
// note and Double UP, and the payline viewer's return bar that takes their
// place. Which of them show and take a press the mode says, through `show`.
class ControlBar : public QObject {
    Q_OBJECT
public:
    ControlBar(QWidget* cabinet, Artwork& art);

    // Puts every control in the look the mode gives.
    void show(const CabinetLook& look);
    // The line and bet buttons of the current choice read as checked.
    void markChoice(int lines, int betPerLine);
    // The bet button's click from code: runs even when it is disabled.
    void pressBet(int index);

    QWidget* bet(int index) const { return play(index); }

signals:
    void betPressed(int index);
    void linesPressed(int index);
    void coinPressed();
    void notePressed();
    void autoplayOnPressed();
    void autoplayOffPressed();
    void doubleUpPressed();
    void returnPressed();

private:
    Indexed<QPushButton*, 1, 6> play;
    Indexed<QPushButton*, 1, 5> payline;
    QPushButton *autoplayon = nullptr, *autoplayoff = nullptr; // in one place, one shown at a time
    QPushButton *COINSIN = nullptr, *notes = nullptr;
    QPushButton* doublebutton = nullptr;
    QPushButton* Btnreturn2game = nullptr; // the viewer's, where the bar stood
};

} // namespace morvessa
