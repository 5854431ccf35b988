#pragma once

#include <QLabel>

#include <cstdint>

namespace morvessa {

// The meters at the top of the cabinet (credit, win, last bet, each as coins
// and as dollars) and the no-money banner over the reels.
class MeterDisplay {
public:
    explicit MeterDisplay(QWidget* cabinet);

    // Credit in coins on the bank meter and in dollars beside it.
    void showCredit(std::int32_t coins);
    // The bank meter alone, before the dollars catch up.
    void showBank(std::int32_t coins);
    void showTotalBet(std::int32_t coins);
    // The win in coins and dollars.
    void showWon(std::int32_t coins);
    // A text in the win meter ("Good Luck", "No Win"); the dollars untouched.
    void showWinText(const QString& text);
    void clearWonDollars();
    // Both credit meters empty, until the credit next changes.
    void clearCredit();
    void showNoMoney(bool shown);

private:
    // Credit, win and last bet: each in dollars, small, and in coins, large.
    QLabel *Lblcredit = nullptr, *PANELBANK = nullptr;
    QLabel *lblwin = nullptr, *LABWIN = nullptr;
    QLabel *lbllast2 = nullptr, *lbllast = nullptr;
    QLabel* pannomoney = nullptr;
};

} // namespace morvessa
