#pragma once

#include "engine/outlook.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace morvessa {

class Artwork;

// The fan chart of a session's net result: the median, the middle 50 % and
// the middle 90 % of sessions after 1 to 1000 spins, drawn with QPainter at
// whatever size and pixel ratio the widget has. Its accessible description
// says in words what it draws.
class FanChartView : public QWidget {
    Q_OBJECT
public:
    explicit FanChartView(QWidget* parent = nullptr);
    void setChart(const outlook::FanChart& chart);
    QSize sizeHint() const override { return {560, 320}; }
    // Dollars of a net result in line bets at the chart's bet.
    double dollars(std::int64_t lineBets) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    outlook::FanChart m_chart;
};

// "Session Outlook" (F3): what sessions of up to 1000 spins do to the money
// at the current player's lines, bet and payout setting. Computed when asked
// and kept per setting for the rest of the run; it changes no money and no
// record. Top-level and self-deleting like the other secondary windows, and
// like them it blocks the main window while it is open. Escape closes it.
class OutlookWindow : public QWidget {
    Q_OBJECT
public:
    static OutlookWindow* open(QWidget& main, int lines, int betPerLine, int machinePay, Artwork& art);

    OutlookWindow(QWidget& main, const outlook::FanChart& chart, Artwork& art);

    // The chart of a setting, computed at the first asking.
    static const outlook::FanChart& chartFor(int lines, int betPerLine, int machinePay);

    QLabel* setting = nullptr;    // "25 lines x 1 coin = $ 0.25 a spin, Realistic: returns 76.84 %"
    FanChartView* chart = nullptr;
    QLabel* chances = nullptr;    // the chance to be ahead after 10, 100 and 1000 spins
    QLabel* legend = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closed = false;
};

} // namespace morvessa
