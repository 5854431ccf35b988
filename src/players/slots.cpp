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
    static_cast<PlayerRecord&>(s) = PlayerRecord{};
    s.soundOn = soundOn;
    s.reelSpeed = 0;

    const std::string section = sectionOfSlot(s.playerSlot);
    std::string spinCount = store.read(section, keys::howManySpins);
    const auto read16 = [&](std::string_view key, std::int16_t& into) {
        if (const auto v = parseInt16(store.read(section, key)))
            into = *v;
        else
            s.reelSpeed = 1;
    };
    const auto read32 = [&](std::string_view key, std::int32_t& into) {
        if (const auto v = parseInt32(store.read(section, key)))
            into = *v;
        else
            s.reelSpeed = 1;
    };
    read16(keys::soundOnOff, s.soundOn);
    read16(keys::machinePay, s.machinePay);
    read16(keys::winRoll, s.winRollMode);
    read16(keys::reelSpeed, s.reelSpeed);
    read32(keys::amountInvested, s.amountInvested);
    read32(keys::wager, s.totalWagered);
    read32(keys::total, s.totalWon);
    read32(keys::bank, s.creditCoins);
    read32(keys::games, s.gamesPlayed);
    s.currentPlayer = store.read(section, keys::currentPlayer);
    return spinCount;
}

void resetStatistics(PlayerRecord& r)
{
    r.machinePay = 4;
    r.amountInvested = 0;
    r.gamesPlayed = 0;
    r.totalWagered = 0;
    r.totalWon = 0;
    r.creditCoins = 0;
}

} // namespace morvessa
