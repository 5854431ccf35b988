#include "players/reconcile.h"

#include <algorithm>
#include <limits>

namespace morvessa {

Reconcile reconcileWithJournal(const PlayerRecord& record, const JournalPages& pages)
{
    // Back from the newest entry a page at a time, as far as the chain goes:
    // a record in step needs one entry, so the pages start small and grow.
    int page = 4;
    RollForward walk(metersOf(record));
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    for (;;) {
        bool ok = true;
        const auto entries = pages(before, page, &ok);
        if (!ok)
            return {}; // unreadable: as if nothing were journaled, the record left alone
        bool more = true;
        for (const JournalEntry& e : entries)
            if (!(more = walk.take(e)))
                break;
        if (!more || static_cast<int>(entries.size()) < page)
            break;
        before = entries.back().seq;
        page = std::min(page * 8, 4096);
    }
    return walk.result();
}

} // namespace morvessa
