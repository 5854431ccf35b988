#pragma once

#include "engine/indexed.h"

#include <QObject>
#include <QPushButton>

namespace morvessa {

class Artwork;

// The row of picture buttons under the reels: bet, line, autoplay, coin,
// note and Double UP, and the payline viewer's return bar that takes their
// place. Each rule for which of them a phase enables is one setter here.
class ControlBar : public QObject {
    Q_OBJECT
public:
    ControlBar(QWidget* cabinet, Artwork& art);

    // A spin under way: bet, line, coin, note and Double UP off.
    void lockForSpin();
    // Betting free again: bet, line, coin and note on.
    void freeForPlay();
    // The gamble open: Double UP, coin, line and bet off (notes as they were).
    void lockForGamble();
    // The gamble over: line, bet and coin on again (notes as they were).
    void freeAfterGamble();
    void setDoubleUp(bool on);
    void setAutoplayOnEnabled(bool on);
    // Which autoplay button shows: OFF while autoplay runs, else ON.
    void showAutoplay(bool running);
    // The payline viewer hides the bar and shows its return bar instead.
    void hideForViewer();
    void showAfterViewer(bool autoplayRunning);
    void focusBet(int index);
    // The line and bet buttons of the current choice read as checked.
    void markChoice(int lines, int betPerLine);
    // The bet button's click from code: runs even when it is disabled.
    void pressBet(int index);

    QWidget* firstBet() const { return play(1); }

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
    void enableBets(bool on);

    Indexed<QPushButton*, 1, 6> play;
    Indexed<QPushButton*, 1, 5> payline;
    QPushButton *autoplayon = nullptr, *autoplayoff = nullptr;   // in one place, one shown at a time
    QPushButton *COINSIN = nullptr, *notes = nullptr;
    QPushButton* doublebutton = nullptr;
    QPushButton* Btnreturn2game = nullptr;   // the viewer's, where the bar stood
};

} // namespace morvessa
