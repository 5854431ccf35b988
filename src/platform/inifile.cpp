#include "platform/inifile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace morvessa {

namespace {

// Where QSettings' INI reader lets a line begin and end: the blanks it
// skips before a line, and the bytes that end, quote or escape one.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

struct Line {
    qsizetype start = 0;
    qsizetype end = 0;     // where the next line's reading starts
    qsizetype equals = -1; // the first '=' outside quotes
};

// The next logical line from `pos`, split exactly as QSettings splits the
// file: blanks and comment lines before it skipped, a quote carrying it over
// line breaks, a backslash taking the next byte (a line break too) into it,
// and a ';' outside quotes ending it. False at the end of the file.
bool nextLine(const QByteArray& data, qsizetype& pos, Line& line)
{
    const qsizetype n = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < n && isBlank(data[line.start]))
        ++line.start;
    qsizetype i = line.start;
    bool ended = false;
    while (i < n && !ended) {
        const char c = data[i++];
        if (!isSpecial(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        } else if (c == '\\') {
            if (i < n) {
                const char escaped = data[i++];
                if (i < n && ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // ';' starting a line: a comment, to the line's end
            while (i < n && data[i] != '\n' && data[i] != '\r')
                ++i;
            while (i < n && isBlank(data[i]))
                ++i;
            line.start = i;
        } else if (!inQuotes) {
            --i;
            ended = true;
        }
    }
    pos = i;
    line.end = i;
    return i > line.start;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopBlanks(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
        text.chop(1);
}

// A value's text as QSettings makes it before it decides whether the text
// is a typed value: quotes removed, every escape undone (\x and octal
// escapes of any length, into 16 bits; an unknown escape drops its
// character), blanks around the parts of a list dropped. One text, or the
// parts of a list.
QStringList unescaped(const QByteArray& value)
{
    QStringList parts;
    QString text;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    const qsizetype n = value.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < n) {
        const char c = value[i];
        if (c == '\\') {
            if (++i >= n)
                break;
            const char e = value[i++];
            static constexpr std::array<std::pair<char, char>, 11> kPlain{{{'a', '\a'},
                                                                           {'b', '\b'},
                                                                           {'f', '\f'},
                                                                           {'n', '\n'},
                                                                           {'r', '\r'},
                                                                           {'t', '\t'},
                                                                           {'v', '\v'},
                                                                           {'"', '"'},
                                                                           {'?', '?'},
                                                                           {'\'', '\''},
                                                                           {'\\', '\\'}}};
            bool plain = false;
            for (const auto& [code, meant] : kPlain)
                if (e == code) {
                    text += QLatin1Char(meant);
                    plain = true;
                }
            if (plain) {
                chopLimit = text.size();
                continue;
            }
            if ((e == 'x' && i < n && hexDigit(value[i]) >= 0) || (e >= '0' && e <= '7')) {
                const int base = e == 'x' ? 16 : 8;
                char16_t code = e == 'x' ? 0 : static_cast<char16_t>(e - '0');
                for (int d = 0; i < n && (d = hexDigit(value[i])) >= 0 && d < base; ++i)
                    code = static_cast<char16_t>(code * base + d);
                text += QChar(code);
                chopLimit = text.size();
                continue;
            }
            if ((e == '\n' || e == '\r') && i < n && (value[i] == '\n' || value[i] == '\r') && value[i] != e)
                ++i;
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            chopLimit = text.size();
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(text, chopLimit);
            isList = true;
            parts << text;
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && value[j] != '\\' && value[j] != '"' && value[j] != ',')
            ++j;
        text += QString::fromUtf8(value.constData() + i, j - i);
        i = j;
    }
    if (!quoted)
        chopBlanks(text, chopLimit);
    if (isList || parts.isEmpty())
        parts << text;
    return parts;
}

// Whether QSettings would decode this text into something other than text:
// any '@' at its start but a doubled one, and "@String(", which is text.
// A byte that is no UTF-8 does not hide an '@' behind it either, however a
// later Qt decodes it.
bool typed(QString text)
{
    text.remove(QChar::ReplacementCharacter);
    return text.startsWith(QLatin1Char('@')) && !text.startsWith(QLatin1String("@@"))
        && !text.startsWith(QLatin1String("@String("));
}

} // namespace

// The logical lines of an INI file that hold a typed value, found on the
// text QSettings would decode: each line split as it splits them, its value
// unescaped as it unescapes it, then the text (or each part of a list)
// judged as it judges it. QSettings decodes those into other types (and a
// crafted one can ask it for any amount of memory); the game writes every
// value as text and doubles a leading '@', and so did QSettings for the
// versions before, so a value like this is none the game wrote. Returned
// as [begin, end) byte ranges, a line break that ends the line included:
// taking them out leaves every other line to be read as it was.
std::vector<std::pair<qsizetype, qsizetype>> typedValueLines(const QByteArray& data)
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    Line line;
    while (nextLine(data, pos, line)) {
        if (data[line.start] == '[' || line.equals < 0)
            continue; // a section's name, or no value: never decoded
        const QByteArray value = data.mid(line.equals + 1, line.end - line.equals - 1);
        const QStringList parts = unescaped(value);
        bool any = false;
        for (const QString& part : parts)
            any = any || typed(part);
        if (!any)
            continue;
        qsizetype end = line.end;
        while (end < data.size() && (data[end] == '\n' || data[end] == '\r'))
            ++end;
        found.emplace_back(line.start, end);
    }
    return found;
}

} // namespace morvessa
