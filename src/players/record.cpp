#include "players/record.h"

#include <array>
#include <optional>

namespace morvessa {

namespace {

// Credit and statistics only ever grow from 0 (a reset puts them back): a
// negative one is none the game wrote.
std::optional<std::int32_t> parseMeter(std::string_view text)
{
    const auto v = parseInt32(text);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

} // namespace

std::string sectionOfSlot(std::string_view playerSlot)
{
    for (const char* digit : {"1", "2", "3", "4", "5", "6"})
        if (playerSlot == digit)
            return std::string("player") + digit;
    return "player";
}

int readRecord(Store& store, std::string_view section, PlayerRecord& r, const std::function<void()>& onFailedRead)
{
    int failed = 0;
    const auto fail = [&] {
        ++failed;
        if (onFailedRead)
            onFailedRead();
    };
    const auto read16 = [&](std::string_view key, std::int16_t& into) {
        if (const auto v = parseInt16(store.read(section, key)))
            into = *v;
        else
            fail();
    };
    const auto read32 = [&](std::string_view key, std::int32_t& into) {
        if (const auto v = parseMeter(store.read(section, key)))
            into = *v;
        else
            fail();
    };
    read16(keys::soundOnOff, r.soundOn);
    read16(keys::machinePay, r.machinePay);
    read16(keys::winRoll, r.winRollMode);
    read16(keys::reelSpeed, r.reelSpeed);
    read32(keys::amountInvested, r.amountInvested);
    read32(keys::wager, r.totalWagered);
    read32(keys::total, r.totalWon);
    read32(keys::bank, r.creditCoins);
    read32(keys::games, r.gamesPlayed);
    r.currentPlayer = store.read(section, keys::currentPlayer);
    return failed;
}

void loadStartRecord(Store& store, MachineState& s)
{
    s.playerSlot = "1";
    s.machinePay = 4;
    readRecord(store, sectionOfSlot(s.playerSlot), s);
    if (s.machinePay == 0)
        s.machinePay = 4;
    if (s.reelSpeed < 1)
        s.reelSpeed = 1;
}

std::string unreadableNumbers(Store& store)
{
    std::string found;
    const auto check = [&](std::string_view section, std::string_view key, bool wide) {
        const std::string text = store.read(section, key);
        if (!text.empty() && !(wide ? parseMeter(text).has_value() : parseInt16(text).has_value()))
            found.append(section).append("/").append(key).append("=").append(text).append("\n");
    };
    for (const char* slot : {"1", "2", "3", "4", "5", "6"}) {
        const std::string section = sectionOfSlot(slot);
        for (std::string_view key : {keys::soundOnOff, keys::machinePay, keys::winRoll, keys::reelSpeed})
            check(section, key, false);
        for (std::string_view key : {keys::amountInvested, keys::wager, keys::total, keys::bank, keys::games})
            check(section, key, true);
    }
    check(keys::noticeSection, keys::autoplayNotice, false);
    return found;
}

std::vector<JournalEntry> recordStarts(Store& store)
{
    std::vector<JournalEntry> starts;
    for (int slot = 1; slot <= 6; ++slot) {
        PlayerRecord r;
        readRecord(store, sectionOfSlot(std::to_string(slot)), r);
        if (metersOf(r) == Meters{})
            continue;
        JournalEntry start;
        start.kind = JournalKind::Start;
        start.slot = slot;
        start.player = r.currentPlayer;
        start.before = start.after = metersOf(r);
        starts.push_back(std::move(start));
    }
    return starts;
}

void saveRecord(Store& store, std::string_view section, const PlayerRecord& r, SaveVariant variant,
                std::string_view spinCountText)
{
    if (variant == SaveVariant::WithSpinCount)
        store.write(section, keys::howManySpins, spinCountText);
    store.write(section, keys::soundOnOff, std::to_string(r.soundOn));
    store.write(section, keys::machinePay, std::to_string(r.machinePay));
    store.write(section, keys::winRoll, std::to_string(r.winRollMode));
    store.write(section, keys::reelSpeed, std::to_string(r.reelSpeed));
    store.write(section, keys::amountInvested, std::to_string(r.amountInvested));
    store.write(section, keys::wager, std::to_string(r.totalWagered));
    store.write(section, keys::total, std::to_string(r.totalWon));
    store.write(section, keys::bank, std::to_string(r.creditCoins));
    store.write(section, keys::games, std::to_string(r.gamesPlayed));
    store.write(section, keys::currentPlayer, r.currentPlayer);
}

} // namespace morvessa
