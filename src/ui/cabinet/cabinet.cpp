#include "ui/cabinet/cabinet.h"

#include "engine/spin.h"
#include "engine/step.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/shared/texts.h"

#include <QWidget>

#include <algorithm>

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

void Cabinet::placeFocus() const
{
    QString home;
    if (mode.keyboardFocus()) {
        if (mode.inViewer())
            home = QStringLiteral("Btnreturn2game");
        else if (mode.gambleOpen())
            home = QStringLiteral("betred");
        else if (mode.phase() == WindowMode::Phase::Idle)
            home = mode.autoplay() ? QStringLiteral("autoplayoff")
                                   : QStringLiteral("play%1").arg(std::max(1, buttonOfBet(s.betPerLine)));
    }
    QWidget* target = home.isEmpty() ? nullptr : window.findChild<QWidget*>(home);
    if (!target || !target->isVisibleTo(&window) || !target->isEnabled())
        target = window.findChild<QWidget*>(QStringLiteral("client"), Qt::FindDirectChildrenOnly);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace morvessa
