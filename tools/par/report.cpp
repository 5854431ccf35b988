/*
 * Turns the exact table and simulation results into terminal text and JSON. format and number are
 * the shared string builders that the other functions append with. exactText and exactJson lay out
 * each line choice's reel-only figures, then its controlled figures for each setting in
 * kPaySettings order. simulationText and simulationJson find the exact figures for a run's line
 * choice and payout setting, and set the observed RTP and its 95% interval beside them.
 */
#include "par/report.h"

#include <cstdarg>
#include <cstdio>

namespace morvessa::par {

// Tries a 512-byte stack buffer first. vsnprintf returns the full length it needed, so a longer
// result is written a second time into a string sized to fit. An empty result or an encoding error
// (n <= 0) gives an empty string.
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // A va_list can be read only once, so the copy keeps the arguments for the second pass. It has
    // to be made before the first vsnprintf reads args.
    va_list again;
    va_copy(again, args);
    char buffer[512];
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    std::string out;
    // When n equals sizeof buffer, the output was cut short, because the terminating null took the
    // last byte. Only a strictly smaller n means the whole text fitted.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(n));
    } else if (n > 0) {
        // Longer than the buffer (a closing note): written again, whole.
        out.resize(static_cast<std::size_t>(n) + 1);
        // The extra byte holds vsnprintf's terminating null, and the resize after it drops that
        // null. For example, n = 600 resizes to 601, writes the text, then resizes to 600.
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

// With 17 significant digits, any double reads back as the same value, so the JSON figures lose
// nothing.
std::string number(double v) { return format("%.17g", v); }

namespace {

constexpr const char* kControlNote =
    "A win above 1.5 x the total bet stands with probability 1/P; otherwise a fresh spin\n"
    "replaces it, and that spin is controlled in turn. These are the exact steady-state\n"
    "figures: the control stands aside only while the player's total won or total wagered\n"
    "is zero, and since a spin's statistics are booked before the check, it already acts\n"
    "on the first winning spin.\n";

double percent(double fraction) { return 100.0 * fraction; }

} // namespace

std::string exactText(const ExactTable& table)
{
    std::string out;
    // The cast to long long matches %lld, since std::int64_t may be a different integer type.
    out += format("Morvessa reel math: exact, over all 22^5 = %lld equally likely stop combinations,\n"
                  "each booked and scored by the game's own rules. Wins are counted per coin bet per\n"
                  "line, so every figure holds at every bet per line. RTP, line and scatter pays are\n"
                  "percentages of the total bet; hit and big-win frequencies are percentages of spins.\n\n",
                  static_cast<long long>(kCombinations));

    out += "The reels alone (no payout control)\n";
    out += "Lines     RTP %   Line pays %  Scatter pays %  Hit freq %  Win>1.5xBet %  SD/bet  Max win: x line bet  x "
           "total bet\n";
    // One row per line choice, in kLineChoices order. The max win is printed twice: in coins per
    // coin bet per line, and as maxWinBets in total bets.
    for (const LineFigures& f : table.byLines)
        out += format("%5d  %8.4f  %12.4f  %14.4f  %10.4f  %13.4f  %6.2f  %19d  %11.2f\n", f.lines, percent(f.rtp()),
                      percent(f.lineReturn()), percent(f.scatterReturn()), percent(f.hitFrequency()),
                      percent(f.bigWinProbability()), f.sdPerBet(), f.tally.maxWin, f.maxWinBets());

    out += "\nWith the payout control, by payout setting P\n";
    out += "       ";
    // Each heading is formatted twice. The inner call builds "Name (P=n)", and the outer call pads
    // it to 26 columns so it sits over its group of three columns. A setting that paySettingName
    // does not know gets an empty name.
    for (int pay : kPaySettings)
        out += format("  %-26s", format("%s (P=%d)", std::string(paySettingName(pay)).c_str(), pay).c_str());
    // Strips the last heading's padding so the line ends at its text; out is never empty here.
    while (out.back() == ' ')
        out.pop_back();
    out += "\nLines";
    // One group of three column titles per setting, matching the widths of the row format below.
    for (std::size_t i = 0; i < kPaySettings.size(); ++i)
        out += "       RTP %  Hit %  SD/bet";
    out += "\n";
    for (const LineFigures& f : table.byLines) {
        out += format("%5d", f.lines);
        for (int pay : kPaySettings) {
            // The controlled figures are derived afresh from the tally for each row and setting;
            // nothing is cached.
            const Controlled c = f.controlled(pay);
            out += format("    %8.4f %6.2f %7.2f", percent(c.rtp), percent(c.hitFrequency), c.sdPerBet);
        }
        out += "\n";
    }
    out += "\n";
    out += kControlNote;
    return out;
}

std::string exactJson(const ExactTable& table)
{
    std::string out = "{\n";
    out += "  \"tool\": \"morvessa-par\",\n  \"method\": \"exact\",\n";
    // The same cast as in exactText, so %lld reads a long long.
    out += format("  \"combinations\": %lld,\n", static_cast<long long>(kCombinations));
    out += "  \"units\": \"wins and sums in coins per coin bet per line; *Percent in percent of the total bet "
           "(returns) or of spins (frequencies); sdPerTotalBet and maxWinTotalBets in total bets\",\n";
    out += "  \"payoutControl\": \"exact steady state: a win above 1.5 x the total bet stands with probability "
           "1/machinePay, otherwise a fresh spin replaces it; the control already acts on the first winning "
           "spin\",\n";
    out += "  \"lines\": [\n";
    for (std::size_t i = 0; i < table.byLines.size(); ++i) {
        const LineFigures& f = table.byLines[i];
        const Tally& t = f.tally;
        out += "    {\n";
        out += format("      \"lines\": %d,\n", f.lines);
        // Every double goes through number, so a reader of the JSON gets the full precision, not
        // the table's rounded figures.
        out += "      \"rtpPercent\": " + number(percent(f.rtp())) + ",\n";
        out += "      \"linePaysPercent\": " + number(percent(f.lineReturn())) + ",\n";
        out += "      \"scatterPaysPercent\": " + number(percent(f.scatterReturn())) + ",\n";
        out += "      \"hitFrequencyPercent\": " + number(percent(f.hitFrequency())) + ",\n";
        out += "      \"bigWinPercent\": " + number(percent(f.bigWinProbability())) + ",\n";
        out += "      \"sdPerTotalBet\": " + number(f.sdPerBet()) + ",\n";
        out += format("      \"maxWinPerCoin\": %d,\n", t.maxWin);
        out += "      \"maxWinTotalBets\": " + number(f.maxWinBets()) + ",\n";
        out += format("      \"maxWinStops\": [%d, %d, %d, %d, %d],\n", t.maxWinStops[0], t.maxWinStops[1],
                      t.maxWinStops[2], t.maxWinStops[3], t.maxWinStops[4]);
        // The raw integer tally is written as well, so a reader can recompute any figure exactly.
        out += format("      \"tally\": {\"combinations\": %lld, \"hits\": %lld, \"lineSum\": %lld, "
                      "\"scatterSum\": %lld, \"sumSquares\": %lld, \"bigCount\": %lld, \"bigSum\": %lld, "
                      "\"bigSumSquares\": %lld},\n",
                      static_cast<long long>(t.combinations), static_cast<long long>(t.hits),
                      static_cast<long long>(t.lineSum), static_cast<long long>(t.scatterSum),
                      static_cast<long long>(t.sumSquares), static_cast<long long>(t.bigCount),
                      static_cast<long long>(t.bigSum), static_cast<long long>(t.bigSumSquares));
        out += "      \"paySettings\": [\n";
        for (std::size_t k = 0; k < kPaySettings.size(); ++k) {
            const Controlled c = f.controlled(kPaySettings[k]);
            out += format("        {\"machinePay\": %d, \"name\": \"%s\", ", c.machinePay,
                          std::string(paySettingName(c.machinePay)).c_str());
            out += "\"rtpPercent\": " + number(percent(c.rtp));
            out += ", \"hitFrequencyPercent\": " + number(percent(c.hitFrequency));
            out += ", \"sdPerTotalBet\": " + number(c.sdPerBet);
            out += ", \"spinsPerResult\": " + number(c.spinsPerResult);
            // Every element except the last is followed by a comma, which keeps the JSON valid.
            // The same rule closes the line-choice objects below.
            out += k + 1 < kPaySettings.size() ? "},\n" : "}\n";
        }
        out += "      ]\n";
        out += i + 1 < table.byLines.size() ? "    },\n" : "    }\n";
    }
    out += "  ]\n}\n";
    return out;
}

namespace {

// A line count that is not in kLineChoices gives index -1 and falls back to the last choice. For
// example, lines = 7 uses index 4, the 25-line figures.
Controlled exactFor(const Simulation& sim, const ExactTable& exact)
{
    const int i = lineChoiceIndex(sim.settings.lines);
    return exact.byLines[static_cast<std::size_t>(i < 0 ? kLineChoiceCount - 1 : i)].controlled(
        sim.settings.machinePay);
}

// Both bounds are inclusive, so an exact value lying on either edge of the interval counts as
// inside.
bool inside(const Simulation& sim, double value) { return sim.lower95() <= value && value <= sim.upper95(); }

} // namespace

std::string simulationText(const Simulation& sim, const ExactTable& exact)
{
    const SimulationSettings& st = sim.settings;
    const Controlled c = exactFor(sim, exact);
    std::string out;
    // sim.spins counts only the results that stood; rejected attempts show up only in spins per
    // result.
    out += format("Simulated %lld spins through the game's spin chain (seed %llu, %d lines, %d coin(s) per line,\n"
                  "payout setting %d %s). Each result that stands is one sample.\n\n",
                  static_cast<long long>(sim.spins), static_cast<unsigned long long>(st.seed), st.lines, st.betPerLine,
                  st.machinePay, std::string(paySettingName(st.machinePay)).c_str());
    out += "                     observed     95% interval          exact\n";
    // The doubled percent sign prints a literal "%" in the row label.
    out += format("RTP %%              %9.4f  [%9.4f, %9.4f]  %9.4f  (%s)\n", percent(sim.rtp()),
                  percent(sim.lower95()), percent(sim.upper95()), percent(c.rtp),
                  inside(sim, c.rtp) ? "inside" : "outside");
    // Only RTP gets an interval and a verdict. Hit frequency and spins per result are shown beside
    // their exact values without one.
    out += format("Hit frequency %%    %9.4f                          %9.4f\n", percent(sim.hitFrequency()),
                  percent(c.hitFrequency));
    out += format("Spins per result   %9.4f                          %9.4f\n", sim.spinsPerResult(), c.spinsPerResult);
    return out;
}

std::string simulationJson(const Simulation& sim, const ExactTable& exact)
{
    const SimulationSettings& st = sim.settings;
    const Controlled c = exactFor(sim, exact);
    // Holds the same figures as simulationText, plus the interval as a two-element array and the
    // inside verdict as a JSON boolean.
    std::string out = "{\n  \"tool\": \"morvessa-par\",\n  \"method\": \"simulated\",\n";
    out += format("  \"spins\": %lld,\n  \"seed\": %llu,\n  \"lines\": %d,\n  \"betPerLine\": %d,\n"
                  "  \"machinePay\": %d,\n",
                  static_cast<long long>(sim.spins), static_cast<unsigned long long>(st.seed), st.lines, st.betPerLine,
                  st.machinePay);
    out += "  \"rtpPercent\": " + number(percent(sim.rtp())) + ",\n";
    out += "  \"ci95Percent\": [" + number(percent(sim.lower95())) + ", " + number(percent(sim.upper95())) + "],\n";
    out += "  \"exactRtpPercent\": " + number(percent(c.rtp)) + ",\n";
    out += std::string("  \"exactInsideCi95\": ") + (inside(sim, c.rtp) ? "true" : "false") + ",\n";
    out += "  \"hitFrequencyPercent\": " + number(percent(sim.hitFrequency())) + ",\n";
    out += "  \"exactHitFrequencyPercent\": " + number(percent(c.hitFrequency)) + ",\n";
    out += "  \"spinsPerResult\": " + number(sim.spinsPerResult()) + ",\n";
    out += "  \"exactSpinsPerResult\": " + number(c.spinsPerResult) + "\n}\n";
    return out;
}

} // namespace morvessa::par
