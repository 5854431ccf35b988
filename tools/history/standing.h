#pragma once

#include <QStringList>

namespace morvessa {

class JournalStore;

// morvessa-history --standing [--slot N] [--json]: the player's spins from
// the journal against the exact distribution of results of those spins.
// `arguments` without the program name; returns the exit status.
int standingMain(const QStringList& arguments);

} // namespace morvessa
