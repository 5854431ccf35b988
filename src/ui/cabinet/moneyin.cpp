#include "ui/cabinet/moneyin.h"

#include "engine/money.h"
#include "engine/spoken.h"
#include "engine/step.h"
#include "ui/shared/announcer.h"
#include "ui/cabinet/bookkeeper.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/controlbar.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/shared/texts.h"

#include <QWidget>

#include <array>

namespace morvessa {

namespace {

constexpr std::int32_t kNoteCreditLimit = 500000;

} // namespace

void MoneyIn::chooseLines(int index)
{
    step([&] {
        constexpr std::array<std::int16_t, 5> lines{1, 5, 10, 15, 25};
        if (index < 1 || index > 5)
            failStep("no such line button");
        c.s.linesPlayed = lines[index - 1];
    });
    c.lines.setMarkers(c.s.linesPlayed);
    c.reels.hideBoxes();
    c.bar.markChoice(c.s.linesPlayed, c.s.betPerLine);
    c.announcer.announce(spoken::choice(c.s.linesPlayed, c.s.betPerLine));
}

void MoneyIn::coin()
{
    MachineState& s = c.s;
    c.meters.showNoMoney(false);
    const bool fits = step([&] {
        checkedAdd<std::int32_t>(s.creditCoins, kCoinPress);
        checkedAdd<std::int32_t>(s.amountInvested, kCoinPress);
    });
    if (c.refuseUnlessBooked(fits))
        return;
    const Meters before = c.books.metersOnDisk();
    step([&] { addTo(s.creditCoins, kCoinPress); });
    step([&] { addTo(s.amountInvested, kCoinPress); });
    c.books.keepEvent(moneyEntry(s, JournalKind::Coin, kCoinPress, before, c.books.metersOnDisk()));
    c.showCredit();
    c.announcer.announce(spoken::credit(s.creditCoins));
    // The window takes the keys again; a button that has the focus keeps it
    // (as the old forms did), so a player at the keyboard stays in place.
    c.window.activateWindow();
    c.mode.setWinToGamble(false);
    c.mode.keysBack();
}

void MoneyIn::note()
{
    MachineState& s = c.s;
    c.click();
    // The note is weighed before anything is booked, so that no moment (a
    // save, a close while the message is up) ever sees a note half taken.
    // A credit that cannot take it at all is over the limit too.
    std::int32_t credit = 0;
    const bool creditFits = step([&] { credit = checkedAdd<std::int32_t>(s.creditCoins, kNotePress); });
    if (!creditFits || credit > kNoteCreditLimit) {
        c.platform.messageBox(&c.window, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                              texts::kNoteLimit);
        return;
    }
    if (c.refuseUnlessBooked(step([&] { checkedAdd<std::int32_t>(s.amountInvested, kNotePress); })))
        return;
    c.meters.showNoMoney(false);
    const Meters before = c.books.metersOnDisk();
    s.creditCoins = credit;
    step([&] { addTo(s.amountInvested, kNotePress); });
    c.books.keepEvent(moneyEntry(s, JournalKind::Note, kNotePress, before, c.books.metersOnDisk()));
    c.showCredit();
    c.announcer.announce(spoken::credit(s.creditCoins));
    c.mode.keysBack();
}

} // namespace morvessa
