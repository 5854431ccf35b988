/*
 * Moves the mode through a spin, the gamble's close and the payline viewer, setting the phase and
 * the held flags together and then calling changed() once.
 */
#include "engine/windowmode.h"

namespace morvessa {

void WindowMode::startSpin()
{
    // Kept so that endSpin returns to the viewer when a bet pressed from code spun there.
    m_beforeSpin = m_phase;
    m_phase = Phase::Spinning;
    m_keyPreview = false;
    m_betsHeld = m_noteHeld = true;
    m_spinUnsettled = true;
    m_winToGamble = false;
    m_line1MarkerAwake = false;
    changed();
}

void WindowMode::endSpin()
{
    // Only while still Spinning, so a phase set during the spin's events is kept.
    if (m_phase == Phase::Spinning)
        m_phase = m_beforeSpin;
    changed();
}

void WindowMode::settleSpin()
{
    m_spinUnsettled = false;
    if (!m_autoplay) {
        m_betsHeld = m_noteHeld = false;
        m_keyPreview = true;
    }
    changed();
}

void WindowMode::closeGamble()
{
    m_phase = m_viewerOverGamble ? Phase::PaylineViewer : Phase::Idle;
    m_keyPreview = !m_viewerOverGamble;
    m_viewerOverGamble = false;
    // An unsettled spin keeps the bets held until settleSpin frees them.
    if (!m_spinUnsettled)
        m_betsHeld = false;
    changed();
}

void WindowMode::enterViewer()
{
    // Over a gamble the phase stays, so the stake stays open beneath the viewer.
    if (m_phase == Phase::GambleOpen || m_phase == Phase::GambleLost)
        m_viewerOverGamble = true;
    else
        m_phase = Phase::PaylineViewer;
    m_keyPreview = false;
    changed();
}

void WindowMode::leaveViewer()
{
    m_viewerOverGamble = false;
    if (m_phase == Phase::PaylineViewer)
        m_phase = Phase::Idle;
    m_keyPreview = !gambleShown();
    if (!m_spinUnsettled)
        m_betsHeld = m_noteHeld = false;
    m_line1MarkerAwake = true;
    changed();
}

} // namespace morvessa
