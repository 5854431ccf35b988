#pragma once

#include "engine/cabinetevent.h"
#include "engine/machinestate.h"
#include "engine/windowmode.h"
#include "platform/platform.h"
#include "ui/shared/bookkeeper.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QWidget;

namespace morvessa {

// The cabinet's one truth: the machine state, the mode and the books (the
// record and the journal). The handlers and the sequences act through its
// verbs; it says what changed, and what shows it listens, connected in one
// place (the main window's composition): the meters, the sound, the screen
// reader's announcements, the marks of the current choice, and the look and
// focus of every control.
class Machine : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the message boxes the machine shows.
    Machine(Platform& platform, MachineState& state, QWidget& window);
    ~Machine() override;
    Q_DISABLE_COPY_MOVE(Machine)

    MachineState& state() { return s; }
    const MachineState& state() const { return s; }
    WindowMode& mode() { return m_mode; }
    const WindowMode& mode() const { return m_mode; }
    Bookkeeper& books() { return m_books; }
    Platform& platform() { return m_platform; }

    // Something happened at the cabinet: it is heard, and told to a screen
    // reader.
    void tell(CabinetEvent e, int detail = 0) { emit happened(e, detail); }
    void click() { tell(CabinetEvent::Click); }

    // The meters, at the moments the game shows them.
    void showCredit() { emit creditShown(s.creditCoins); }
    // The bank meter alone, before the dollars catch up.
    void showBank() { emit bankShown(s.creditCoins); }
    // The total bet on the last-bet meters; a total that does not fit is
    // not shown.
    void showTotalBet();
    void showWon(std::int32_t coins) { emit wonShown(coins); }
    void showWinText(const QString& text) { emit winTextShown(text); }
    void clearWonDollars() { emit wonDollarsCleared(); }
    void clearCredit() { emit creditCleared(); }
    void showNoMoney(bool shown) { emit noMoneyShown(shown); }
    // The line and bet buttons of the current choice read as chosen.
    void markChoice() { emit choiceShown(s.linesPlayed, s.betPerLine); }

    // True when the money cannot be booked whole: the player is told.
    bool refuseUnlessBooked(bool booked);
    // A notice over the cabinet, answered with OK.
    void inform(const QString& text);

signals:
    void happened(CabinetEvent e, int detail);
    void creditShown(std::int32_t coins);
    void bankShown(std::int32_t coins);
    void totalBetShown(std::int32_t coins);
    void wonShown(std::int32_t coins);
    void winTextShown(const QString& text);
    void wonDollarsCleared();
    void creditCleared();
    void noMoneyShown(bool shown);
    void choiceShown(int lines, int betPerLine);
    // The mode changed: what the cabinet shows and takes, and where the
    // keyboard's focus belongs.
    void modeChanged();

private:
    Platform& m_platform;
    MachineState& s;
    QWidget& m_window;
    WindowMode m_mode;
    Bookkeeper m_books;
};

} // namespace morvessa
