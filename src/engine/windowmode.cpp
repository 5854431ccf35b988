#include "engine/windowmode.h"

namespace morvessa {

void WindowMode::startSpin()
{
    m_beforeSpin = m_phase;
    m_phase = Phase::Spinning;
    m_keyPreview = false;
    m_betsHeld = m_noteHeld = true;
    m_winToGamble = false;
    changed();
}

void WindowMode::endSpin()
{
    if (m_phase == Phase::Spinning)
        m_phase = m_beforeSpin;
    changed();
}

void WindowMode::settleSpin()
{
    if (m_autoplay)
        return;
    m_betsHeld = m_noteHeld = false;
    m_keyPreview = true;
    changed();
}

void WindowMode::closeGamble()
{
    m_phase = m_viewerOverGamble ? Phase::PaylineViewer : Phase::Idle;
    m_keyPreview = !m_viewerOverGamble;
    m_viewerOverGamble = false;
    m_betsHeld = false;
    changed();
}

void WindowMode::enterViewer()
{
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
    m_betsHeld = m_noteHeld = false;
    changed();
}

} // namespace morvessa
