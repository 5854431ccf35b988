// morvessa-history: a player's games from the game's journal, as a table, CSV
// or JSON, and an audit that proves the record's meters from the journal.

#include "engine/journal.h"
#include "engine/money.h"
#include "players/journalaudit.h"
#include "players/reconcile.h"
#include "players/record.h"
#include "engine/store.h"
#include "engine/suits.h"
#include "version.h"
#include "history/standing.h"
#include "platform/inifile.h"
#include "platform/journalstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace morvessa;

namespace {

// Printed by --help and after every usage error, which also prints the reason first.
constexpr const char* kUsage = "usage: morvessa-history [--player N] [--last N] [--format table|csv|json] [--audit]\n"
                               "       morvessa-history --standing [--slot N] [--json]\n"
                               "       morvessa-history --help | --version\n"
                               "\n"
                               "Shows player N's games (slot 1..6, default 1) from the game's journal,\n"
                               "oldest first; --last N only the last N. --format csv: a header and one line a\n"
                               "game; json: an array of games.\n"
                               "--audit checks the journal: each game's win scored again from its stops, every\n"
                               "entry's meters from its event, continuity from entry to entry, and the last\n"
                               "entry's meters against the player's record. Every mismatch is listed, and every\n"
                               "gap the journal names (events it could not write while play went on). Exit\n"
                               "code 1 on any mismatch or a journal that cannot be read, 3 on gaps alone.\n"
                               "Without --player it audits every player.\n"
                               "--standing: player N's spins against the exact math: see --standing --help.\n"
                               "\n"
                               "Journal: $XDG_DATA_HOME/Morvessa/journal.sqlite\n"
                               "Record:  $XDG_CONFIG_HOME/Morvessa/old.ini\n";

// A record file larger than this, 1 MiB, is refused; reads take at most one byte more than this.
constexpr qint64 kRecordLimit = 1024 * 1024;

// Exit status of an audit that found gaps the journal names and no mismatch.
constexpr int kExitGaps = 3;

// string_view need not end in a null, so its length is passed explicitly; the text is read as
// Latin-1.
QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// One stream on standard output shared by every printing function, so their output stays in order;
// it is buffered, and main flushes it before returning.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Text from the journal, the record or the environment as it may go to a
// terminal: control characters (C0, DEL, C1) written as \xHH, so that none
// moves the cursor, rings or ends a line, and a backslash doubled, so that
// the escapes read back one way.
QString visible(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The backslash is doubled before anything is escaped, so a real BEL, written \x07, never
        // reads the same as the four characters \x07 in the text, which come out as \\x07.
        if (u == u'\\')
            shown += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// The std::string is read as UTF-8 before it is escaped.
QString visible(const std::string& text) { return visible(QString::fromStdString(text)); }

// Returns 2, the exit status for any command line the tool cannot use.
int usageError(const QString& why)
{
    std::fprintf(stderr, "morvessa-history: %s\n%s", qUtf8Printable(visible(why)), kUsage);
    return 2;
}

// The record file under the user's generic config location, matching the $XDG_CONFIG_HOME path in
// the usage text.
QString recordPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Morvessa/old.ini");
}

// The record's meters as the store holds them; none when the slot has no
// record or a meter does not read as a number.
std::optional<Meters> recordMeters(int slot, QString& problem, std::optional<OwedGap>* owed = nullptr)
{
    // Checks run in order: the file exists, is a regular file within the size limit, holds no
    // typed value lines, has a section for the slot, and each meter field parses; the first
    // failure sets problem and returns none.
    const QFileInfo file(recordPath());
    if (!file.exists()) {
        problem = QStringLiteral("no record at %1").arg(recordPath());
        return std::nullopt;
    }
    // A pipe or a device would block the read, a huge file is no record.
    if (!file.isFile() || file.size() > kRecordLimit) {
        problem =
            QStringLiteral("%1 is not a record (%2)")
                .arg(recordPath(), file.isFile() ? QStringLiteral("over 1 MB") : QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    // What QSettings would decode as a typed value the game never wrote,
    // and decoding it can ask for any amount of memory: not read at all.
    {
        QFile raw(recordPath());
        if (!raw.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("%1 cannot be read: %2").arg(recordPath(), raw.errorString());
            return std::nullopt;
        }
        // Reads at most kRecordLimit plus one bytes, and refuses the record when typedValueLines
        // finds any line in them.
        if (!typedValueLines(raw.read(kRecordLimit + 1)).empty()) {
            problem = QStringLiteral("%1 holds a value the game never writes").arg(recordPath());
            return std::nullopt;
        }
    }
    QSettings settings(recordPath(), QSettings::IniFormat);
    // sectionOfSlot gives the settings group that holds this slot's record.
    const std::string section = sectionOfSlot(std::to_string(slot));
    settings.beginGroup(QString::fromStdString(section));
    // A section with no keys counts as no record for this player.
    if (settings.childKeys().isEmpty()) {
        problem = QStringLiteral("no record for player %1 in %2").arg(slot).arg(recordPath());
        return std::nullopt;
    }
    PlayerRecord record;
    // Only fields marked wide are read here; the rest are skipped.
    for (const RecordField& f : kRecordFields) {
        // The meters alone: the options are the game's business.
        if (!f.wide)
            continue;
        const QString key = latin(f.key);
        const QVariant v = settings.value(key);
        // QSettings hands back a value holding unquoted commas as a string list, so the list is
        // joined with commas again to give parseField the text as it stands in the file.
        const std::string text = v.typeId() == QMetaType::QStringList
            ? v.toStringList().join(QLatin1Char(',')).toStdString()
            : v.toString().toStdString();
        const auto n = parseField(f, text);
        // The first field that does not parse ends the read, and the problem names its key and
        // text.
        if (!n) {
            problem = QStringLiteral("player %1's record: %2 = \"%3\" is not a number")
                          .arg(slot)
                          .arg(key, QString::fromStdString(text));
            return std::nullopt;
        }
        setField(f, record, *n);
    }
    const Meters m = metersOf(record);
    // The gap is read only when the caller passes somewhere to put it; audit does, other callers
    // need not.
    if (owed)
        *owed = parseOwedGap(settings.value(latin(keys::journalGap)).toString().toStdString());
    return m;
}

// The slots that have a record of their own.
std::vector<int> slotsWithRecord()
{
    // An empty list when there is no regular record file or it is over the size limit.
    std::vector<int> out;
    const QFileInfo file(recordPath());
    if (!file.isFile() || file.size() > kRecordLimit)
        return out;
    // Never handed to QSettings with a value it would decode: the first
    // player's audit then says that the record cannot be read.
    QFile raw(recordPath());
    // A record that cannot be opened or holds typed values gives slot 1 alone, so the audit of
    // player 1 reports why.
    if (!raw.open(QIODevice::ReadOnly) || !typedValueLines(raw.read(kRecordLimit + 1)).empty())
        return {1};
    raw.close();
    QSettings settings(recordPath(), QSettings::IniFormat);
    // Every slot from 1 to kSlotCount whose section has at least one key.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        settings.beginGroup(QString::fromStdString(sectionOfSlot(std::to_string(slot))));
        if (!settings.childKeys().isEmpty())
            out.push_back(slot);
        settings.endGroup();
    }
    return out;
}

// UTC with milliseconds, for example 0 gives 1970-01-01T00:00:00.000Z.
QString timeText(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The reel stops joined with dashes, for example 3-17-0-9-22.
QString stopsText(const JournalEntry& g)
{
    QStringList s;
    for (int stop : g.stops)
        s << QString::number(stop);
    return s.join(QLatin1Char('-'));
}

QString symbolText(Symbol s)
{
    const std::string_view n = symbolName(s);
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

QString linesText(const JournalEntry& g)
{
    QStringList s;
    for (const WinningLine& w : g.winningLines)
        s << QStringLiteral("line %1: %2 x%3 = %4").arg(w.line).arg(symbolText(w.symbol)).arg(w.count).arg(w.pay);
    return s.join(QStringLiteral("; "));
}

// Unknown guess or card values are printed as "?" instead of a name.
QString guessesText(const std::vector<JournalEntry>& guesses)
{
    QStringList s;
    for (const JournalEntry& g : guesses)
        s << QStringLiteral("%1 on %2, drew %3: %4")
                 .arg(g.stake)
                 .arg(latin(guessName(g.guess, "?")), latin(suitName(g.card, "?")))
                 .arg(g.stakeAfter);
    return s.join(QStringLiteral("; "));
}

// A negative value marks the rejected count as unknown: "?" here, an empty CSV field, and null in
// JSON.
QString rejectedText(int rejected) { return rejected < 0 ? QStringLiteral("?") : QString::number(rejected); }

// Games in journal order, each with the guesses made on its win.
std::vector<RecalledGame> gamesOf(const std::vector<JournalEntry>& entries)
{
    std::vector<RecalledGame> games;
    for (const JournalEntry& e : entries) {
        if (e.kind == JournalKind::Game)
            games.push_back({e, {}});
        else if (e.kind == JournalKind::Guess && !games.empty())
            games.back().guesses.push_back(e);
    }
    return games;
}

// A CSV field as RFC 4180 has it: quoted when it holds a comma, a quote, a
// CR or an LF, its quotes doubled. The other control characters have no
// place in CSV and would reach a terminal raw: they are written as \xHH.
QString csvField(const QString& text)
{
    QString field;
    field.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // CR and LF stay as they are, since quoting carries them; every other control character is
        // written as \xHH.
        if (u != u'\r' && u != u'\n' && (u < 0x20 || (u >= 0x7f && u <= 0x9f)))
            field += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else
            field += c;
    }
    // Built once and kept, rather than compiled again for every field.
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\r\n]"));
    if (!field.contains(needsQuotes))
        return field;
    // Quotes are doubled and the field wrapped, so a,"b becomes "a,""b".
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void printTable(const std::vector<RecalledGame>& games)
{
    // In QString::arg a positive width right-aligns and a negative one left-aligns; the header
    // uses the same widths as the rows so the columns line up.
    out() << QStringLiteral("%1  %2  %3 %4  %5  %6 %7 %8 %9  %10  %11\n")
                 .arg(QStringLiteral("game"), 6)
                 .arg(QStringLiteral("time (UTC)"), -24)
                 .arg(QStringLiteral("lines"), 5)
                 .arg(QStringLiteral("bet"), 3)
                 .arg(QStringLiteral("stops"), -14)
                 .arg(QStringLiteral("pay"), 3)
                 .arg(QStringLiteral("rej"), 3)
                 .arg(QStringLiteral("win"), 6)
                 .arg(QStringLiteral("credit before"), 13)
                 .arg(QStringLiteral("credit after"), 12)
                 .arg(QStringLiteral("winning lines, scatters, gamble"));
    for (const RecalledGame& r : games) {
        const JournalEntry& g = r.game;
        QStringList notes;
        if (!g.winningLines.empty())
            notes << linesText(g);
        if (g.scatterPay > 0)
            notes << QStringLiteral("%1 scatters = %2").arg(g.scatterCount).arg(g.scatterPay);
        if (!r.guesses.empty())
            notes << QStringLiteral("gamble: ") + guessesText(r.guesses);
        // The game number shown is the games meter after this game.
        out() << QStringLiteral("%1  %2  %3 %4  %5  %6 %7 %8 %9  %10  %11\n")
                     .arg(g.after.games, 6)
                     .arg(timeText(g.timeMs), -24)
                     .arg(g.lines, 5)
                     .arg(g.betPerLine, 3)
                     .arg(stopsText(g), -14)
                     .arg(g.machinePay, 3)
                     .arg(rejectedText(g.rejected), 3)
                     .arg(g.win, 6)
                     .arg(QString::fromStdString(moneyText(g.before.credit)), 13)
                     .arg(QString::fromStdString(moneyText(g.after.credit)), 12)
                     .arg(notes.join(QStringLiteral(" | ")));
    }
}

void printCsv(const std::vector<RecalledGame>& games)
{
    // The header names five stop columns; each row writes one field per stop the entry holds.
    out() << "entry,time_utc,slot,player,game,lines,bet_per_line,stop1,stop2,stop3,stop4,stop5,machine_pay,"
             "rejected,scatter_count,scatter_pay,win,winning_lines,gamble,"
             "credit_before,credit_after,invested_after,wagered_after,won_after,games_after\n";
    for (const RecalledGame& r : games) {
        const JournalEntry& g = r.game;
        QStringList f;
        f << QString::number(g.seq) << timeText(g.timeMs) << QString::number(g.slot)
          << csvField(QString::fromStdString(g.player)) << QString::number(g.after.games) << QString::number(g.lines)
          << QString::number(g.betPerLine);
        for (int stop : g.stops)
            f << QString::number(stop);
        // Money here is written as raw meter numbers, not through moneyText as in the table.
        f << QString::number(g.machinePay) << (g.rejected < 0 ? QString() : QString::number(g.rejected))
          << QString::number(g.scatterCount) << QString::number(g.scatterPay) << QString::number(g.win)
          << csvField(linesText(g)) << csvField(guessesText(r.guesses)) << QString::number(g.before.credit)
          << QString::number(g.after.credit) << QString::number(g.after.invested) << QString::number(g.after.wagered)
          << QString::number(g.after.won) << QString::number(g.after.games);
        out() << f.join(QLatin1Char(',')) << '\n';
    }
}

QJsonObject metersJson(const Meters& m)
{
    return {{QStringLiteral("credit"), m.credit},
            {QStringLiteral("invested"), m.invested},
            {QStringLiteral("wagered"), m.wagered},
            {QStringLiteral("won"), m.won},
            {QStringLiteral("games"), m.games}};
}

// The whole array is built first and printed once, indented.
void printJson(const std::vector<RecalledGame>& games)
{
    QJsonArray array;
    for (const RecalledGame& r : games) {
        const JournalEntry& g = r.game;
        QJsonArray stops;
        for (int stop : g.stops)
            stops.append(stop);
        QJsonArray lines;
        for (const WinningLine& w : g.winningLines)
            lines.append(QJsonObject{{QStringLiteral("line"), w.line},
                                     {QStringLiteral("symbol"), symbolText(w.symbol)},
                                     {QStringLiteral("count"), w.count},
                                     {QStringLiteral("pay"), w.pay}});
        QJsonArray guesses;
        for (const JournalEntry& q : r.guesses)
            guesses.append(QJsonObject{{QStringLiteral("entry"), static_cast<qint64>(q.seq)},
                                       {QStringLiteral("stake"), q.stake},
                                       {QStringLiteral("guess"), latin(guessName(q.guess, "?"))},
                                       {QStringLiteral("card"), latin(suitName(q.card, "?"))},
                                       {QStringLiteral("stakeAfter"), q.stakeAfter},
                                       {QStringLiteral("before"), metersJson(q.before)},
                                       {QStringLiteral("after"), metersJson(q.after)}});
        // seq is cast to qint64 so that QJsonValue takes it as an integer.
        array.append(QJsonObject{{QStringLiteral("entry"), static_cast<qint64>(g.seq)},
                                 {QStringLiteral("time"), timeText(g.timeMs)},
                                 {QStringLiteral("slot"), g.slot},
                                 {QStringLiteral("player"), QString::fromStdString(g.player)},
                                 {QStringLiteral("game"), g.after.games},
                                 {QStringLiteral("lines"), g.lines},
                                 {QStringLiteral("betPerLine"), g.betPerLine},
                                 {QStringLiteral("stops"), stops},
                                 {QStringLiteral("machinePay"), g.machinePay},
                                 {QStringLiteral("rejected"), g.rejected < 0 ? QJsonValue() : QJsonValue(g.rejected)},
                                 {QStringLiteral("scatterCount"), g.scatterCount},
                                 {QStringLiteral("scatterPay"), g.scatterPay},
                                 {QStringLiteral("win"), g.win},
                                 {QStringLiteral("winningLines"), lines},
                                 {QStringLiteral("gamble"), guesses},
                                 {QStringLiteral("before"), metersJson(g.before)},
                                 {QStringLiteral("after"), metersJson(g.after)}});
    }
    out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The order matters: main combines players with std::max, so a single Mismatch outweighs Gaps, and
// Gaps outweigh Clean.
enum class Verdict { Clean, Gaps, Mismatch };

// The audit of one player.
Verdict audit(JournalStore& journal, int slot)
{
    bool read = true;
    // A journal that cannot be read for this player is a mismatch, since nothing can be proved
    // from it.
    const std::vector<JournalEntry> entries = journal.entries(slot, &read);
    if (!read) {
        out() << QStringLiteral("Player %1: MISMATCH the journal cannot be read: %2\n")
                     .arg(slot)
                     .arg(visible(journal.lastError()));
        return Verdict::Mismatch;
    }
    QString problem;
    std::optional<OwedGap> owed;
    const std::optional<Meters> record = recordMeters(slot, problem, &owed);
    // Events the journal could not take before the game ended (or was
    // killed), kept beside the record until the next start journals them:
    // the journal must lead to where they began, and they are named.
    const bool owing = record && owed && std::none_of(entries.begin(), entries.end(), [&](const JournalEntry& e) {
                           return e.kind == JournalKind::Gap && e.timeMs == owed->firstTimeMs
                               && e.before == owed->before;
                       });
    // While a gap is owed, the journal must end at the meters where the gap began, not at the
    // record, which already counts the unjournaled events.
    const auto findings = auditJournal(entries, owing ? std::optional<Meters>(owed->before) : record);
    const auto games = std::count_if(entries.begin(), entries.end(),
                                     [](const JournalEntry& e) { return e.kind == JournalKind::Game; });
    out() << QStringLiteral("Player %1: %2 entries, %3 games.\n").arg(slot).arg(entries.size()).arg(games);
    // A missing or unreadable record is reported here and makes the verdict a mismatch.
    if (!record)
        out() << QStringLiteral("  MISMATCH record: %1\n").arg(visible(problem));
    for (const AuditFinding& f : findings) {
        if (f.gap)
            out() << QStringLiteral("  GAP %1 at %2: %3\n").arg(visible(f.where), timeText(f.timeMs), visible(f.what));
        else
            out() << QStringLiteral("  MISMATCH %1: %2\n").arg(visible(f.where), visible(f.what));
    }
    // The gap kept beside the record is bounded as a journaled one is.
    bool owedMismatch = false;
    if (owing) {
        // The judge is fed every entry in order, so it can tell whether a gamble may still be open
        // when the journal ends.
        EntryJudge judge;
        for (const JournalEntry& e : entries)
            judge.judge(e);
        // gapProblem returns an empty text when the owed events could lead from the gap's before
        // meters to the record; any text is the reason they could not.
        const std::string why = gapProblem(owed->before, *record, owed->events, judge.gambleMayBeOpen());
        owedMismatch = !why.empty();
        out() << QStringLiteral("  %1 kept beside the record at %2: %3 events not journaled yet (the journal could not "
                                "be written), from %4 to %5%6\n")
                     .arg(owedMismatch ? QStringLiteral("MISMATCH gap") : QStringLiteral("GAP"))
                     .arg(timeText(owed->firstTimeMs))
                     .arg(owed->events)
                     .arg(visible(metersText(owed->before)), visible(metersText(*record)),
                          owedMismatch ? QStringLiteral(", which no such events make: ") + visible(why) : QString());
    }
    // What the game's next start does with a record the journal does not
    // end at, judged by the same rules as the audit above.
    if (record && !owing && !entries.empty() && *record != entries.back().after) {
        // Only reached when the record differs from the last entry's after meters and no gap is
        // owed.
        PlayerRecord held;
        setMeters(held, *record);
        // The entries are passed newest first, through reverse iterators.
        const Reconcile next = reconcileRecord({entries.rbegin(), entries.rend()}, held);
        // This explains what the next start will do and does not change the verdict, which comes
        // from the findings, the record and the owed gap alone.
        if (next.state == ReconcileState::RecordBehind)
            out() << QStringLiteral("  The record is %1 behind the journal: the game stopped before it saved %2, "
                                    "and brings the record forward at its next start.\n")
                         .arg(next.events == 1 ? QStringLiteral("one event")
                                               : QStringLiteral("%1 events").arg(next.events),
                              next.events == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        else
            out() << QStringLiteral("  The game's next start leaves the record as it is and says that it does not "
                                    "follow from the journal.\n");
    }
    // Gap findings alone are no mismatch; anyMismatch looks for any other finding.
    const bool mismatch = anyMismatch(findings) || !record || owedMismatch;
    if (!mismatch && findings.empty() && !owing)
        out() << QStringLiteral("  Clean: every game scores as journaled, every entry follows from the one before%1.\n")
                     .arg(QStringLiteral(", and the record holds the journal's last meters"));
    else if (!mismatch)
        out() << QStringLiteral("  No mismatch: every journaled game scores as journaled, every entry follows from "
                                "the one before, and the record holds the journal's last meters; the gaps above "
                                "went unjournaled.\n");
    // Clean needs no findings and no owed gap; findings that are all gaps, or an owed gap within
    // bounds, give Gaps.
    return mismatch ? Verdict::Mismatch : findings.empty() && !owing ? Verdict::Clean : Verdict::Gaps;
}

} // namespace

int main(int argc, char** argv)
{
    // What Qt and its SQL driver print goes through the same escaping as
    // the tool's own lines: a crafted name in the journal can reach them.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(visible(message)));
    });
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Morvessa"));

    std::optional<int> player;
    std::optional<long long> last;
    QString format = QStringLiteral("table");
    bool auditRun = false;
    const QStringList args = QCoreApplication::arguments();
    // --standing anywhere on the line hands every argument after the program name to standingMain,
    // and none of the options below are read here.
    if (args.contains(QStringLiteral("--standing")))
        return standingMain(args.mid(1));
    // Options are read left to right: --help and --version end the run at once, an option with a
    // value takes the next argument, and a repeated option keeps its last value.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--version")) {
            std::printf("morvessa-history %s\n", kVersion);
            return 0;
        }
        if (a == QLatin1String("--audit")) {
            auditRun = true;
            continue;
        }
        if (a != QLatin1String("--player") && a != QLatin1String("--last") && a != QLatin1String("--format"))
            return usageError(QStringLiteral("unknown option ") + a);
        if (i + 1 >= args.size())
            return usageError(a + QStringLiteral(" needs a value"));
        const QString v = args[++i];
        bool ok = false;
        if (a == QLatin1String("--format")) {
            if (v != QLatin1String("table") && v != QLatin1String("csv") && v != QLatin1String("json"))
                return usageError(QStringLiteral("--format is table, csv or json"));
            format = v;
        } else if (a == QLatin1String("--player")) {
            const int n = v.toInt(&ok);
            // Player slots run from 1 to 6.
            if (!ok || n < 1 || n > 6)
                return usageError(QStringLiteral("--player is 1 to 6"));
            player = n;
        } else {
            const long long n = v.toLongLong(&ok);
            if (!ok || n < 1)
                return usageError(QStringLiteral("--last is a whole number of games, at least 1"));
            last = n;
        }
    }

    const QString path = JournalStore::defaultPath();
    // Only ever read: a journal that is missing or cannot be read is said
    // so, and proves nothing.
    JournalStore journal(path, JournalStore::ReadOnly{});
    // open() returns an error message on failure; the journal also counts as failed when it is not
    // open afterwards, and then its last error is printed instead.
    if (const auto message = journal.open(); message || !journal.isOpen()) {
        std::fprintf(stderr, "morvessa-history: %s\n", qUtf8Printable(visible(message.value_or(journal.lastError()))));
        if (auditRun)
            out() << "The audit cannot prove the record: the journal cannot be read.\n";
        out().flush();
        return 1;
    }

    if (auditRun) {
        std::vector<int> auditSlots;
        // An explicit --player audits that slot alone.
        if (player) {
            auditSlots.push_back(*player);
        } else {
            // Every player with games, and every player with a record that
            // the journal would have to prove.
            auditSlots = journal.slotsWithEntries();
            for (int slot : slotsWithRecord())
                if (std::find(auditSlots.begin(), auditSlots.end(), slot) == auditSlots.end())
                    auditSlots.push_back(slot);
            std::sort(auditSlots.begin(), auditSlots.end());
        }
        Verdict verdict = Verdict::Clean;
        // The worst verdict over all audited players wins.
        for (int slot : auditSlots)
            verdict = std::max(verdict, audit(journal, slot));
        qint64 strays = 0;
        // Lists at most 20 entries whose slot is no player's and sets strays to their total count;
        // a negative count means the query failed. For example, 25 strays give 20 lines and "and 5
        // more".
        for (const auto& [seq, slot] : journal.straySlots(20, strays))
            out() << QStringLiteral("MISMATCH entry %1: slot %2 is no player's slot (1 to 6)\n")
                         .arg(seq)
                         .arg(visible(slot));
        if (strays > 20)
            out() << QStringLiteral("MISMATCH and %1 more entries of no player's slot\n").arg(strays - 20);
        if (strays < 0)
            out() << QStringLiteral("MISMATCH the journal cannot be read: %1\n").arg(visible(journal.lastError()));
        // Any stray entry or a failed query makes the whole audit a mismatch.
        if (strays != 0)
            verdict = Verdict::Mismatch;
        if (auditSlots.empty() && strays == 0)
            out() << "The journal holds no entries.\n";
        out() << (verdict == Verdict::Clean      ? "The journal proves the record.\n"
                      : verdict == Verdict::Gaps ? "The journal proves the record but for the gaps named above.\n"
                                                 : "The audit found mismatches.\n");
        out().flush();
        // Exit 0 when clean, 3 when only gaps were found, and 1 on any mismatch.
        return verdict == Verdict::Clean ? 0 : verdict == Verdict::Gaps ? kExitGaps : 1;
    }

    bool read = true;
    // Listing without --player shows slot 1.
    std::vector<JournalEntry> entries = journal.entries(player.value_or(1), &read);
    if (!read) {
        std::fprintf(stderr, "morvessa-history: %s\n", qUtf8Printable(visible(journal.lastError())));
        return 1;
    }
    // An entry that cannot be read is named, not printed as numbers it does not hold.
    bool damaged = false;
    // Damaged entries are named on standard error and removed before games are grouped; the
    // listing still prints, but the exit status becomes 1.
    for (const JournalEntry& e : entries)
        if (!e.damage.empty()) {
            std::fprintf(stderr, "morvessa-history: entry %lld cannot be read: %s\n", static_cast<long long>(e.seq),
                         qUtf8Printable(visible(e.damage)));
            damaged = true;
        }
    std::erase_if(entries, [](const JournalEntry& e) { return !e.damage.empty(); });
    std::vector<RecalledGame> games = gamesOf(entries);
    // Keeps the newest N games: with 10 games and --last 3, the first 7 are erased; it counts
    // games, not journal entries.
    if (last && static_cast<long long>(games.size()) > *last)
        games.erase(games.begin(), games.end() - *last);
    if (format == QLatin1String("csv"))
        printCsv(games);
    else if (format == QLatin1String("json"))
        printJson(games);
    else
        printTable(games);
    out().flush();
    return damaged ? 1 : 0;
}
