/*
 * Builds and prints the session outlook. computeOutlook takes the engine's one-spin distribution,
 * asks a SessionEngine built from it for each requested session length in turn, and converts the
 * results from the lattice unit of one bet per line into dollars. When a credit is given, it also
 * attaches the chance of running out. outlookText and outlookJson only read the finished report,
 * so both print the same figures. parseDollars is a separate reader that turns typed dollar
 * amounts into cents.
 */
#include "par/outlookreport.h"

#include "engine/money.h"
#include "par/parmath.h"
#include "par/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace morvessa::par {

// Used by main when --outlook is given without any --spins.
std::vector<int> defaultOutlookSpins() { return {100, 1000, 10000}; }

namespace {
// What the text and the JSON both state: the most that any session's range
// leaves outside, both tails together.
double outsideBound(const OutlookReport& r)
{
    // An empty session list gives 0; otherwise the result is the largest bound of any session.
    double bound = 0;
    for (const SessionFigures& f : r.sessions)
        bound = std::max(bound, f.outsideBound);
    return bound;
}
} // namespace

// For example, "12.5" gives whole 12 and one decimal 5, scaled to 50 cents, so 1250. "0.05" gives
// 5, and "12." gives 1200.
std::optional<std::int64_t> parseDollars(std::string_view text)
{
    std::int64_t whole = 0;
    std::int64_t cents = 0;
    // Holds -1 until a point appears, so only the first point switches to decimals; a second point
    // fails the digit test.
    int decimals = -1; // digits after the point, -1 before it
    bool digits = false;
    for (char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        if (decimals < 0) {
            whole = whole * 10 + (c - '0');
            // Capping whole dollars at 10^12 keeps whole * 100 far inside the 64-bit range.
            if (whole > 1'000'000'000'000)
                return std::nullopt;
        } else if (++decimals <= 2) {
            cents = cents * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    // A lone "." or an empty string has no digits and is refused.
    if (!digits)
        return std::nullopt;
    if (decimals == 1)
        cents *= 10;
    return whole * 100 + cents;
}

OutlookReport computeOutlook(const OutlookSettings& settings)
{
    OutlookReport report;
    report.settings = settings;
    report.spin = outlook::spinOutlook(settings.lines, settings.betPerLine, settings.machinePay);
    // One lattice unit is one bet per line, betPerLine coins of one cent each. At 5 coins a unit
    // is $0.05.
    const double dollarsPerUnit = settings.betPerLine / 100.0;
    outlook::SessionEngine engine(report.spin);
    for (int n : settings.spins) {
        const outlook::SessionOutlook s = engine.after(n);
        SessionFigures f;
        f.spins = n;
        f.meanDollars = s.mean * dollarsPerUnit;
        f.sdDollars = s.sd * dollarsPerUnit;
        f.chanceAhead = s.chanceAhead();
        f.chanceAtLeastEven = s.chanceAtLeastEven();
        for (std::size_t i = 0; i < kOutlookPercentiles.size(); ++i)
            f.percentileDollars[i] = static_cast<double>(s.percentile(kOutlookPercentiles[i] / 100.0)) * dollarsPerUnit;
        f.outsideBound = s.outsideBound;
        // ruin stays empty without a credit. The printers test for a credit before reading it.
        if (settings.bankrollCoins)
            f.ruin = outlook::ruinChance(report.spin, n, *settings.bankrollCoins);
        report.sessions.push_back(f);
    }
    return report;
}

std::string outlookText(const OutlookReport& r)
{
    const OutlookSettings& st = r.settings;
    // The cost of a spin in coins, used both in the heading and in the note on the credit.
    const int totalBet = st.lines * st.betPerLine;
    std::string out;
    out += format("Morvessa session outlook: %d line(s) x %d coin(s) = %s a spin, payout setting %d (%s).\n", st.lines,
                  st.betPerLine, moneyText(totalBet).c_str(), st.machinePay,
                  std::string(paySettingName(st.machinePay)).c_str());
    // The engine's mean and variance are per lattice unit, so betPerLine / 100 turns them into
    // dollars, with the square root taken before scaling.
    out += format("One spin that stands returns %.4f %% of the bet on average (mean net %s%.4f, sd $ %.4f);\n"
                  "the payout control draws %.4f spins for each result that stands.\n",
                  100.0 * r.spin.returnToPlayer(), "$ ", r.spin.meanNet() * st.betPerLine / 100.0,
                  std::sqrt(r.spin.varianceWin) * st.betPerLine / 100.0, r.spin.attemptsPerSpin);
    out += format("Exact on the lattice of one bet per line (%s): every session's distribution is the\n"
                  "one-spin distribution convolved with itself, and at most %.0e of its probability lies\n"
                  "outside the range computed (a Chernoff bound on each side). Net results in dollars;\n"
                  "chances in percent.\n\n",
                  moneyText(st.betPerLine).c_str(), outsideBound(r));
    // The label column is 34 wide and each session gets a 14-wide column, matching the rows below.
    out += format("%-34s", "Spins");
    for (const SessionFigures& f : r.sessions)
        out += format("%14d", f.spins);
    out += "\n";
    // `value` picks one figure from a session and `fmt` is that column's printf format. `auto`
    // lets each row pass its own lambda.
    const auto row = [&](const char* name, auto value, const char* fmt) {
        out += format("%-34s", name);
        for (const SessionFigures& f : r.sessions)
            out += format(fmt, value(f));
        out += "\n";
    };
    row(
        "Expected net result", [](const SessionFigures& f) { return f.meanDollars; }, "%14.2f");
    row(
        "Standard deviation", [](const SessionFigures& f) { return f.sdDollars; }, "%14.2f");
    row(
        "Chance to end ahead", [](const SessionFigures& f) { return 100.0 * f.chanceAhead; }, "%14.4f");
    row(
        "Chance to end at least even", [](const SessionFigures& f) { return 100.0 * f.chanceAtLeastEven; }, "%14.4f");
    for (std::size_t i = 0; i < kOutlookPercentiles.size(); ++i) {
        // %g prints the percentile as "50" rather than "50.000000".
        const std::string name = format("Percentile %g of the net result", kOutlookPercentiles[i]);
        row(
            name.c_str(), [i](const SessionFigures& f) { return f.percentileDollars[i]; }, "%14.2f");
    }
    if (st.bankrollCoins) {
        const std::string name = "Credit of " + moneyText(*st.bankrollCoins) + " runs out";
        // Safe to dereference, because computeOutlook fills ruin for every session whenever a
        // credit is set.
        row(
            name.c_str(), [](const SessionFigures& f) { return 100.0 * f.ruin->probability; }, "%14.4f");
        // The note states the largest dropped probability over all sessions.
        double dropped = 0;
        for (const SessionFigures& f : r.sessions)
            dropped = std::max(dropped, f.ruin->dropped);
        out += format("\nThe credit runs out when, after a spin, it no longer pays for the next one at %s\n"
                      "(%d line(s) x %d coin(s)): the game refuses it and the session ends there. Its chance\n"
                      "within N spins is walked on the lattice, spin by spin near the floor and a block of\n"
                      "spins at a time above it, and is exact but for paths that rose above a bound on the\n"
                      "session's highest point, paths so high that the spins left could bring them down only\n"
                      "at a far smaller chance (counted at it), and what the transforms' windows leave out:\n"
                      "at most %.1e more.\n",
                      moneyText(totalBet).c_str(), st.lines, st.betPerLine, dropped);
    }
    return out;
}

std::string outlookJson(const OutlookReport& r)
{
    const OutlookSettings& st = r.settings;
    // The JSON is written by hand, one field after another, with numbers formatted by number().
    std::string out = "{\n  \"tool\": \"morvessa-par\",\n  \"method\": \"outlook\",\n";
    out += format("  \"lines\": %d,\n  \"betPerLine\": %d,\n  \"machinePay\": %d,\n  \"totalBetCoins\": %d,\n",
                  st.lines, st.betPerLine, st.machinePay, st.lines * st.betPerLine);
    out += "  \"units\": \"net results in dollars, chances in percent; exact on the lattice of one bet per line\",\n";
    out += "  \"latticeDollars\": " + number(st.betPerLine / 100.0) + ",\n";
    out += "  \"tailBound\": " + number(outsideBound(r)) + ",\n";
    out += "  \"spin\": {\"rtpPercent\": " + number(100.0 * r.spin.returnToPlayer());
    out += ", \"meanNetDollars\": " + number(r.spin.meanNet() * st.betPerLine / 100.0);
    out += ", \"sdDollars\": " + number(std::sqrt(r.spin.varianceWin) * st.betPerLine / 100.0);
    out += ", \"attemptsPerSpin\": " + number(r.spin.attemptsPerSpin) + "},\n";
    if (st.bankrollCoins)
        out += "  \"bankrollDollars\": " + number(static_cast<double>(*st.bankrollCoins) / 100.0) + ",\n";
    out += "  \"sessions\": [\n";
    for (std::size_t i = 0; i < r.sessions.size(); ++i) {
        const SessionFigures& f = r.sessions[i];
        out += format("    {\"spins\": %d", f.spins);
        out += ", \"meanDollars\": " + number(f.meanDollars);
        out += ", \"sdDollars\": " + number(f.sdDollars);
        out += ", \"chanceAheadPercent\": " + number(100.0 * f.chanceAhead);
        out += ", \"chanceAtLeastEvenPercent\": " + number(100.0 * f.chanceAtLeastEven);
        out += ", \"percentilesDollars\": {";
        for (std::size_t k = 0; k < kOutlookPercentiles.size(); ++k)
            // Lattice points: whole cents.
            out += format("%s\"%g\": %.2f", k ? ", " : "", kOutlookPercentiles[k], f.percentileDollars[k]);
        out += "}, \"outsideBound\": " + number(f.outsideBound);
        // The ruin fields appear only when a credit was asked for.
        if (f.ruin)
            out += ", \"creditRunsOutPercent\": " + number(100.0 * f.ruin->probability)
                + ", \"creditRunsOutDroppedPercent\": " + number(100.0 * f.ruin->dropped);
        // Every session but the last is followed by a comma, which keeps the array valid JSON.
        out += i + 1 < r.sessions.size() ? "},\n" : "}\n";
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace morvessa::par
