#pragma once

#include "engine/journal.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <vector>

namespace morvessa {

class Artwork;
class JournalStore;

// The reels of one journaled game as they landed, three rows each, in small
// symbols, with its winning lines drawn across them in their colours.
class RecallReels : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 56; // pixels, one symbol
    static constexpr int kGap = 6;

    explicit RecallReels(Artwork& art, QWidget* parent = nullptr);
    void setGame(const JournalEntry* game);
    // Where reel 1..5, row 0..2 is drawn.
    static QRect cellRect(int reel, int row);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Artwork& m_art;
    const JournalEntry* m_game = nullptr;
};

// "Last Games": the player's last ten games one at a time, newest first:
// reels, lines and bet, winning lines, scatter pay, the gamble's cards,
// credit before and after, and the time. Left goes back to older games and
// Right forward again (the arrow buttons alike); Escape closes. Top-level, modal
// and self-deleting like the pay-table window.
class RecallWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGames = 10;

    // Opens the window over `main` with the slot's last games from the
    // journal; `main` takes no input until it closes.
    static RecallWindow* open(QWidget& main, JournalStore& journal, int slot, Artwork& art);

    RecallWindow(QWidget& main, std::vector<RecalledGame> games, Artwork& art);

    int shownIndex() const { return m_index; } // 0: the newest game
    const std::vector<RecalledGame>& games() const { return m_games; }
    void showGame(int index);
    void older() { showGame(m_index + 1); }
    void newer() { showGame(m_index - 1); }

    RecallReels* reels = nullptr;
    QLabel* title = nullptr; // "Game 12  (1 of the last 10)"
    QLabel* time = nullptr;  // "Played 2026-12-13 03:25:56 UTC"
    QLabel* stops = nullptr; // "Stops 1-1-5-1-1", as morvessa-history prints them
    QLabel* bet = nullptr;   // "25 lines x 1 = bet 25"
    QLabel* win = nullptr;   // "Win 65"
    QLabel* lines = nullptr; // one winning line a row
    QLabel* scatter = nullptr;
    QLabel* gamble = nullptr; // the guesses in words
    QWidget* cards = nullptr; // the cards drawn, as in the gamble's history
    QLabel* credit = nullptr; // "Credit $ 5.01 -> $ 5.46"
    QPushButton* olderButton = nullptr;
    QPushButton* newerButton = nullptr;
    // The games for a screen reader: a list of one item per game, in words,
    // the shown game's item holding the keyboard, so that each arrow moves
    // the focus to the next item and a reader speaks it. They draw nothing.
    QWidget* gameList = nullptr;
    std::vector<QWidget*> gameItems;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Artwork& m_art;
    QPointer<QWidget> m_main;
    std::vector<RecalledGame> m_games;
    int m_index = 0;
    bool m_closed = false;
};

} // namespace morvessa
