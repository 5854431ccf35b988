#include "ui/cabinet/moneyin.h"

#include "engine/money.h"
#include "engine/step.h"
#include "ui/shared/bookkeeper.h"
#include "ui/cabinet/machine.h"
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
    MachineState& s = m.state();
    step([&] {
        constexpr std::array<std::int16_t, 5> lines{1, 5, 10, 15, 25};
        if (index < 1 || index > 5)
            failStep("no such line button");
        s.linesPlayed = lines[index - 1];
    });
    m_lines.setMarkers(s.linesPlayed);
    m_reels.hideBoxes();
    m.markChoice();
    m.tell(CabinetEvent::LinesChosen);
}

void MoneyIn::coin()
{
    MachineState& s = m.state();
    Bookkeeper& books = m.books();
    m.showNoMoney(false);
    const bool fits = step([&] {
        checkedAdd<std::int32_t>(s.creditCoins, kCoinPress);
        checkedAdd<std::int32_t>(s.amountInvested, kCoinPress);
    });
    if (m.refuseUnlessBooked(fits))
        return;
    const Meters before = books.metersOnDisk();
    step([&] { addTo(s.creditCoins, kCoinPress); });
    step([&] { addTo(s.amountInvested, kCoinPress); });
    books.keepEvent(moneyEntry(s, JournalKind::Coin, kCoinPress, before, books.metersOnDisk()));
    m.showCredit();
    m.tell(CabinetEvent::CoinIn);
    // The window takes the keys again; a button that has the focus keeps it
    // (as the old forms did), so a player at the keyboard stays in place.
    m_window.activateWindow();
    m.mode().setWinToGamble(false);
    m.mode().keysBack();
}

void MoneyIn::note()
{
    MachineState& s = m.state();
    Bookkeeper& books = m.books();
    m.click();
    // The note is weighed before anything is booked, so that no moment (a
    // save, a close while the message is up) ever sees a note half taken.
    // A credit that cannot take it at all is over the limit too.
    std::int32_t credit = 0;
    const bool creditFits = step([&] { credit = checkedAdd<std::int32_t>(s.creditCoins, kNotePress); });
    if (!creditFits || credit > kNoteCreditLimit) {
        m.inform(texts::kNoteLimit);
        return;
    }
    if (m.refuseUnlessBooked(step([&] { checkedAdd<std::int32_t>(s.amountInvested, kNotePress); })))
        return;
    m.showNoMoney(false);
    const Meters before = books.metersOnDisk();
    s.creditCoins = credit;
    step([&] { addTo(s.amountInvested, kNotePress); });
    books.keepEvent(moneyEntry(s, JournalKind::Note, kNotePress, before, books.metersOnDisk()));
    m.showCredit();
    m.tell(CabinetEvent::NoteIn);
    m.mode().keysBack();
}

} // namespace morvessa
