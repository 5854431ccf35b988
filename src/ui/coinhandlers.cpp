// Money in and lines chosen: the coin and note buttons and the line buttons.

#include "engine/money.h"
#include "engine/step.h"
#include "ui/mainwindow.h"
#include "ui/texts.h"

namespace morvessa {

namespace {

constexpr std::int32_t kNoteCreditLimit = 500000;

} // namespace

void MainWindow::payline_Click(int index)
{
    step([&] {
        constexpr std::int16_t lines[5] = {1, 5, 10, 15, 25};
        if (index < 1 || index > 5)
            failStep("no such line button");
        s.linesPlayed = lines[index - 1];
    });
    setLineMarkers(false);
    for (auto* box : flasher)
        box->hide();
}

void MainWindow::COINSIN_Click()
{
    pannomoney->hide();
    const bool fits = step([&] {
        checkedAdd<std::int32_t>(s.creditCoins, kCoinPress);
        checkedAdd<std::int32_t>(s.amountInvested, kCoinPress);
    });
    if (refuseUnlessBooked(fits))
        return;
    const Meters before = metersOnDisk();
    step([&] { addTo(s.creditCoins, kCoinPress); });
    step([&] { addTo(s.amountInvested, kCoinPress); });
    keepEvent(moneyEntry(s, JournalKind::Coin, kCoinPress, before, metersOnDisk()));
    showCredit();
    setFocus();
    doublebutton->setEnabled(false);
    setKeyPreview(true);
}

void MainWindow::notes_Click()
{
    m_sounds.play(SoundBank::kClick, s.soundOn);
    // The note is weighed before anything is booked, so that no moment (a
    // save, a close while the message is up) ever sees a note half taken.
    // A credit that cannot take it at all is over the limit too.
    std::int32_t credit = 0;
    const bool creditFits = step([&] { credit = checkedAdd<std::int32_t>(s.creditCoins, kNotePress); });
    if (!creditFits || credit > kNoteCreditLimit) {
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                              texts::kNoteLimit);
        return;
    }
    if (refuseUnlessBooked(step([&] { checkedAdd<std::int32_t>(s.amountInvested, kNotePress); })))
        return;
    pannomoney->hide();
    const Meters before = metersOnDisk();
    s.creditCoins = credit;
    step([&] { addTo(s.amountInvested, kNotePress); });
    keepEvent(moneyEntry(s, JournalKind::Note, kNotePress, before, metersOnDisk()));
    showCredit();
    setKeyPreview(true);
}

} // namespace morvessa
