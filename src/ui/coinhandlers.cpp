// Money in and lines chosen: the coin and note buttons and the line buttons.

#include "engine/money.h"
#include "engine/step.h"
#include "ui/mainwindow.h"
#include "ui/texts.h"

namespace morvessa {

namespace {

constexpr std::int32_t kCoinPress = 25;
constexpr std::int32_t kNotePress = 50000;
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
    step([&] { addTo(s.creditCoins, kCoinPress); });
    step([&] { addTo(s.amountInvested, kCoinPress); });
    showCredit();
    setFocus();
    doublebutton->setEnabled(false);
    setKeyPreview(true);
}

void MainWindow::notes_Click()
{
    m_sounds.play(SoundBank::kClick, s.soundOn);
    // A credit that cannot take the note at all is refused like one over the
    // limit, and nothing is taken off afterwards.
    const bool added = step([&] { addTo(s.creditCoins, kNotePress); });
    if (added && s.creditCoins <= kNoteCreditLimit) {
        pannomoney->hide();
        step([&] { addTo(s.amountInvested, kNotePress); });
        showCredit();
        setKeyPreview(true);
        return;
    }
    m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                          texts::kNoteLimit);
    if (added)
        step([&] { subtractFrom(s.creditCoins, kNotePress); });
}

} // namespace morvessa
