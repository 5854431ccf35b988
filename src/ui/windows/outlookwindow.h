#pragma once

#include "engine/outlook.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

namespace morvessa {

class Artwork;
class JournalStore;

// The fan chart of a session: the median, the mean, the middle 50 % and the
// middle 90 % of sessions after 1 to 1000 spins, drawn with QPainter at
// whatever size and pixel ratio the widget has. With the player's credit it
// shows the credit after each spin and the line below which the credit no
// longer pays for a spin; without, the net result. Its accessible
// description says in words what it draws.
class FanChartView : public QWidget {
    Q_OBJECT
public:
    explicit FanChartView(QWidget* parent = nullptr);
    void setChart(const outlook::FanChart& chart);
    // The credit the sessions start from; none: the net result is drawn.
    void setCredit(std::optional<std::int64_t> creditCoins);
    QSize sizeHint() const override { return {560, 320}; }
    // Dollars of a net result in line bets at the chart's bet.
    double dollars(std::int64_t lineBets) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    outlook::FanChart m_chart;
    std::optional<std::int64_t> m_credit;
};

// What the player asks F3 about: the current lines, bet, payout setting and
// reel speed, and the credit.
struct OutlookAsk {
    int lines = 25;
    int betPerLine = 1;
    int machinePay = 4;
    std::optional<std::int64_t> creditCoins;
    int reelSpeed = 1;
    // The journal the player's games are read from, and their slot; none:
    // no standing.
    QString journalPath;
    int slot = 0;
};

// "Session Outlook" (F3): what sessions of up to 1000 spins do to the
// player's credit at their lines, bet and payout setting, how likely the
// credit is to run out, and what an hour's play costs. Worked out on a
// worker thread, never on the GUI thread, and kept per setting for the rest
// of the run; the window says it is working while it waits. It changes no
// money and no record. Top-level and self-deleting like the other secondary
// windows, and like them it blocks the main window while it is open. Escape
// closes it.
class OutlookWindow : public QWidget {
    Q_OBJECT
public:
    static OutlookWindow* open(QWidget& main, const OutlookAsk& ask, Artwork& art);
    static OutlookWindow* open(QWidget& main, int lines, int betPerLine, int machinePay, Artwork& art)
    {
        return open(main, OutlookAsk{lines, betPerLine, machinePay, std::nullopt, 1, {}, 0}, art);
    }

    OutlookWindow(QWidget& main, const OutlookAsk& ask, Artwork& art);

    // The chart of a setting, computed at the first asking (any thread).
    static outlook::FanChart chartFor(int lines, int betPerLine, int machinePay);
    // The chance that the credit runs out within 10, 100 and 1000 spins.
    struct RunsOut {
        std::array<double, 3> chance{};
        std::array<double, 3> dropped{};
    };
    static RunsOut runsOutFor(const OutlookAsk& ask);

    // The player's journaled spins against the math, read on the worker
    // from a read-only store of its own.
    struct PlayedStanding {
        bool read = false;
        outlook::Standing standing;
    };
    static PlayedStanding standingFor(const QString& journalPath, int slot);
    // The game's journal's file; empty without a journal.
    static QString pathOf(const JournalStore* journal);

    // True once every figure is shown.
    bool ready() const { return m_chartShown && m_runsOutShown && m_standingShown; }

    QLabel* busy = nullptr;    // "Working out the outlook..." while it takes longer than a frame
    QLabel* setting = nullptr; // "25 lines x 1 coin = $ 0.25 a spin, payout Realistic: ..."
    FanChartView* chart = nullptr;
    QLabel* runsOut = nullptr; // the chance the credit runs out within 10, 100 and 1000 spins
    QLabel* gone = nullptr;    // the credit below which no spin can be paid
    QLabel* chances = nullptr; // the chance to be ahead after 10, 100 and 1000 spins
    QLabel* middle = nullptr;  // median and mean after 100 spins
    QLabel* hour = nullptr;    // the expected cost of an hour at the reel speed's pace
    QLabel* played = nullptr;  // the player's own spins and where their result stands
    QLabel* legend = nullptr;

    // The spins an hour that the reel animation of `reelSpeed` allows at most.
    static double spinsPerHour(int reelSpeed);

signals:
    void figuresShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showChart(const outlook::FanChart& fan);
    void showRunsOut(const RunsOut& r);
    void showStanding(const PlayedStanding& st);
    void figureDone(bool& shown);
    void updateBusy();

    OutlookAsk m_ask;
    bool m_chartShown = false;
    bool m_runsOutShown = false;
    bool m_standingShown = false;
    bool m_closed = false;
};

} // namespace morvessa
