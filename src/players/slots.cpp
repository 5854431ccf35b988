/*
 * Maps slot text to slot numbers, loads another slot's record into the machine state, and clears a
 * record's statistics, all through kRecordFields.
 */
#include "players/slots.h"

#include "players/record.h"

namespace morvessa {

std::optional<int> slotNumber(std::string_view playerSlot)
{
    for (int n = 1; n <= kSlotCount; ++n)
        if (playerSlot == std::to_string(n))
            return n;
    return std::nullopt;
}

std::string changeSlot(Store& store, MachineState& s, int n)
{
    s.playerSlot = std::to_string(n);
    const std::int16_t soundOn = s.soundOn;
    // Assigning to the PlayerRecord base resets only the record part of the state; soundOn is
    // copied out and back around it.
    static_cast<PlayerRecord&>(s) = PlayerRecord{};
    s.soundOn = soundOn;
    s.reelSpeed = 0;

    const std::string section = sectionOfSlot(s.playerSlot);
    std::string spinCount = store.read(section, keys::howManySpins);
    // Every read that fails puts the reel speed back to 1, where it fails.
    readRecord(store, section, s, [&s] { s.reelSpeed = 1; });
    return spinCount;
}

void resetStatistics(PlayerRecord& r)
{
    // This resets every wide meter to 0 and machinePay to 4; soundOn, winRoll and reelSpeed keep
    // their values.
    for (const RecordField& f : kRecordFields)
        if (f.wide || f.key == keys::machinePay)
            setField(f, r, f.fresh);
}

} // namespace morvessa
