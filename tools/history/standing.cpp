/*
 * Reads one player's games from the journal without writing to it and reports how that player's
 * spins turned out against the chance of doing this well. The options are checked before the
 * journal is opened, so a bad option never touches it. The grouped games become played spins per
 * setting, and outlook::standing works out the totals and the chance from those. The result goes
 * to stdout as a JSON object or as English sentences. Usage errors exit with 2, journal failures
 * with 1 and success with 0.
 */
#include "history/standing.h"

#include "engine/money.h"
#include "engine/playedspins.h"
#include "platform/journalstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace morvessa {

namespace {

// One text serves both --help, which prints it to stdout, and every usage error, which prints it
// to stderr after the reason.
constexpr const char* kStandingUsage =
    "usage: morvessa-history --standing [--slot N] [--json]\n"
    "\n"
    "Player N's spins from the journal (slot 1..6, default 1): how many, the amount\n"
    "bet and won and the net result, and the chance of a result this good or better\n"
    "over sessions of exactly those spins, each at its own lines, bet and payout\n"
    "setting: each bet's spins convolved on its lattice of line bets and the bets\n"
    "together on their common lattices, within windows that leave at most 1e-9 of\n"
    "the probability outside in all. Gamble guesses are not spins and are left out.\n"
    "Reads the journal only.\n";

int standingUsage(const QString& why)
{
    std::fprintf(stderr, "morvessa-history: %s\n%s", qUtf8Printable(why), kStandingUsage);
    // Status 2 keeps option mistakes apart from journal failures, which return 1.
    return 2;
}

QString percentText(double fraction)
{
    // Near either end the precision grows so a real chance does not print as 0.0 or 100.0: a
    // fraction of 0.0004 gives "0.04", and 0.99995 gives "99.9950". Everything else, including
    // exactly 0, gets one decimal.
    const double p = 100.0 * fraction;
    if (p > 0 && p < 0.1)
        return QString::number(p, 'g', 2);
    if (p < 100 && p > 99.9)
        return QString::number(p, 'f', 4);
    return QString::number(p, 'f', 1);
}

QString dollars(std::int64_t coins) { return QString::fromStdString(netMoneyText(coins)); }

} // namespace

int standingMain(const QStringList& arguments)
{
    int slot = 1;
    bool json = false;
    bool slotGiven = false;
    // Each option is taken once. On a second --json or --slot the guards fail, and the argument
    // falls through to the "given twice" error. Any number of --standing arguments are skipped.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--standing"))
            continue;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kStandingUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--json") && !json) {
            json = true;
            continue;
        }
        if (a == QLatin1String("--slot") && !slotGiven) {
            if (i + 1 >= arguments.size())
                return standingUsage(QStringLiteral("--slot needs a value"));
            bool ok = false;
            // Pre-incrementing consumes the value, so the loop never reads it as an option.
            const QString v = arguments[++i];
            const int n = v.toInt(&ok);
            // Digits only: no sign, no spaces, no other form of a number.
            if (!ok || n < 1 || n > 6 || v.size() != 1)
                return standingUsage(QStringLiteral("--slot: \"%1\" is not a player's slot; 1 to 6").arg(v));
            slot = n;
            slotGiven = true;
            continue;
        }
        if (a == QLatin1String("--json") || a == QLatin1String("--slot"))
            return standingUsage(a + QStringLiteral(" is given twice"));
        return standingUsage(QStringLiteral("%1 does not go with --standing").arg(a));
    }

    JournalStore journal(JournalStore::defaultPath(), JournalStore::ReadOnly{});
    // open() may return a message, or it may return none while the store is still closed. Either
    // case is a failure, and lastError() stands in when there is no message.
    if (const auto message = journal.open(); message || !journal.isOpen()) {
        std::fprintf(stderr, "morvessa-history: %s\n", qUtf8Printable(message.value_or(journal.lastError())));
        return 1;
    }
    bool read = true;
    // A failed read shows only through the flag. With the flag still true, an empty result simply
    // means the player has no games.
    const GroupedGames grouped = journal.groupedGames(slot, &read);
    if (!read) {
        std::fprintf(stderr, "morvessa-history: %s\n", qUtf8Printable(journal.lastError()));
        return 1;
    }
    // Each setting's spins are gathered here, and games that cannot be used are counted apart so
    // they can be reported.
    const PlayedGames games = playedGamesOf(grouped);
    const outlook::Standing st = outlook::standing(games.played, games.wonCoins);

    QString text;
    // The JSON keeps every field even with zero spins. Only the text path treats that case on its
    // own.
    if (json) {
        QJsonObject o;
        o[QStringLiteral("slot")] = slot;
        o[QStringLiteral("spins")] = static_cast<qint64>(st.spins);
        o[QStringLiteral("betCoins")] = static_cast<qint64>(st.betCoins);
        o[QStringLiteral("wonCoins")] = static_cast<qint64>(st.wonCoins);
        o[QStringLiteral("netCoins")] = static_cast<qint64>(st.netCoins());
        o[QStringLiteral("meanNetCoins")] = st.meanNetCoins;
        o[QStringLiteral("sdCoins")] = st.sdCoins;
        o[QStringLiteral("chanceThisGoodOrBetter")] = st.chanceThisGoodOrBetter;
        o[QStringLiteral("outsideBound")] = st.outsideBound;
        o[QStringLiteral("chanceAtMost")] = st.chanceAtMost;
        o[QStringLiteral("unusableGames")] = static_cast<qint64>(games.unusable);
        QJsonArray settings;
        for (const outlook::PlayedSpins& p : games.played)
            settings.append(QJsonObject{{QStringLiteral("lines"), p.lines},
                                        {QStringLiteral("betPerLine"), p.betPerLine},
                                        {QStringLiteral("machinePay"), p.machinePay},
                                        {QStringLiteral("spins"), static_cast<qint64>(p.spins)}});
        o[QStringLiteral("settings")] = settings;
        text = QString::fromUtf8(QJsonDocument(o).toJson());
    } else if (st.spins == 0) {
        text = QStringLiteral("Player %1 has no spins in the journal.\n").arg(slot);
    } else {
        text = QStringLiteral("Player %1: %2 spins, %3 bet, %4 won, net %5.\n")
                   .arg(slot)
                   .arg(st.spins)
                   .arg(dollars(st.betCoins), dollars(st.wonCoins), dollars(st.netCoins()));
        text += QStringLiteral("Expected net for exactly these spins: %1 (standard deviation %2).\n")
                    .arg(dollars(std::llround(st.meanNetCoins)), dollars(std::llround(st.sdCoins)));
        // A chance within the bound of nothing says only what it is at most.
        text += QStringLiteral("A result this good or better comes in %1 % of sessions like yours.\n")
                    .arg(st.chanceThisGoodOrBetter <= st.outsideBound
                             ? QStringLiteral("at most ") + QString::number(100.0 * st.chanceAtMost, 'g', 2)
                             : percentText(st.chanceThisGoodOrBetter));
        // The bound prints in scientific notation: 1e-9 becomes "1.0e-09".
        text += QStringLiteral("Worked out over %1 setting(s), each bet on its lattice of line bets and the bets "
                               "together on their common lattices; exact but for at most %2 of the probability "
                               "outside the windows worked out.\n")
                    .arg(games.played.size())
                    .arg(QString::asprintf("%.1e", st.outsideBound));
        if (games.unusable > 0)
            text += QStringLiteral("%1 game(s) left out: damaged, or at a setting the machine does not offer.\n")
                        .arg(games.unusable);
    }
    // The text goes out in one write. Having no spins still counts as success.
    std::fputs(qUtf8Printable(text), stdout);
    return 0;
}

} // namespace morvessa
