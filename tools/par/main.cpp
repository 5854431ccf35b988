// morvessa-par: the machine's return, hit frequency and volatility, exact over
// the full reel cycle or measured by seeded play through the game's spin chain.

#include "engine/random.h"
#include "par/outlookreport.h"
#include "par/parmath.h"
#include "par/report.h"
#include "version.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace morvessa;
using namespace morvessa::par;

namespace {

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
    "net result in dollars, and with --bankroll the chance that the session's lowest\n"
    "point drops below it.\n"
    "\n"
    "Options:\n"
    "  --json          the same figures as JSON\n"
    "  --threads T     threads for the exact table (default: 0, one per core)\n"
    "  --simulate N    play N spins (at least 2) instead of showing the exact table\n"
    "  --seed S        seed of the simulated play (default 1)\n"
    "  --lines L       lines played in the simulation or outlook: 1, 5, 10, 15 or 25 (default 25)\n"
    "  --pay P         payout setting: 4 Realistic, 3 Loose, 2 Looser (default 4)\n"
    "  --bet B         coins bet per line: 1, 2, 3, 5, 10 or 20 (default 1)\n"
    "  --outlook       the session outlook instead of the exact table\n"
    "  --spins N       with --outlook: a session length, 1 to 10000; may be given again\n"
    "                  (default 100, 1000 and 10000)\n"
    "  --bankroll D    with --outlook: a bankroll in dollars, such as 20 or 12.5\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --rng-stream    write the game's random source, reseeded from the clock before\n"
    "                  each draw as at each reel draw, as raw 32-bit little-endian\n"
    "                  words on standard output; endless without --bytes\n"
    "  --bytes N       with --rng-stream: stop after N bytes\n"
    "\n"
    "See morvessa-par(1) for the figures and examples.\n";

// Whole numbers, also as 1e6 or 1000000.
bool parseCount(std::string_view text, long long& value)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc{} && p == end)
        return true;
    double d = 0;
    auto [q, ec2] = std::from_chars(text.data(), end, d);
    if (ec2 != std::errc{} || q != end || d < 0 || d > 9e18 || d != static_cast<double>(static_cast<long long>(d)))
        return false;
    value = static_cast<long long>(d);
    return true;
}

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
    std::uint32_t buffer[4096];
    while (bytes != 0) {
        for (auto& word : buffer) {
            rng.reseed();
            const std::uint32_t w = static_cast<std::uint32_t>(rng.uniform() * 4294967296.0);
            // Native order on the little-endian machines the game runs on.
            word = w;
        }
        std::size_t n = sizeof buffer;
        if (bytes > 0 && static_cast<unsigned long long>(bytes) < n)
            n = static_cast<std::size_t>(bytes);
        if (std::fwrite(buffer, 1, n, stdout) != n)
            return 0; // the reader has had enough
        if (bytes > 0)
            bytes -= static_cast<long long>(n);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The random stream stands apart from the slot math: its own options.
    if (argc >= 2 && std::string_view(argv[1]) == "--rng-stream") {
        long long bytes = -1;
        if (argc == 4 && std::string_view(argv[2]) == "--bytes") {
            if (!parseCount(argv[3], bytes) || bytes < 0)
                return fail(std::string("--bytes: not a whole number: ") + argv[3]);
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
        if (arg == "--json") {
            json = true;
            continue;
        }
        if (arg == "--outlook") {
            outlookRun = true;
            continue;
        }
        if (arg == "--bankroll") {
            if (i + 1 >= argc)
                return fail("--bankroll needs a value");
            const auto coins = parseDollars(argv[++i]);
            if (!coins)
                return fail(std::string("--bankroll: not an amount of dollars: ") + argv[i]);
            outlookSettings.bankrollCoins = *coins;
            continue;
        }
        const bool takesValue = arg == "--simulate" || arg == "--seed" || arg == "--lines" || arg == "--pay"
                                || arg == "--bet" || arg == "--threads" || arg == "--spins";
        if (!takesValue)
            return fail("unknown option " + std::string(arg));
        if (i + 1 >= argc)
            return fail(std::string(arg) + " needs a value");
        long long v = 0;
        if (!parseCount(argv[++i], v))
            return fail(std::string(arg) + ": not a whole number: " + argv[i]);
        if (arg == "--simulate") {
            if (v < 2)
                return fail("--simulate needs at least 2 spins");
            simulateRun = true;
            settings.spins = v;
        } else if (arg == "--spins") {
            if (v < 1 || v > kOutlookMaxSpins)
                return fail("--spins is 1 to 10000");
            outlookSettings.spins.push_back(static_cast<int>(v));
        } else if (arg == "--seed") {
            settings.seed = static_cast<std::uint64_t>(v);
        } else if (arg == "--lines") {
            if (lineChoiceIndex(static_cast<int>(v)) < 0 || v > kLineCount)
                return fail("--lines is one of 1, 5, 10, 15, 25");
            settings.lines = static_cast<int>(v);
        } else if (arg == "--pay") {
            if (paySettingName(static_cast<int>(v)).empty() || v > 4)
                return fail("--pay is one of 4 (Realistic), 3 (Loose), 2 (Looser)");
            settings.machinePay = static_cast<int>(v);
        } else if (arg == "--bet") {
            if (v > 20 || buttonOfBet(static_cast<std::int16_t>(v)) == 0)
                return fail("--bet is one of 1, 2, 3, 5, 10, 20");
            settings.betPerLine = static_cast<int>(v);
        } else {
            if (v < 0 || v > 256)
                return fail("--threads is 0 (one per core) to 256");
            threads = v;
        }
    }

    if (outlookRun && simulateRun)
        return fail("--outlook and --simulate do not go together");
    if (!outlookRun && (!outlookSettings.spins.empty() || outlookSettings.bankrollCoins))
        return fail("--spins and --bankroll go with --outlook");
    if (outlookRun) {
        outlookSettings.lines = settings.lines;
        outlookSettings.machinePay = settings.machinePay;
        outlookSettings.betPerLine = settings.betPerLine;
        if (outlookSettings.spins.empty())
            outlookSettings.spins = defaultOutlookSpins();
        const OutlookReport report = computeOutlook(outlookSettings);
        const std::string out = json ? outlookJson(report) : outlookText(report);
        std::fputs(out.c_str(), stdout);
        return 0;
    }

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
