#pragma once

#include "engine/cabinetlook.h"
#include "engine/indexed.h"
#include "gamble/gamble.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>

#include <cstdint>

namespace morvessa {

class Artwork;

// The double-up panel over the reels: the card, the colour and suit
// buttons, TAKE WIN, the last five cards and the win and lose banners.
class GamblePanel : public QObject {
    Q_OBJECT
public:
    GamblePanel(QWidget* cabinet, Artwork& art);

    // A new gamble: the card's back, the suits, both banners gone, the panel
    // on top.
    void open();
    // The panel shown and its buttons enabled as the mode's look says.
    void show(const CabinetLook& look);
    // The keyboard's place while the panel is open: the first guess.
    QWidget* firstGuess() const { return betred; }
    void showAtRisk(std::int32_t stake);
    // The stake at risk and what each kind of guess would win.
    void showStake(std::int32_t stake, bool showWins);
    void showCard(int card);
    // The history after `cardCount` cards, the newest one `card`.
    void placeHistory(std::int16_t cardCount, int card);
    void showWonBanner();
    void hideWonBanner();
    // The lost card stays; banner, "No Win".
    void showLost();

signals:
    void guessed(Guess guess);
    void suitPressed(int index);
    void takeWinPressed();

private:
    void slideBanner(QLabel* banner);

    Artwork& m_art;
    QLabel* pandouble = nullptr;
    // The stake at risk, and what a suit and a colour would win.
    QLabel *risklab = nullptr, *lblsuit = nullptr, *lblblackred = nullptr;
    QLabel* piccardholder = nullptr;
    Indexed<QPushButton*, 1, 4> suitbet;
    QPushButton *betred = nullptr, *cancelbet = nullptr, *betblack = nullptr;
    Indexed<QPushButton*, 1, 5> historypic;
    QLabel* Lblpasthistory = nullptr;
    QLabel *gamblewin = nullptr, *gamblelose = nullptr;
};

} // namespace morvessa
