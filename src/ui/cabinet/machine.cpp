/*
 * Ties the platform, the state, the mode and the books into one object, and turns every mode
 * change into the modeChanged signal. The destructor clears that callback before the members are
 * destroyed.
 */
#include "ui/cabinet/machine.h"

#include "engine/step.h"
#include "ui/shared/texts.h"

#include <QWidget>

namespace morvessa {

Machine::Machine(Platform& platform, MachineState& state, QWidget& window)
    : QObject(nullptr)
    , m_platform(platform)
    , s(state)
    , m_window(window)
    , m_books(platform, state, m_mode, window)
{
    setObjectName(QStringLiteral("machine"));
    m_mode.onChange([this] { emit modeChanged(); });
}

Machine::~Machine() { m_mode.onChange({}); }

void Machine::showTotalBet()
{
    step([&] { emit totalBetShown(s.totalBet()); });
}

// Returns true to refuse: when booked is false, the player is told the meters are full and true
// comes back.
bool Machine::refuseUnlessBooked(bool booked)
{
    if (!booked)
        inform(texts::kMetersFull);
    return !booked;
}

void Machine::inform(const QString& text)
{
    m_platform.messageBox(&m_window, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle, text);
}

} // namespace morvessa
