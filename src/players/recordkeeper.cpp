/*
 * Writes the record and commits the store, skipping a save identical to the last committed one,
 * and tracks failing commits so that only the first failure in a run is flagged.
 */
#include "players/recordkeeper.h"

namespace morvessa {

RecordKeeper::Outcome RecordKeeper::save(std::string_view section, const PlayerRecord& record, SaveVariant variant,
                                         std::string_view spinCountText)
{
    Saved wanted{std::string(section), record, variant, std::string(spinCountText)};
    // While commits fail, even an identical record is written again, because the earlier attempt
    // never reached disk.
    if (!m_failing && m_onDisk == wanted)
        return {};
    saveRecord(m_store, section, record, variant, spinCountText);
    // Cleared before committing, so a failed commit never leaves a stale match behind.
    m_onDisk.reset();
    Outcome outcome = commit();
    if (outcome.saved)
        m_onDisk = std::move(wanted);
    return outcome;
}

RecordKeeper::Outcome RecordKeeper::commit()
{
    Outcome outcome;
    if (const auto failure = m_store.commit()) {
        outcome.saved = false;
        // firstFailure is true only when the previous commit succeeded.
        outcome.firstFailure = !m_failing;
        outcome.reason = *failure;
        m_failing = true;
    } else {
        m_failing = false;
    }
    return outcome;
}

} // namespace morvessa
