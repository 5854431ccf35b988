#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

namespace morvessa {

// The record's INI file as QSettings reads it: the logical lines that hold
// a value QSettings would decode into something other than text, judged on
// the text its own unescaping makes of the value (so "\x40", "\100" and
// every other spelling of an '@' count as one): an '@' not doubled at the
// start of the value or of one of its list's parts, other than the plain
// text of "@String(...)". As [begin, end) byte ranges with their line
// breaks. The game never writes one.
std::vector<std::pair<qsizetype, qsizetype>> typedValueLines(const QByteArray& data);

} // namespace morvessa
