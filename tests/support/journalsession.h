#pragma once

// A session played on the rules, journaled and saved the way the main window
// does it: each event's entry committed, then the record saved with the same
// meters. Spins take scripted stops and go through the game's own booking and
// scoring; the gamble through the game's own gamble rules.

#include "engine/journal.h"
#include "engine/spin.h"
#include "gamble/gamble.h"
#include "platform/journalstore.h"
#include "players/record.h"
#include "players/slots.h"

#include <QSettings>
#include <QString>

#include <array>
#include <stdexcept>
#include <vector>

namespace morvessa::test {

// Scripted stops (25 lines, 1 coin a line) and what they pay.
inline constexpr std::array<int, 5> kNoWin{1, 1, 3, 1, 1};      // 0
inline constexpr std::array<int, 5> kLineWin{1, 1, 5, 1, 1};    // 65, nine lines
inline constexpr std::array<int, 5> kScatterWin{1, 1, 1, 1, 8}; // 125, three scatters
inline constexpr std::array<int, 5> kBothWin{1, 1, 5, 6, 1};    // 230, lines and scatters

// A spin landed on scripted stops and scored by the game's own booking.
inline void scoreAt(MachineState& s, const std::array<int, 5>& stops, int lines = 25, int betPerLine = 1)
{
    s.linesPlayed = static_cast<std::int16_t>(lines);
    s.betPerLine = static_cast<std::int16_t>(betPerLine);
    clearBook(s);
    for (int reel = 1; reel <= kReelCount; ++reel) {
        const int stop = stops[static_cast<std::size_t>(reel - 1)];
        s.reelStop[reel] = static_cast<std::int16_t>(stop);
        bookReel(s, reel, stop);
    }
    scoreSpin(s);
}

class JournalSession {
public:
    // Journal and record in the given files; the record's section is that
    // of slot `slot`.
    JournalSession(JournalStore& journal, QString recordPath, int slot = 1, std::string player = "Ada")
        : m_journal(journal)
        , m_recordPath(std::move(recordPath))
    {
        s.playerSlot = std::to_string(slot);
        s.currentPlayer = std::move(player);
    }

    // The meters the record holds: the open gamble's stake counted as collected.
    Meters recordMeters() const
    {
        Meters m = metersOf(s);
        if (m_gambleOpen) {
            m.credit += s.gambleStake;
            m.won += s.gambleStake - s.spinWin;
        }
        return m;
    }

    void coin() { money(JournalKind::Coin, 25); }
    void note() { money(JournalKind::Note, 50000); }

    // A spin the payout control let stand after `rejected` tries.
    void spin(const std::array<int, 5>& stops, int lines = 25, int betPerLine = 1, int rejected = 0)
    {
        closeGamble();
        const Meters before = recordMeters();
        scoreAt(s, stops, lines, betPerLine);
        bookStatistics(s);
        // The win reaches the credit meter after its presentation; the record
        // has it at once.
        s.creditCoins += s.spinWin;
        commit(gameEntry(s, rejected, before, recordMeters()));
    }

    // One guess on the last game's win, the card scripted.
    void guess(Guess g, int card)
    {
        if (!m_gambleOpen) {
            openGamble(s);
            m_gambleOpen = true;
        }
        const Meters before = recordMeters();
        const std::int32_t stake = s.gambleStake;
        const bool won = guessWins(g, card);
        if (won) {
            winGuess(s, g);
        } else {
            // The stake is gone and the panel closes without a collect.
            m_gambleOpen = false;
        }
        commit(guessEntry(s, static_cast<int>(g), card, won, stake, before, recordMeters()));
    }

    // Collecting changes nothing the record holds, so nothing is journaled.
    void collect() { closeGamble(); }

    void reset()
    {
        closeGamble();
        const Meters before = recordMeters();
        resetStatistics(s);
        commit(resetEntry(s, before, recordMeters()));
    }

    void saveRecord() const
    {
        QSettings ini(m_recordPath, QSettings::IniFormat);
        ini.beginGroup(QString::fromStdString(sectionOfSlot(s.playerSlot)));
        const Meters m = recordMeters();
        const auto put = [&](std::string_view key, std::int32_t v) {
            ini.setValue(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())), QString::number(v));
        };
        put(keys::bank, m.credit);
        put(keys::amountInvested, m.invested);
        put(keys::wager, m.wagered);
        put(keys::total, m.won);
        put(keys::games, m.games);
        ini.setValue(QString::fromLatin1(keys::currentPlayer.data()), QString::fromStdString(s.currentPlayer));
    }

    MachineState s;
    std::vector<JournalEntry> appended; // as the store numbered them

private:
    void money(JournalKind kind, std::int32_t amount)
    {
        const Meters before = recordMeters();
        s.creditCoins += amount;
        s.amountInvested += amount;
        commit(moneyEntry(s, kind, amount, before, recordMeters()));
    }

    void closeGamble()
    {
        if (m_gambleOpen)
            collectGamble(s);
        m_gambleOpen = false;
    }

    void commit(JournalEntry e)
    {
        if (m_journal.append(e))
            throw std::runtime_error("journal append failed: " + m_journal.lastError().toStdString());
        appended.push_back(e);
        saveRecord();
    }

    JournalStore& m_journal;
    QString m_recordPath;
    bool m_gambleOpen = false;
};

} // namespace morvessa::test
