// morvessa-par: the machine's return, hit frequency and volatility, exact over
// the full reel cycle or measured by seeded play through the game's spin chain.

#include "engine/money.h"
#include "engine/random.h"
#include "par/outlookreport.h"
#include "par/parmath.h"
#include "par/report.h"
#include "version.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

using namespace morvessa;
using namespace morvessa::par;

namespace {

// Printed to standard output for --help, and by fail to standard error after every error message.
constexpr const char* kUsage =
    "usage: morvessa-par [--json] [--threads T]\n"
    "       morvessa-par --simulate N [--seed S] [--lines L] [--pay P] [--bet B] [--json] [--threads T]\n"
    "       morvessa-par --outlook [--spins N]... [--lines L] [--pay P] [--bet B] [--bankroll D] [--json]\n"
    "\n"
    "Without --simulate: the exact table over all 22^5 stop combinations for 1, 5, 10, 15\n"
    "and 25 lines and payout settings 4 (Realistic), 3 (Loose) and 2 (Looser).\n"
    "--simulate N plays N spins through the game's spin chain with a seeded source\n"
    "and shows the observed return with its 95% interval beside the exact figure.\n"
    "--outlook shows, exactly, how sessions of N spins end: expected net result,\n"
    "standard deviation, chances to end ahead and at least even, percentiles of the\n"
    "net result in dollars, and with --bankroll the chance that a player with that\n"
    "credit runs out within N spins: after a spin the credit no longer pays for the\n"
    "next one at these lines and bet, which the game refuses.\n"
    "\n"
    "Options:\n"
    "  --json          the same figures as JSON\n"
    "  --threads T     threads for the exact table (default: 0, one per core);\n"
    "                  not with --outlook\n"
    "  --simulate N    play N spins (at least 2) instead of showing the exact table\n"
    "  --seed S        seed of the simulated play (default 1); only with --simulate\n"
    "  --lines L       lines played in the simulation or outlook: 1, 5, 10, 15 or 25 (default 25)\n"
    "  --pay P         payout setting: 4 Realistic, 3 Loose, 2 Looser (default 4)\n"
    "  --bet B         coins bet per line: 1, 2, 3, 5, 10 or 20 (default 1)\n"
    "  --outlook       the session outlook instead of the exact table\n"
    "  --spins N       with --outlook: a session length, 1 to 10000; may be given again\n"
    "                  (default 100, 1000 and 10000)\n"
    "  --bankroll D    with --outlook: the player's credit in dollars, such as 20 or 12.5,\n"
    "                  at least one spin; walked a block of spins at a time, so it costs\n"
    "                  some time: about 0.2 s for 1000 spins at 25 lines, 2 to 3 s\n"
    "                  for 10000\n"
    "  Numbers: digits with an optional point and exponent (1e6, 12.5); whole\n"
    "  numbers and whole cents only. Each option once, but --spins.\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --rng-stream    write the game's random source, reseeded from the clock before\n"
    "                  each draw as at each reel draw, as raw 32-bit little-endian\n"
    "                  words on standard output; endless without --bytes\n"
    "  --bytes N       with --rng-stream: stop after N bytes\n"
    "\n"
    "See morvessa-par(1) for the figures and examples.\n";

// Every number the tool reads, whole counts and dollar amounts alike, is
// written the same way: digits, perhaps a decimal point and more digits,
// perhaps an exponent ("1e6", "12.5", "2.5e3"). The value must be exact in
// the option's unit (a whole number, or whole cents) and within its range.
struct Unit {
    // The power of ten applied to the typed value before it must come out whole. With kCents,
    // "12.5" reads as 1250 and "0.05" as 5.
    int decimals; // 0: whole numbers; 2: dollars read as cents
};
constexpr Unit kWhole{0};
constexpr Unit kCents{2};

// The exact value in the unit, or nothing.
std::optional<long long> readExact(std::string_view text, Unit unit)
{
    // The number is read as mantissa digits times a power of ten. For example, "12.5" in cents
    // gives digits "125", fraction 1 and shift 0-1+2 = 1, so the value is 1250.
    std::string digits; // mantissa digits, point removed
    int fraction = 0;   // of them after the point
    long long exponent = 0;
    std::size_t i = 0;
    bool point = false;
    // The mantissa ends at the first 'e' or 'E'. A second point, a sign or any other character
    // fails the digit test below.
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        digits += text[i];
        fraction += point ? 1 : 0;
    }
    // Rejects "", "." and "e5": a mantissa needs at least one digit.
    if (digits.empty())
        return std::nullopt;
    if (i < text.size()) {
        const std::string_view e = text.substr(i + 1);
        // The exponent is unsigned digits only, at most three of them, so stoll cannot overflow
        // and negative exponents such as "1e-2" are refused.
        if (e.empty() || e.size() > 3 || e.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        exponent = std::stoll(std::string(e));
    }
    // The value is digits x 10^(exponent - fraction + unit.decimals) units.
    long long shift = exponent - fraction + unit.decimals;
    // Trailing zeros after the point can absorb a negative shift. "3.00" as a whole number drops
    // both zeros and reads 3, while "2.50" keeps its 5 and is refused.
    while (shift < 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++shift;
    }
    if (shift < 0)
        return std::nullopt; // finer than the unit
    // All zeros, such as "0" or "0.000", is exactly zero whatever the shift.
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos)
        return 0;
    digits.erase(0, lead);
    // Eighteen digits stay below the long long limit, so the two loops below cannot overflow.
    // Every highest bound passed to readNumber is below the maximum, so this value is always
    // reported as out of range.
    if (digits.size() + static_cast<std::size_t>(shift) > 18)
        return std::numeric_limits<long long>::max(); // past every range, and said so
    long long v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    for (; shift > 0; --shift)
        v *= 10;
    return v;
}

// A failed read: what was wrong, naming the option.
struct BadNumber {
    // The whole message shown to the user, with the option name and the quoted text.
    std::string why;
};

// Throws BadNumber rather than returning an error code, so every option reader unwinds to main.
// `range` is appended to both messages so the user sees what is accepted.
long long readNumber(std::string_view option, std::string_view text, Unit unit, long long lowest, long long highest,
                     const char* range)
{
    const auto v = readExact(text, unit);
    std::string quoted;
    quoted.append(1, '"').append(text).append(1, '"');
    if (!v)
        throw BadNumber{
            std::string(option) + ": " + quoted
            + (unit.decimals == 0 ? " is not a whole number" : " is not an amount of dollars in whole cents") + "; "
            + range};
    if (*v < lowest || *v > highest)
        throw BadNumber{std::string(option) + ": " + quoted + " is out of range; " + range};
    return *v;
}

// Exit status 2 marks a usage error; the usage text follows the message.
int fail(const std::string& why)
{
    std::fprintf(stderr, "morvessa-par: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Each word is one reel draw's uniform value scaled to 32 bits, i.e. the top
// 32 of the 53 bits the game's draw carries. `bytes` < 0: until stdout closes.
int rngStream(long long bytes)
{
    // Built as the game's platform builds it: started from a clock reading,
    // a new one mixed in before every draw.
    ClockedRandom rng(&systemClockTicks, systemClockTicks());
    // Each block holds 4096 words, 16384 bytes, written with one fwrite.
    std::uint32_t buffer[4096];
    // With N = 0 nothing is written. With -1 the count is never lowered, so the loop runs until a
    // write fails.
    while (bytes != 0) {
        for (auto& word : buffer) {
            rng.reseed();
            // The uniform value is multiplied by 2^32 and truncated to a 32-bit word.
            const std::uint32_t w = static_cast<std::uint32_t>(rng.uniform() * 4294967296.0);
            // Native order on the little-endian machines the game runs on.
            word = w;
        }
        std::size_t n = sizeof buffer;
        // The last block is cut to the bytes still owed, which may split a word when N is not a
        // multiple of 4.
        if (bytes > 0 && static_cast<unsigned long long>(bytes) < n)
            n = static_cast<std::size_t>(bytes);
        // A short write, such as a closed pipe, ends the stream quietly with status 0.
        if (std::fwrite(buffer, 1, n, stdout) != n)
            return 0; // the reader has had enough
        if (bytes > 0)
            bytes -= static_cast<long long>(n);
    }
    std::fflush(stdout);
    return 0;
}

int run(int argc, char** argv)
{
    // The random stream stands apart from the slot math: its own options.
    if (argc >= 2 && std::string_view(argv[1]) == "--rng-stream") {
        long long bytes = -1;
        // Only the forms "--rng-stream" and "--rng-stream --bytes N" are accepted, and
        // --rng-stream must come first.
        if (argc == 4 && std::string_view(argv[2]) == "--bytes") {
            bytes = readNumber("--bytes", argv[3], kWhole, 0, std::numeric_limits<long long>::max() - 1,
                               "a whole number of bytes, 0 or more");
        } else if (argc != 2) {
            return fail("--rng-stream takes only --bytes N");
        }
        return rngStream(bytes);
    }

    bool json = false;
    bool simulateRun = false;
    bool outlookRun = false;
    OutlookSettings outlookSettings;
    long long threads = 0;
    SimulationSettings settings;
    // std::less<> lets contains() look up string literals without building a std::string.
    std::set<std::string, std::less<>> given; // every option but --spins once

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("morvessa-par %s\n", kVersion);
            return 0;
        }
        const bool known = arg == "--json" || arg == "--outlook" || arg == "--bankroll" || arg == "--simulate"
            || arg == "--seed" || arg == "--lines" || arg == "--pay" || arg == "--bet" || arg == "--threads"
            || arg == "--spins";
        if (!known)
            return fail("unknown option " + std::string(arg));
        // emplace reports false for an option already seen, which catches repeats of everything
        // but --spins.
        if (arg != "--spins" && !given.emplace(arg).second)
            return fail(std::string(arg) + " is given twice");
        given.emplace(arg);
        if (arg == "--json") {
            json = true;
            continue;
        }
        if (arg == "--outlook") {
            outlookRun = true;
            continue;
        }
        // Every option past this point takes the next argument as its value, which is consumed
        // here.
        if (i + 1 >= argc)
            return fail(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--bankroll") {
            // The credit is read in cents, from one cent up to 2e12 cents. It is later compared
            // directly with the coin cost of a spin.
            outlookSettings.bankrollCoins = readNumber(arg, value, kCents, 1, 2'000'000'000'000,
                                                       "a credit in dollars, such as 20 or 12.5, of at least one spin");
        } else if (arg == "--simulate") {
            // The upper bound sits below the long long maximum, so the overflow value from
            // readExact is reported as out of range.
            settings.spins =
                readNumber(arg, value, kWhole, 2, 9'000'000'000'000'000'000, "a whole number of spins, 2 or more");
            simulateRun = true;
        } else if (arg == "--spins") {
            // Each --spins appends a length, in command-line order; duplicates are kept.
            outlookSettings.spins.push_back(static_cast<int>(
                readNumber(arg, value, kWhole, 1, kOutlookMaxSpins, "a whole number from 1 to 10000")));
        } else if (arg == "--seed") {
            settings.seed = static_cast<std::uint64_t>(readNumber(
                arg, value, kWhole, 0, std::numeric_limits<long long>::max() - 1, "a whole number, 0 or more"));
        } else if (arg == "--lines") {
            // The range check alone would let through counts such as 7; lineChoiceIndex then keeps
            // only the offered choices.
            const auto v = readNumber(arg, value, kWhole, 1, kLineCount, "one of 1, 5, 10, 15, 25");
            if (lineChoiceIndex(static_cast<int>(v)) < 0)
                return fail("--lines: \"" + std::string(value) + "\" is not offered; one of 1, 5, 10, 15, 25");
            settings.lines = static_cast<int>(v);
        } else if (arg == "--pay") {
            const char* range = "one of 4 (Realistic), 3 (Loose), 2 (Looser)";
            const auto v = readNumber(arg, value, kWhole, 2, 4, range);
            if (paySettingName(static_cast<int>(v)).empty())
                return fail("--pay: \"" + std::string(value) + "\" is not offered; " + range);
            settings.machinePay = static_cast<int>(v);
        } else if (arg == "--bet") {
            // Values from 1 to 20 that have no bet button, such as 4, are refused here.
            const auto v = readNumber(arg, value, kWhole, 1, 20, "one of 1, 2, 3, 5, 10, 20");
            if (buttonOfBet(static_cast<std::int16_t>(v)) == 0)
                return fail("--bet: \"" + std::string(value) + "\" is not offered; one of 1, 2, 3, 5, 10, 20");
            settings.betPerLine = static_cast<int>(v);
        } else {
            // --threads is the only known option left to reach this branch.
            threads = readNumber(arg, value, kWhole, 0, 256, "0 (one per core) to 256");
        }
    }

    // These checks run after all options are read, so the order of options on the command line
    // does not matter.
    if (outlookRun && simulateRun)
        return fail("--outlook and --simulate do not go together");
    // A set bankroll counts even without --spins.
    if (!outlookRun && (!outlookSettings.spins.empty() || outlookSettings.bankrollCoins))
        return fail("--spins and --bankroll go with --outlook");
    if (!simulateRun && given.contains("--seed"))
        return fail("--seed goes with --simulate");
    if (outlookRun && given.contains("--threads"))
        return fail("--threads does nothing with --outlook");
    if (!outlookRun && !simulateRun
        && (given.contains("--lines") || given.contains("--pay") || given.contains("--bet")))
        return fail("--lines, --pay and --bet go with --simulate or --outlook; the exact table shows them all");
    if (outlookRun) {
        // --lines, --pay and --bet are parsed into the simulation settings and copied here for the
        // outlook.
        outlookSettings.lines = settings.lines;
        outlookSettings.machinePay = settings.machinePay;
        outlookSettings.betPerLine = settings.betPerLine;
        // Widened to 64 bits before the comparison. At 25 lines and 1 coin a spin costs 25, so
        // "--bankroll 0.2" (20 cents) is refused.
        const std::int64_t spinCoins = std::int64_t{settings.lines} * settings.betPerLine;
        if (outlookSettings.bankrollCoins && *outlookSettings.bankrollCoins < spinCoins)
            return fail("--bankroll: " + moneyText(*outlookSettings.bankrollCoins) + " does not pay for one spin of "
                        + moneyText(spinCoins) + " (" + std::to_string(settings.lines) + " lines x "
                        + std::to_string(settings.betPerLine) + " coins); a player with less cannot play");
        // Default lengths apply only when no --spins was given.
        if (outlookSettings.spins.empty())
            outlookSettings.spins = defaultOutlookSpins();
        const OutlookReport report = computeOutlook(outlookSettings);
        const std::string out = json ? outlookJson(report) : outlookText(report);
        std::fputs(out.c_str(), stdout);
        return 0;
    }

    // The exact table is computed for the simulation too, whose report shows it beside the
    // observed figures. `threads` lies in 0..256, so the cast is exact.
    const ExactTable table = exactTable(static_cast<int>(threads));
    std::string out;
    if (simulateRun) {
        const Simulation sim = simulate(settings);
        out = json ? simulationJson(sim, table) : simulationText(sim, table);
    } else {
        out = json ? exactJson(table) : exactText(table);
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // A BadNumber thrown by any option reader ends here with the same exit status 2 as other
        // usage errors.
        return run(argc, argv);
    } catch (const BadNumber& bad) {
        return fail(bad.why);
    }
}
