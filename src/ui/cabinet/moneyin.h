#pragma once

namespace morvessa {

struct Cabinet;

// Money in and lines chosen: the coin and note buttons and the line buttons.
class MoneyIn {
public:
    explicit MoneyIn(Cabinet& cabinet)
        : c(cabinet)
    {
    }

    void coin();
    // A note only while the credit stays within its limit.
    void note();
    void chooseLines(int index);

private:
    Cabinet& c;
};

} // namespace morvessa
