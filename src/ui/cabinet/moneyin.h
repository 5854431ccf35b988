#pragma once

class QWidget;

namespace morvessa {

class Machine;
class PaylineView;
class ReelView;

// Money in and lines chosen: the coin and note buttons and the line buttons.
class MoneyIn {
public:
    // The machine; the markers and the reels' boxes a line choice redraws;
    // the window a coin brings to the front.
    MoneyIn(Machine& machine, PaylineView& lines, ReelView& reels, QWidget& window)
        : m(machine)
        , m_lines(lines)
        , m_reels(reels)
        , m_window(window)
    {
    }

    void coin();
    // A note only while the credit stays within its limit.
    void note();
    void chooseLines(int index);

private:
    Machine& m;
    PaylineView& m_lines;
    ReelView& m_reels;
    QWidget& m_window;
};

} // namespace morvessa
