/*
 * Small services a sequence calls on the cabinet: meter refreshes taken from the machine state,
 * and the message shown when inserted money cannot be booked.
 */
#include "ui/cabinet/cabinet.h"

#include "engine/step.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/shared/texts.h"

#include <QWidget>

namespace morvessa {

void Cabinet::showCredit() const { meters.showCredit(s.creditCoins); }

void Cabinet::showTotalBet() const
{
    step([&] { meters.showTotalBet(s.totalBet()); });
}

bool Cabinet::refuseUnlessBooked(bool booked) const
{
    if (!booked)
        platform.messageBox(&window, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                            texts::kMetersFull);
    return !booked;
}

} // namespace morvessa
