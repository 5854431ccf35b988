#pragma once

#include "players/record.h"

#include <optional>
#include <string>
#include <string_view>

namespace morvessa {

// Keeps the player's record on disk: every event that changes money or
// statistics hands over the record as it must stand now, and the keeper
// commits it. A save that fails is reported once, when saving goes from
// working to failing; every later save tries again, and the first one that
// works makes the keeper quiet again.
class RecordKeeper {
public:
    explicit RecordKeeper(Store& store)
        : m_store(store)
    {
    }

    struct Outcome {
        bool saved = true;
        bool firstFailure = false; // tell the player now
        std::string reason;        // why it failed, for the player
    };

    // Writes the record to `section` and commits it. A record identical to
    // the one last committed there is not written again.
    Outcome save(std::string_view section, const PlayerRecord& record,
                 SaveVariant variant = SaveVariant::WithoutSpinCount, std::string_view spinCountText = {});
    // Commits whatever else was written to the store (the autoplay notice).
    Outcome commit();

    bool failing() const { return m_failing; }
    std::string location() const { return m_store.location(); }
    Store& store() { return m_store; }

private:
    struct Saved {
        std::string section;
        PlayerRecord record;
        SaveVariant variant;
        std::string spinCountText;
        bool operator==(const Saved&) const = default;
    };

    Store& m_store;
    bool m_failing = false;
    std::optional<Saved> m_onDisk;
};

} // namespace morvessa
