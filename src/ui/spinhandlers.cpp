// The press of a bet button and the spin it runs, from the bet check to the
// paid result, and the reel animation.

#include "engine/money.h"
#include "engine/reelanimation.h"
#include "engine/spin.h"
#include "engine/step.h"
#include "ui/mainwindow.h"
#include "ui/texts.h"

#include <algorithm>
#include <cstdint>

namespace morvessa {

// The window's part at the points of the spin chain where it acts.
struct MainWindow::SpinHooks {
    MainWindow& w;

    // The start of each chain: presentation stopped, markers and boxes reset.
    void chainStarting()
    {
        ++w.m_spinChains;
        step([&] { w.doublebutton->setEnabled(false); });
        w.tmrlineflash->stop();
        w.Tmrscatters->stop();
        w.timerwild->stop();
        for (int line = 1; line <= kLineCount; ++line)
            w.lin[line]->show();
        step([&] { w.lin(26)->setPixmap(w.m_art.lineMarker(1)); });
        for (auto* segment : w.Lineflash)
            segment->hide();
        w.m_platform.processEvents();
        const QPixmap gold = w.m_art.scatterFrame(11);
        for (auto* box : w.flasher) {
            box->hide();
            box->setPixmap(gold);
        }
        w.Tmrscatters->stop();
    }
    void scatterPaid() { w.Tmrscatters->start(); }
    void betBooked() { w.showTotalBet(); }
};

void MainWindow::play_Click(int index)
{
    if (m_shutDown || m_closeRequested)
        return;   // no spin starts once the window is closing
    if (m_spinning || m_gamble != Gamble::Closed)
        return;   // never a spin inside a spin, nor one under an open gamble
    {
        Busy busy(*this);
        // Under autoplay a spin without a win presses its bet button again
        // as its handler's last step, so the next spin starts before the
        // handler ends. Nothing follows that press, so running the next spin
        // right here keeps that order at a constant depth, however long the
        // run of losing spins.
        while (index != 0)
            index = spinOnce(index);
    }
    afterHandler();
}

int MainWindow::spinOnce(int index)
{
    m_sounds.play(SoundBank::kClick, s.soundOn);
    s.autoplayTicks = 0;
    s.gambleStake = 0;
    s.winCounter = 0;
    step([&] { s.betPerLine = betOfButton(index); });

    bool shortOfCredit = false;
    step([&] { shortOfCredit = s.totalBet() > s.creditCoins; });
    if (shortOfCredit) {
        m_sounds.play(115, s.soundOn);
        pannomoney->show();
        pannomoney->raise();
        endAutoplay();
        m_platform.processEvents();
        return 0;
    }

    if (refuseUnlessBooked(meterRoomForSpin(s))) {
        endAutoplay();
        return 0;
    }

    m_spinning = true;
    pannomoney->hide();
    COINSIN->setEnabled(false);
    for (auto* b : play) b->setEnabled(false);
    for (auto* b : payline) b->setEnabled(false);
    notes->setEnabled(false);
    tmrlineflash->stop();
    Tmrscatters->stop();
    doublebutton->setEnabled(false);
    setMeter(LABWIN, texts::kGoodLuck);
    setMeter(lblwin, QStringLiteral(" "));
    showTotalBet();
    showCredit();
    Tmrwincounter->stop();

    s.scatterCell.fill(0);
    s.lineMatchCount.fill(0);
    setKeyPreview(false);

    SpinReel1();
    m_spinning = false;

    s.keyPressCount = 0;
    m_platform.processEvents();
    for (auto* marker : lin) marker->setEnabled(false);
    if (s.autoplayOn == 0) {
        for (auto* b : play) b->setEnabled(true);
        for (auto* b : payline) b->setEnabled(true);
        COINSIN->setEnabled(true);
        notes->setEnabled(true);
        setKeyPreview(true);
    }
    if (s.spinWin > 0 || s.autoplayOn <= 0 || m_closeRequested || m_gamble != Gamble::Closed)
        return 0;
    const int button = buttonOfBet(s.betPerLine);
    if (button == 1)
        m_platform.processEvents();
    return button;
}

void MainWindow::SpinReel1()
{
    const Meters before = metersOnDisk();
    PlatformRandom rng{m_platform};
    m_spinChains = 0;
    spinUntilAccepted(s, rng, SpinHooks{*this});
    // The result stands from here on: on disk it is whole, win included,
    // even while the reels still turn.
    m_winUnpaid = true;
    keepEvent(gameEntry(s, m_spinChains - 1, before, metersOnDisk()));
    EvaluateSpin();
}

// What the evaluation does once the payout control has let a result stand:
// credit shown, reels landed, win sound, win paid, presentation started.
void MainWindow::EvaluateSpin()
{
    showCredit();
    m_platform.processEvents();

    runReelAnimation();

    const int winSound = settleWinSound(s, tmrlineflash->isActive());
    if (winSound != 0)
        m_sounds.playAlways(winSound);

    m_platform.processEvents();
    step([&] { addTo(s.creditCoins, s.spinWin); });
    m_winUnpaid = false;
    keepRecord();
    setMeter(PANELBANK, QString::number(s.creditCoins));
    showTotalBet();
    if (s.spinWin < 1)
        setMeter(LABWIN, texts::kNoWin);
    else
        Tmrwincounter->start();

    if (s.spinWin > 0) {
        s.winCounterStep = 1;
        Tmrwincounter->start();
        timerwild->start();
        tmrlineflash->start();
        doublebutton->setEnabled(true);
    } else {
        doublebutton->setEnabled(false);
        setMeter(LABWIN, texts::kNoWin);
    }
}

void MainWindow::placeStrip(int r, std::int32_t topTwips)
{
    // Twips to pixels, to the nearest pixel: some speeds step by thirds.
    const int y = static_cast<int>(std::lround(static_cast<double>(topTwips) / kTwipsPerPixel));
    reel(r)->move(0, y);
}

void MainWindow::runReelAnimation()
{
    const auto plan = reelAnimationPlan(s.reelTargetTop, s.reelSpeed);
    // The waits are kept against the animation's start, not one after the
    // other: painting eats into each wait instead of adding to it, so the
    // spin keeps its pace. A placement that is late still shows, with no
    // wait after it.
    const std::int64_t start = m_platform.monotonicMs();
    std::int64_t due = 0;
    for (const ReelPlacement& p : plan) {
        if (m_closeRequested)
            break;   // the player is leaving: land the reels at once
        if (p.landingSound)
            m_sounds.play(116, s.soundOn);
        for (int r = 1; r <= kReelCount; ++r)
            if (const auto& top = p.top[static_cast<std::size_t>(r - 1)])
                placeStrip(r, *top);
        // Each placement must reach the screen now: no events run meanwhile.
        for (auto* window : Picture)
            window->repaint();
        due += p.waitMs;
        const std::int64_t left = due - (m_platform.monotonicMs() - start);
        m_platform.sleepMs(static_cast<int>(std::max<std::int64_t>(left, 0)));
    }
    for (int r = 1; r <= kReelCount; ++r)
        placeStrip(r, s.reelTargetTop[r]);
}

} // namespace morvessa
