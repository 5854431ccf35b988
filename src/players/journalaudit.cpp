#include "players/journalaudit.h"

#include "engine/money.h"

#include "engine/checked.h"
#include "engine/spin.h"
#include "gamble/gamble.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

namespace morvessa {

namespace {

std::string whereOf(const JournalEntry& e)
{
    const std::string at = "(entry " + std::to_string(e.seq) + ")";
    if (e.kind == JournalKind::Game)
        return "game " + std::to_string(e.after.games) + " " + at;
    return std::string(journalKindName(e.kind)) + " " + at;
}

struct Expected {
    std::optional<Meters> after;
    std::string problem; // set: the event itself is wrong
};

Expected wrong(std::string problem)
{
    Expected x;
    x.problem = std::move(problem);
    return x;
}

struct Move {
    std::int32_t Meters::*meter;
    std::int64_t by;
};

// The meters an event leads to from `before`, or `tooFar` as its problem when
// a meter would pass 32 bits (the game refuses those events). Each move is
// of a different meter, so their order does not matter.
Expected moved(Meters before, std::initializer_list<Move> moves, const char* tooFar)
{
    for (const Move& m : moves) {
        const std::int64_t r = before.*m.meter + m.by;
        if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
            return wrong(tooFar);
        before.*m.meter = static_cast<std::int32_t>(r);
    }
    Expected x;
    x.after = before;
    return x;
}

Expected expectGame(const JournalEntry& e)
{
    static constexpr std::array kLineChoices{1, 5, 10, 15, 25};
    bool linesOk = false;
    for (int l : kLineChoices)
        linesOk = linesOk || e.lines == l;
    if (!linesOk || buttonOfBet(static_cast<std::int16_t>(e.betPerLine)) == 0 || e.betPerLine > 20)
        return wrong("lines " + std::to_string(e.lines) + " and bet " + std::to_string(e.betPerLine)
                     + " are no bet the game offers");
    MachineState m;
    m.linesPlayed = static_cast<std::int16_t>(e.lines);
    m.betPerLine = static_cast<std::int16_t>(e.betPerLine);
    clearBook(m);
    for (int reel = 1; reel <= kReelCount; ++reel) {
        const int stop = e.stops[static_cast<std::size_t>(reel - 1)];
        if (stop < 1 || stop > kStopCount)
            return wrong("reel " + std::to_string(reel) + " stop " + std::to_string(stop) + " does not exist");
        m.reelStop[reel] = static_cast<std::int16_t>(stop);
        bookReel(m, reel, stop);
    }
    scoreSpin(m);
    if (m.spinWin != e.win)
        return wrong("win " + std::to_string(e.win) + " but the stops score " + std::to_string(m.spinWin));
    if (m.scatterCount != e.scatterCount || winningLinesOf(m) != e.winningLines
        || (m.scatterPaid ? scatterPayOf(m) : 0) != e.scatterPay)
        return wrong("winning lines or scatters differ from what the stops score");
    const std::int64_t bet = static_cast<std::int64_t>(e.lines) * e.betPerLine;
    return moved(e.before,
                 {{&Meters::credit, e.win - bet}, {&Meters::wagered, bet}, {&Meters::won, e.win}, {&Meters::games, 1}},
                 "the game would pass a meter's 32 bits");
}

Expected expectGuess(const JournalEntry& e)
{
    if (e.guess < 0 || e.guess > static_cast<int>(Guess::Spades) || e.card < 1 || e.card > 4)
        return wrong("guess " + std::to_string(e.guess) + " or card " + std::to_string(e.card) + " does not exist");
    const auto guess = static_cast<Guess>(e.guess);
    std::int32_t stakeAfter = 0;
    if (guessWins(guess, e.card)) {
        const std::int64_t raised = static_cast<std::int64_t>(e.stake) * guessFactor(guess);
        // A stake that would pass 32 bits stays as it was.
        stakeAfter = raised > std::numeric_limits<std::int32_t>::max() ? e.stake : static_cast<std::int32_t>(raised);
    }
    if (stakeAfter != e.stakeAfter)
        return wrong("stake " + std::to_string(e.stake) + " became " + std::to_string(e.stakeAfter) + " but card "
                     + std::to_string(e.card) + " makes it " + std::to_string(stakeAfter));
    // The record counts the open gamble's stake as collected, the win meter
    // corrected by what the gamble added to the game's win. A won guess moves
    // both by what it adds to the stake; a lost one takes the stake from the
    // credit and leaves the win meter as the game booked it, its win included.
    const std::int64_t delta = static_cast<std::int64_t>(stakeAfter) - e.stake;
    const std::int64_t wonDelta = stakeAfter > 0 ? delta : static_cast<std::int64_t>(e.win) - e.stake;
    return moved(e.before, {{&Meters::credit, delta}, {&Meters::won, wonDelta}},
                 "the guess would pass a meter's 32 bits");
}

Expected expectMoney(const JournalEntry& e)
{
    const std::int32_t amount = e.kind == JournalKind::Coin ? kCoinPress : kNotePress;
    if (e.amount != amount)
        return wrong("puts in " + std::to_string(e.amount) + " coins, not " + std::to_string(amount));
    return moved(e.before, {{&Meters::credit, amount}, {&Meters::invested, amount}}, "would pass a meter's 32 bits");
}

// The meters an entry's own event leads to from its meters before, by the
// game's rules, or what is wrong with the event itself; a gap's events are
// not known, so a gap leads nowhere that can be proved.
Expected expectEvent(const JournalEntry& e)
{
    Expected x;
    switch (e.kind) {
    case JournalKind::Game: return expectGame(e);
    case JournalKind::Guess: return expectGuess(e);
    case JournalKind::Coin:
    case JournalKind::Note: return expectMoney(e);
    case JournalKind::Gap: break;
    case JournalKind::Start:
        if (e.after != e.before)
            x.problem = "a start that moves the meters";
        else
            x.after = e.after;
        break;
    case JournalKind::Reset:
        if (e.after != Meters{})
            x.problem = "a reset that leaves " + metersText(e.after);
        else
            x.after = e.after;
        break;
    default: x.problem = "unknown kind of entry";
    }
    return x;
}

} // namespace

std::string unprovenEvent(const JournalEntry& e)
{
    if (e.kind == JournalKind::Gap)
        return "its " + std::to_string(e.amount) + " events were not journaled, so nothing proves where they lead";
    const Expected x = expectEvent(e);
    if (!x.problem.empty())
        return x.problem;
    if (x.after && *x.after != e.after)
        return "it ends at " + metersText(e.after) + " but its event makes " + metersText(*x.after);
    return {};
}

std::string gapProblem(const Meters& before, const Meters& after, std::int64_t events, bool gambleOpen)
{
    // A game pays at most five of the best symbol on each line and the
    // best scatter, per coin of its bet.
    constexpr std::int64_t kMostWonPerCoin = 2500 + 20;
    constexpr std::int64_t kLeastBet = 1;
    constexpr std::int64_t kMostBet = std::int64_t{25} * 20; // 25 lines, 20 coins a line
    const auto fits = [](const Meters& from, const Meters& to, std::int64_t n, bool open) -> std::string {
        const auto moved = [&](std::int32_t Meters::*m) { return std::int64_t{to.*m} - from.*m; };
        const std::int64_t invested = moved(&Meters::invested);
        const std::int64_t wagered = moved(&Meters::wagered);
        const std::int64_t won = moved(&Meters::won);
        const std::int64_t games = moved(&Meters::games);
        const std::int64_t credit = moved(&Meters::credit);
        if (invested < 0 || wagered < 0 || games < 0)
            return "a meter that only grows goes down";
        if (invested % kCoinPress != 0)
            return "puts in " + std::to_string(invested) + " coins, which no coins and notes make";
        const std::int64_t presses = invested / kNotePress + invested % kNotePress / kCoinPress;
        if (presses + games > n)
            return "takes more coins, notes and games than its events";
        if (wagered < games * kLeastBet || wagered > games * kMostBet)
            return "wagers " + std::to_string(wagered) + " coins in " + std::to_string(games) + " games";
        // Only a gamble moves the win meter besides a game, and only on a
        // game's win: one open before the gap, or one of a game in it.
        const bool gambled = open || games > 0;
        if (!gambled && won != 0)
            return "wins " + std::to_string(won) + " coins without a wager";
        if (!open && won < 0)
            return "the win meter goes down";
        if (presses + games == n && won > wagered * kMostWonPerCoin)
            return "wins more than its wagers can";
        if (credit > invested - wagered + won)
            return "the credit grows by " + std::to_string(credit) + " coins, more than was put in and won";
        return {};
    };
    std::string direct = fits(before, after, events, gambleOpen);
    if (direct.empty() || (events >= 1 && fits(Meters{}, after, events - 1, false).empty()))
        return {};
    return direct;
}

EntryJudge::Verdict EntryJudge::judge(const JournalEntry& e)
{
    Verdict v;
    if (!e.damage.empty()) {
        // Its numbers mean nothing: the chain picks up again after it.
        v.push_back({"cannot be read: " + e.damage});
        m_previousSeq.reset();
        m_openStake = kUnknownStake;
        return v;
    }
    if (m_previousSeq && e.before != m_previousAfter)
        v.push_back(
            {"starts from " + metersText(e.before) + " but the entry before ended at " + metersText(m_previousAfter)});
    if (m_previousSeq && e.seq <= *m_previousSeq)
        v.push_back({"out of order after entry " + std::to_string(*m_previousSeq)});

    Expected x = expectEvent(e);
    switch (e.kind) {
    case JournalKind::Guess:
        if (!x.problem.empty())
            break;
        if (m_openStake == kUnknownStake) {
            // Across a gap the stake cannot be followed, but it is bounded:
            // the gamble starts from a game's win and the record counts
            // the stake at risk as collected, within the credit.
            if (e.win < 1 || e.stake < e.win || e.stake > e.before.credit)
                x.problem = "stakes " + std::to_string(e.stake) + " on a game win of " + std::to_string(e.win)
                    + ", which no gamble within a credit of " + std::to_string(e.before.credit) + " can";
        } else if (m_openStake == kNoStake) {
            x.problem = "a guess with no game win to gamble";
        } else if (m_openStake != e.stake) {
            x.problem = "stakes " + std::to_string(e.stake) + " but " + std::to_string(m_openStake) + " was at risk";
        } else if (m_gameWin != e.win) {
            x.problem =
                "gambles a game win of " + std::to_string(e.win) + " but the game won " + std::to_string(m_gameWin);
        }
        break;
    case JournalKind::Gap: {
        const std::string what = std::to_string(e.amount) + (e.amount == 1 ? " event" : " events")
            + " not journaled (the journal could not be written), from " + metersText(e.before) + " to "
            + metersText(e.after);
        if (const std::string why = gapProblem(e.before, e.after, e.amount, gambleMayBeOpen()); !why.empty())
            x.problem = what + ", which no such events make: " + why;
        else
            v.push_back({what, true});
        break;
    }
    default: break;
    }
    if (!x.problem.empty())
        v.push_back({x.problem});
    else if (x.after && *x.after != e.after)
        v.push_back({"ends at " + metersText(e.after) + " but its event makes " + metersText(*x.after)});

    if (e.kind == JournalKind::Game) {
        m_openStake = e.win > 0 ? e.win : kNoStake;
        m_gameWin = e.win;
    } else if (e.kind == JournalKind::Guess) {
        m_openStake = e.stakeAfter > 0 ? e.stakeAfter : kNoStake;
    } else if (e.kind == JournalKind::Reset) {
        m_openStake = kNoStake;
    } else if (e.kind == JournalKind::Gap || e.kind == JournalKind::Start) {
        m_openStake = kUnknownStake;
    }
    m_previousSeq = e.seq;
    m_previousAfter = e.after;
    return v;
}

bool EntryJudge::gambleMayBeOpen() const { return m_openStake != kNoStake; }

std::vector<AuditFinding> auditJournal(const std::vector<JournalEntry>& entries,
                                       const std::optional<Meters>& recordMeters)
{
    std::vector<AuditFinding> findings;
    EntryJudge judge;
    for (const JournalEntry& e : entries) {
        // A gap that fits is named, not counted against the record.
        for (EntryJudge::Finding& f : judge.judge(e))
            findings.push_back({e.seq, whereOf(e), std::move(f.what), f.gap, f.gap ? e.timeMs : 0});
    }

    // The record is held against the last entry, unless that one cannot be read.
    if (recordMeters && !entries.empty() && entries.back().damage.empty() && *recordMeters != entries.back().after)
        findings.push_back(
            {0, "record",
             "holds " + metersText(*recordMeters) + " but the journal ends at " + metersText(entries.back().after)});
    if (recordMeters && entries.empty() && *recordMeters != Meters{})
        findings.push_back({0, "record", "holds " + metersText(*recordMeters) + " but nothing is journaled"});
    return findings;
}

bool anyMismatch(const std::vector<AuditFinding>& findings)
{
    return std::any_of(findings.begin(), findings.end(), [](const AuditFinding& f) { return !f.gap; });
}

} // namespace morvessa
