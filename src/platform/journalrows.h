#pragma once

// What the journal store's pieces share (the file, the writer, the upkeep,
// the reader): how an entry is kept in a row and read back, how SQLite says
// a file is damaged, and the whole-file check. Not for use outside the store.

#include "engine/journal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3_context;
struct sqlite3_value;

namespace morvessa::journalrows {

// The columns of an entry in the order entryFrom reads them.
extern const QString kColumns;

bool isDamageCode(int code);
bool isUnreadable(const QSqlError& e);
bool isIoError(const QSqlError& e);
// SQLITE_CORRUPT: pages that do not hang together (or one that could not be
// read), where SQLITE_NOTADB is a file that never was a database.
bool isCorrupt(const QSqlError& e);

// The whole-file check, PRAGMA quick_check, and what it found.
struct WholeFileCheck {
    bool whole = false;
    bool damaged = false; // not whole, and not for a failed read
    QString error;
};

// A page that could not be read shows in the check's report as "unable to
// get the page. error code=266" (a failed read, EIO): that is the disk, not
// the file, and a passing fault reads fine the next time. So the check runs
// again, longer pauses apart, while a read fails; what it finds with every
// page read is damage. A read that fails outside the check is worse told:
// SQLite reports EIO on a page as SQLITE_CORRUPT ("database disk image is
// malformed"), so a damage code anywhere else only leads to the check.
constexpr int kCheckTries = 5;
constexpr int kCheckPauseMs = 200; // times the attempt: 200, 400, ... ms
// The game's own open, and a check while play waits, wait less.
constexpr int kOpenTries = 3;
constexpr int kOpenPauseMs = 50; // times the attempt

struct CheckPace {
    int tries = kCheckTries;
    int pauseMs = kCheckPauseMs;
    // Whether a check that SQLite could not even begin for damage is asked
    // again too (a page it needs first may be one the disk would not give):
    // where nobody waits for it, on the check's own thread.
    bool againOnDamage = false;
};
WholeFileCheck checkWholeFile(QSqlQuery& q, const std::function<bool()>& stop, CheckPace pace = {});
// The check on a connection of its own, opened read-only for it (the open
// tried as often as the check): what the file is, whatever the connection
// that failed made of it.
WholeFileCheck askWhole(const QString& path, CheckPace pace);

QString winningLinesText(const std::vector<WinningLine>& lines);
std::vector<WinningLine> parseWinningLines(const QString& text);
const QStringList& columnNames();
QString valueText(const QVariant& v);
JournalEntry entryFrom(const QSqlQuery& q);
void wellFormedEntry(sqlite3_context* context, int argc, sqlite3_value** argv);
QString notNull(const QString& text);
QString connectionName();

} // namespace morvessa::journalrows
