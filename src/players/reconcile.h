#pragma once

#include "engine/journal.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace morvessa {

// One slot's journal read a page at a time: its `count` newest entries
// before `beforeSeq`, newest first; `ok` false when it could not be read.
using JournalPages = std::function<std::vector<JournalEntry>(std::int64_t beforeSeq, int count, bool* ok)>;

// The start-up check of a slot's record against its journal: see
// RollForward. Reads back from the newest entry only as far as the chain
// goes. A journal that cannot be read reads as NoJournal.
Reconcile reconcileWithJournal(const PlayerRecord& record, const JournalPages& pages);

} // namespace morvessa
