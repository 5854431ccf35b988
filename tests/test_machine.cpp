// A sequence built without the main window: the machine and the parts the
// gamble animates, on a bare widget. What the sequence does reaches the
// listeners only as what the machine says, in the order it happens.

#include "engine/cabinetlook.h"
#include "engine/spoken.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/cabinet/gamblepanel.h"
#include "ui/cabinet/gamblesequence.h"
#include "ui/cabinet/machine.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/winpresenter.h"
#include "ui/shared/artwork.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <vector>

using namespace morvessa;

// Registers CabinetEvent with Qt's meta-type system, so a value of it can be held in a QVariant,
// as signal arguments of that type need when they are spied on or queued.
Q_DECLARE_METATYPE(CabinetEvent)

class TestMachine : public QObject {
    Q_OBJECT
private slots:
    void gambleWithoutTheWindow();
};

void TestMachine::gambleWithoutTheWindow()
{
    test::FakePlatform platform;
    MachineState s;
    Artwork art;
    QWidget cabinet;
    Machine machine(platform, s, cabinet);
    PaylineView lines(&cabinet, art);
    ReelView reels(&cabinet, art);
    GamblePanel panel(&cabinet, art);
    WinPresenter presenter(&cabinet, machine, art, reels, lines);
    // The presenter and the sequence take the views by reference, so the views are built before
    // them, and being declared earlier they are destroyed after them.
    GambleSequence gamble(machine, panel, reels, presenter);
    // The panel follows the machine's mode, as the window connects it.
    QObject::connect(&machine, &Machine::modeChanged, &cabinet, [&] { panel.show(cabinetLook(machine.mode())); });

    std::vector<std::pair<CabinetEvent, int>> events;
    std::vector<std::string> spoken;
    // Records every happened signal in order, but keeps words only when spoken::news returns some,
    // so below five events yield three texts.
    QObject::connect(&machine, &Machine::happened, &cabinet, [&](CabinetEvent e, int detail) {
        events.emplace_back(e, detail);
        if (const std::string words = spoken::news(e, s, detail); !words.empty())
            spoken.push_back(words);
    });
    QSignalSpy credit(&machine, &Machine::creditShown);
    QSignalSpy won(&machine, &Machine::wonShown);

    // A win of 40 sits on 500 credit, and the mode is set so that this win can be gambled.
    s.creditCoins = 500;
    s.spinWin = 40;
    s.totalWon = 40;
    s.totalWagered = 25;
    machine.mode().setWinToGamble(true);
    auto* red = test::control<QWidget>(cabinet, QStringLiteral("betred"));
    QVERIFY(!red->isVisibleTo(&cabinet));

    gamble.open();
    QVERIFY(machine.mode().gambleOpen());
    QVERIFY(red->isVisibleTo(&cabinet) && red->isEnabled());
    QCOMPARE(s.gambleStake, 40);
    // Opening moves the 40 into the stake, and the first won signal shows that stake.
    QCOMPARE(won.takeFirst().at(0).toInt(), 40);

    platform.draws.push_back(0.1); // hearts: red
    // Guessing red against the scripted red card doubles the stake, from 40 to 80.
    gamble.guess(Guess::Red);
    QCOMPARE(s.gambleStake, 80);
    gamble.collect();
    QVERIFY(!machine.mode().gambleShown());
    QVERIFY(!red->isVisibleTo(&cabinet));
    // Collecting closes the panel, and the last credit signal carries the credit as it ends up.
    QCOMPARE(credit.last().at(0).toInt(), s.creditCoins);

    const std::vector<CabinetEvent> heard{CabinetEvent::Click, CabinetEvent::GambleOpened, CabinetEvent::Click,
                                          CabinetEvent::GambleWon, CabinetEvent::WinCollected};
    QCOMPARE(events.size(), heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i)
        QCOMPARE(events[i].first, heard[i]);
    // The two clicks bring no words, so three texts remain: the opening with its 40, the win, and
    // the 80 taken.
    QCOMPARE(spoken.size(), std::size_t(3));
    QCOMPARE(spoken[0], spoken::gambleOpened(40));
    QCOMPARE(spoken[2], spoken::winTaken(80));
}

QTEST_MAIN(TestMachine)
#include "test_machine.moc"
