/*
 * Reads, checks, writes and summarizes a player's record through the kRecordFields table, so that
 * every read and every save walks the same keys in the same order. fieldValue and setField reach
 * whichever 16-bit or 32-bit member a field names. parseField admits stored text only within the
 * field's range. readRecord, loadStartRecord, unreadableNumbers and recordStarts all build on that
 * gate. Sections come from sectionOfSlot: slots 1..kSlotCount map to "playerN", and any other text
 * maps to "player".
 */
#include "players/record.h"

#include <stdexcept>

namespace morvessa {

// A narrow member widens to 32 bits without loss, so callers handle one integer type for both
// widths.
std::int32_t fieldValue(const RecordField& f, const PlayerRecord& r) { return f.narrow ? r.*f.narrow : r.*f.wide; }

void setField(const RecordField& f, PlayerRecord& r, std::int32_t v)
{
    // The narrow cast keeps only values that fit 16 bits; the callers shown pass parsed values
    // within the field's range, fresh values or atStart results.
    if (f.narrow)
        r.*f.narrow = static_cast<std::int16_t>(v);
    else
        r.*f.wide = v;
}

std::optional<std::int32_t> parseField(const RecordField& f, std::string_view text)
{
    // A narrow field parses as 16-bit text, so text outside that width already fails here; the
    // range check then rejects, for example, "-5" for a meter whose least is 0.
    const auto v = f.narrow ? std::optional<std::int32_t>(parseInt16(text)) : parseInt32(text);
    if (!v || *v < f.least || *v > f.most)
        return std::nullopt;
    return v;
}

const RecordField& recordField(std::string_view key)
{
    for (const RecordField& f : kRecordFields)
        if (f.key == key)
            return f;
    // Only the keys:: constants that appear in the table are passed here; any other key throws.
    throw std::invalid_argument("no record field " + std::string(key));
}

std::string sectionOfSlot(std::string_view playerSlot)
{
    // Only an exact match counts, so "01" or " 1" names no slot and falls through to "player".
    for (int n = 1; n <= kSlotCount; ++n)
        if (playerSlot == std::to_string(n))
            return "player" + std::to_string(n);
    return "player";
}

// A field that fails keeps the member's earlier value and fires onFailedRead at its place in table
// order; currentPlayer is read as plain text and is never counted.
int readRecord(Store& store, std::string_view section, PlayerRecord& r, const std::function<void()>& onFailedRead)
{
    int failed = 0;
    const auto fail = [&] {
        ++failed;
        if (onFailedRead)
            onFailedRead();
    };
    for (const RecordField& f : kRecordFields) {
        if (const auto v = parseField(f, store.read(section, f.key)))
            setField(f, r, *v);
        else
            fail();
    }
    r.currentPlayer = store.read(section, keys::currentPlayer);
    return failed;
}

void loadStartRecord(Store& store, MachineState& s)
{
    s.playerSlot = "1";
    // machinePay is set to 4 before the read, so a missing or damaged stored value leaves 4.
    const RecordField& pay = recordField(keys::machinePay);
    setField(pay, s, pay.fresh);
    readRecord(store, sectionOfSlot(s.playerSlot), s);
    // atStart runs after the read: a stored machinePay of 0 becomes 4, and a reelSpeed of -3
    // becomes 1.
    for (const RecordField& f : kRecordFields)
        if (f.atStart)
            setField(f, s, f.atStart(fieldValue(f, s)));
}

std::string unreadableNumbers(Store& store)
{
    std::string found;
    const auto check = [&](std::string_view section, const RecordField& f) {
        const std::string text = store.read(section, f.key);
        // Empty text is skipped; only text that is present but fails parseField is listed, for
        // example "player2/bank=-7".
        if (!text.empty() && !parseField(f, text))
            found.append(section).append("/").append(f.key).append("=").append(text).append("\n");
    };
    for (int slot = 1; slot <= kSlotCount; ++slot)
        for (const RecordField& f : kRecordFields)
            check(sectionOfSlot(std::to_string(slot)), f);
    // The notice's one flag is a 16-bit number like the record's narrow ones.
    check(keys::noticeSection,
          RecordField{keys::autoplayNotice, &PlayerRecord::soundOn, nullptr, 0, fields::kNarrowLeast,
                      fields::kNarrowMost, nullptr});
    return found;
}

std::vector<JournalEntry> recordStarts(Store& store)
{
    std::vector<JournalEntry> starts;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        PlayerRecord r;
        readRecord(store, sectionOfSlot(std::to_string(slot)), r);
        // A slot whose meters equal a default Meters gets no Start entry.
        if (metersOf(r) == Meters{})
            continue;
        JournalEntry start;
        start.kind = JournalKind::Start;
        start.slot = slot;
        start.player = r.currentPlayer;
        // before equals after, because a Start entry carries meters with no event between them.
        start.before = start.after = metersOf(r);
        starts.push_back(std::move(start));
    }
    return starts;
}

void saveRecord(Store& store, std::string_view section, const PlayerRecord& r, SaveVariant variant,
                std::string_view spinCountText)
{
    // The spin count goes first and currentPlayer goes last, around the fields in table order.
    if (variant == SaveVariant::WithSpinCount)
        store.write(section, keys::howManySpins, spinCountText);
    for (const RecordField& f : kRecordFields)
        store.write(section, f.key, std::to_string(fieldValue(f, r)));
    store.write(section, keys::currentPlayer, r.currentPlayer);
}

} // namespace morvessa
