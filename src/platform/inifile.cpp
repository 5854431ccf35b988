#include "platform/inifile.h"

namespace morvessa {

namespace {

// After an '@' that starts a value (at `next`): whether QSettings takes it
// for a typed value. "@@" is a doubled '@' and "@String(" is plain text:
// QSettings wrote a name holding a NUL so (as earlier versions of the game
// did through it), and reads it back as that text.
bool typedAt(const QByteArray& data, qsizetype next)
{
    if (next < data.size() && data[next] == '@')
        return false;
    return !data.mid(next).startsWith("String(");
}

} // namespace

// The logical lines of an INI file that hold a typed value: an '@' at the
// start of the value, or of one of its comma-separated parts, that is not
// doubled. QSettings decodes those into other types (and a crafted one can
// ask it for any amount of memory); the game writes every value as text and
// doubles a leading '@', and so did QSettings for the versions before, so a
// value like this is none the game wrote. Returned as [begin, end) byte
// ranges, the line break included, followed as QSettings follows them: a
// backslash takes the next character (a line break too) into the value, a
// quote opens and closes a quoted part, a semicolon outside quotes starts a
// comment.
std::vector<std::pair<qsizetype, qsizetype>> typedValueLines(const QByteArray& data)
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype begin = i;
        bool inValue = false;
        bool partStart = false;
        bool inQuotes = false;
        bool typed = false;
        bool comment = false;
        bool section = false;
        bool lineStart = true;
        while (i < n) {
            const char c = data[i];
            if (c == '\n' || c == '\r') {
                while (i < n && (data[i] == '\n' || data[i] == '\r'))
                    ++i;
                break;
            }
            ++i;
            if (comment || section)
                continue;
            if (lineStart && (c == ' ' || c == '\t'))
                continue;
            if (lineStart) {
                lineStart = false;
                if (c == '[') {
                    section = true;
                    continue;
                }
                if (c == ';') {
                    comment = true;
                    continue;
                }
            }
            if (!inValue) {
                if (c == '\\' && i < n)
                    ++i;
                else if (c == '=')
                    inValue = partStart = true;
                else if (c == ';')
                    comment = true;
                continue;
            }
            if (partStart) {
                if (c == ' ' || c == '\t')
                    continue;
                if (c == '\\' && i < n && (data[i] == '\n' || data[i] == '\r')) {
                    // A continued line: the part starts on the next one.
                    const char next = data[i++];
                    if (i < n && ((next == '\r' && data[i] == '\n') || (next == '\n' && data[i] == '\r')))
                        ++i;
                    continue;
                }
                partStart = false;
                if (c == '"') {
                    inQuotes = true;
                    // The quoted text's first character is the part's first.
                    if (i < n && data[i] == '@' && typedAt(data, i + 1))
                        typed = true;
                    continue;
                }
                if (c == '@' && typedAt(data, i))
                    typed = true;
            }
            if (c == '\\') {
                // An escaped line break continues the line; an escaped
                // CR LF is one break.
                if (i < n) {
                    const char next = data[i++];
                    if (i < n && ((next == '\r' && data[i] == '\n') || (next == '\n' && data[i] == '\r')))
                        ++i;
                }
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && c == ',') {
                partStart = true;
            } else if (!inQuotes && c == ';') {
                comment = true;
            }
        }
        if (typed)
            found.emplace_back(begin, i);
    }
    return found;
}

} // namespace morvessa
