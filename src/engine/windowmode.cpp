#include "engine/windowmode.h"

namespace morvessa {

void WindowMode::startSpin()
{
    m_beforeSpin = m_phase;
    m_phase = Phase::Spinning;
    m_keyPreview = false;
}

void WindowMode::endSpin()
{
    if (m_phase == Phase::Spinning)
        m_phase = m_beforeSpin;
}

void WindowMode::closeGamble()
{
    m_phase = m_viewerOverGamble ? Phase::PaylineViewer : Phase::Idle;
    m_keyPreview = !m_viewerOverGamble;
    m_viewerOverGamble = false;
}

void WindowMode::enterViewer()
{
    if (m_phase == Phase::GambleOpen || m_phase == Phase::GambleLost)
        m_viewerOverGamble = true;
    else
        m_phase = Phase::PaylineViewer;
    m_keyPreview = false;
}

void WindowMode::leaveViewer()
{
    m_viewerOverGamble = false;
    if (m_phase == Phase::PaylineViewer)
        m_phase = Phase::Idle;
    m_keyPreview = !gambleShown();
}

} // namespace morvessa
