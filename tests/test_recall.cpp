// The "Last Games" window on a journal played through the rules: the last ten
// games, newest first, each with its stops, wins, gamble and credits; the
// keys and arrows step through them; Escape closes and gives the main window
// back; a grab of the reels shows the symbols the stops land on.

#include "support/controls.h"
#include "support/journalsession.h"
#include "support/symbolmatch.h"

#include "engine/money.h"
#include "engine/spoken.h"
#include "ui/shared/artwork.h"
#include "ui/windows/recallwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace morvessa;
using namespace morvessa::test;

namespace {

// Twelve games: the scripted wins and losses in turn, the third gambled.
constexpr std::array<std::array<int, 5>, 4> kStops{kLineWin, kNoWin, kBothWin, kScatterWin};

} // namespace

// Builds one journal for all test functions and opens the recall window over m_main, so that
// blocking and the return of input can be checked.
class TestRecall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsEachOfTheLastTen_data();
    void showsEachOfTheLastTen();
    void keysStepAndEscapeCloses();
    void grabShowsTheReels_data();
    void grabShowsTheReels();
    void emptyJournal();
    void readsGameByGameInWords();

private:
    RecallWindow* openRecall();

    QTemporaryDir m_dir;
    std::unique_ptr<JournalStore> m_journal;
    // Only the Game entries, taken from m_appended. Guesses and other kinds are filtered out.
    std::vector<JournalEntry> m_games; // oldest first
    std::vector<JournalEntry> m_appended;
    QWidget m_main;
    // The artwork at scale 1.0 is shared by every window opened here and by the symbol matching on
    // grabs.
    Artwork m_art{1.0};
};

void TestRecall::initTestCase()
{
    // The store lives for the whole test run, so each test function reads the same twelve games.
    m_journal = std::make_unique<JournalStore>(m_dir.path() + QStringLiteral("/journal.sqlite"));
    JournalSession p(*m_journal, m_dir.path() + QStringLiteral("/old.ini"));
    p.note();
    for (int i = 0; i < 12; ++i) {
        // The stops cycle through kStops every four games. The second argument is 25 for the first
        // six games and 10 after, and the third is 2 on every third game, otherwise 1.
        p.spin(kStops[static_cast<std::size_t>(i % 4)], i < 6 ? 25 : 10, i % 3 == 0 ? 2 : 1);
        // i is counted from 0, so i == 10 is game 11 and i == 6 is game 7.
        if (i == 10) { // a won guess, then a lost one
            p.guess(Guess::Black, 2);
            p.guess(Guess::Diamonds, 4);
        } else if (i == 6) {
            p.guess(Guess::Red, 3); // won, and collected
            p.collect();
        }
        p.coin();
    }
    m_appended = p.appended;
    for (const JournalEntry& e : m_appended)
        if (e.kind == JournalKind::Game)
            m_games.push_back(e);
    // Twelve spins must give exactly twelve Game entries. Guesses and collects are separate
    // entries.
    QCOMPARE(m_games.size(), std::size_t{12});
    m_main.resize(400, 300);
    m_main.show();
}

RecallWindow* TestRecall::openRecall()
{
    RecallWindow* w = RecallWindow::open(m_main, *m_journal, 1, m_art);
    // A window that is not exposed in time comes back null, so the caller's QVERIFY fails instead
    // of testing a hidden window.
    if (w && !QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

void TestRecall::showsEachOfTheLastTen_data()
{
    QTest::addColumn<int>("back"); // 0: the newest game
    // back 0 is game 12 and back 9 is game 3, covering ten rows.
    for (int back = 0; back < 10; ++back)
        QTest::addRow("game %d", 12 - back) << back;
}

void TestRecall::showsEachOfTheLastTen()
{
    QFETCH(int, back);
    // QPointer goes null if the window is deleted, and keysStepAndEscapeCloses relies on this.
    QPointer<RecallWindow> w = openRecall();
    QVERIFY(w);
    QVERIFY(test::blockedBy(m_main, w));
    QCOMPARE(w->games().size(), std::size_t{RecallWindow::kGames});
    // Each Left steps one game older, so shownIndex equals the number of presses.
    for (int i = 0; i < back; ++i)
        QTest::keyClick(w, Qt::Key_Left);
    QCOMPARE(w->shownIndex(), back);

    // Counts back from the newest of m_games. For example, back 2 reads m_games[9], which is game
    // 10.
    const JournalEntry& g = m_games[m_games.size() - 1 - static_cast<std::size_t>(back)];
    const RecalledGame& shown = w->games()[static_cast<std::size_t>(back)];
    QCOMPARE(shown.game, g);
    QVERIFY2(w->title->text().startsWith(QStringLiteral("Game %1 ").arg(12 - back)), qPrintable(w->title->text()));
    // The ISO text has its T replaced by a space and its last character chopped, the trailing Z of
    // a UTC time.
    QCOMPARE(w->time->text(),
             QStringLiteral("Played %1 UTC")
                 .arg(QDateTime::fromMSecsSinceEpoch(g.timeMs, Qt::UTC)
                          .toString(Qt::ISODate)
                          .replace(QLatin1Char('T'), QLatin1Char(' '))
                          .chopped(1)));
    QCOMPARE(w->stops->text(),
             QStringLiteral("Stops %1-%2-%3-%4-%5")
                 .arg(g.stops[0])
                 .arg(g.stops[1])
                 .arg(g.stops[2])
                 .arg(g.stops[3])
                 .arg(g.stops[4]));
    QCOMPARE(w->bet->text(),
             QStringLiteral("%1 lines x %2 = bet %3").arg(g.lines).arg(g.betPerLine).arg(g.lines * g.betPerLine));
    QCOMPARE(w->win->text(), g.win > 0 ? QStringLiteral("Win %1").arg(g.win) : QStringLiteral("No win"));
    // The number of "Line " occurrences must equal the number of winning lines, so no line is
    // listed twice or left out.
    QCOMPARE(w->lines->text().count(QStringLiteral("Line ")), static_cast<qsizetype>(g.winningLines.size()));
    for (const WinningLine& l : g.winningLines)
        QVERIFY(w->lines->text().contains(QStringLiteral("Line %1: ").arg(l.line)));
    QVERIFY(w->credit->text().startsWith(QStringLiteral("Credit %1 before, %2 after")
                                             .arg(QString::fromStdString(moneyText(g.before.credit)),
                                                  QString::fromStdString(moneyText(g.after.credit)))));
    QVERIFY(w->scatter->text().startsWith(QStringLiteral("Scatters: %1").arg(g.scatterCount)));

    // Game 11 was gambled twice (won on clubs, lost on spades), game 7 once.
    const int number = 12 - back;
    // Only games 11 and 7 were gambled. Every other game must show no guesses and no card labels.
    const int guesses = number == 11 ? 2 : number == 7 ? 1 : 0;
    QCOMPARE(shown.guesses.size(), static_cast<std::size_t>(guesses));
    // One card label per guess.
    QCOMPARE(w->cards->findChildren<QLabel*>().size(), guesses);
    if (number == 11) {
        QVERIFY(w->cards->findChild<QLabel*>(QStringLiteral("card2")));
        QVERIFY(w->cards->findChild<QLabel*>(QStringLiteral("card4")));
        QVERIFY2(w->gamble->text().contains(QStringLiteral("Black on %1: won").arg(g.win)),
                 qPrintable(w->gamble->text()));
        // The second gamble is staked on double the game's win, since the first guess won.
        QVERIFY(w->gamble->text().contains(QStringLiteral("Diamonds on %1: lost").arg(2 * g.win)));
    }
    w->close();
}

void TestRecall::keysStepAndEscapeCloses()
{
    QPointer<RecallWindow> w = openRecall();
    QVERIFY(w);
    QVERIFY(!w->newerButton->isEnabled());
    // At the newest game, Right does nothing and the newer button is disabled.
    QTest::keyClick(w, Qt::Key_Right); // nothing newer
    QCOMPARE(w->shownIndex(), 0);
    // Fifteen presses, but the index stops at kGames - 1. That is game 3, and the older button is
    // then disabled.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(w, Qt::Key_Left);
    QCOMPARE(w->shownIndex(), RecallWindow::kGames - 1); // no further back than ten
    QVERIFY(!w->olderButton->isEnabled());
    QVERIFY(w->title->text().startsWith(QStringLiteral("Game 3 ")));
    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(w->shownIndex(), RecallWindow::kGames - 2);
    // The buttons step the same way as the keys: newer lowers the index and older raises it.
    QTest::mouseClick(w->newerButton, Qt::LeftButton);
    QCOMPARE(w->shownIndex(), RecallWindow::kGames - 3);
    QTest::mouseClick(w->olderButton, Qt::LeftButton);
    QCOMPARE(w->shownIndex(), RecallWindow::kGames - 2);

    QVERIFY(test::blockedBy(m_main, w));
    // Escape closes the window, and the main window takes input again at once. The delete may come
    // later, so the pointer is polled.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(test::takesInput(m_main));
    QTRY_VERIFY(w.isNull());
}

void TestRecall::grabShowsTheReels_data()
{
    QTest::addColumn<int>("back");
    QTest::newRow("game 12, line wins drawn") << 0;
    QTest::newRow("game 10, no win") << 2;
    QTest::newRow("game 11, lines and scatters") << 1;
}

void TestRecall::grabShowsTheReels()
{
    QFETCH(int, back);
    QPointer<RecallWindow> w = openRecall();
    QVERIFY(w);
    // Jumps straight to the game instead of stepping with keys.
    w->showGame(back);
    const JournalEntry& g = m_games[m_games.size() - 1 - static_cast<std::size_t>(back)];
    // Converted to RGB32 so that both symbol matching and pixel colour comparisons see one format.
    const QImage grab = w->reels->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int reel = 1; reel <= kReelCount; ++reel)
        for (int row = 0; row < kRows; ++row) {
            const QImage cell = grab.copy(RecallReels::cellRect(reel, row));
            // The symbol in a row is the strip position stop + 1 + row. For example, stop 5 puts
            // strip cell 6 in row 0 and cell 8 in row 2.
            const Symbol expected = stripCell(reel, g.stops[static_cast<std::size_t>(reel - 1)] + 1 + row);
            QCOMPARE(symbolName(nearestSymbol(m_art, cell)), symbolName(expected));
        }
    // Each winning line crosses reel 1 in its colour, left of the cell's middle.
    for (const WinningLine& l : g.winningLines) {
        const QRect c = RecallReels::cellRect(1, static_cast<int>(paylineRow(l.line, 1)));
        bool seen = false;
        // Scans the centre row from 2 pixels inside the cell's left edge up to its middle, looking
        // for the line's own colour.
        for (int x = c.left() + 2; x < c.center().x() && !seen; ++x)
            seen = grab.pixelColor(x, c.center().y()) == Artwork::lineColour(l.line);
        // Lines that share the row share those pixels: one of them is on top.
        if (!seen) {
            bool anyOnRow = false;
            // A line hidden under another is accepted if some winning line on the same row of reel
            // 1 shows its colour 4 pixels in from the left.
            for (const WinningLine& other : g.winningLines)
                anyOnRow = anyOnRow
                    || (paylineRow(other.line, 1) == paylineRow(l.line, 1)
                        && grab.pixelColor(c.left() + 4, c.center().y()) == Artwork::lineColour(other.line));
            QVERIFY2(anyOnRow, qPrintable(QStringLiteral("line %1 not drawn").arg(l.line)));
        }
    }
    w->close();
}

void TestRecall::emptyJournal()
{
    QTemporaryDir dir;
    // A fresh store in its own directory, so none of the twelve games are seen.
    JournalStore empty(dir.path() + QStringLiteral("/journal.sqlite"));
    QPointer<RecallWindow> w = RecallWindow::open(m_main, empty, 4, m_art);
    QVERIFY(w);
    QCOMPARE(w->title->text(), QStringLiteral("No games played yet"));
    QVERIFY(!w->olderButton->isEnabled() && !w->newerButton->isEnabled());
    // Left on an empty list must leave the window working, and closing it must hand input back to
    // m_main.
    QTest::keyClick(w, Qt::Key_Left);
    w->close();
    QVERIFY(test::takesInput(m_main));
}

void TestRecall::readsGameByGameInWords()
{
    QPointer<RecallWindow> w = openRecall();
    QVERIFY(w);
    // The window has to be active before focusWidget can report its game item.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The keyboard lands on the game shown: an item of a list, in words.
    QCOMPARE(w->gameItems.size(), std::size_t{10});
    QCOMPARE(QApplication::focusWidget(), w->gameItems[0]);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w->gameItems[0]);
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->parent()->role(), QAccessible::List);
    const auto words = [&](int back) {
        const RecalledGame& r = w->games()[static_cast<std::size_t>(back)];
        // The credit quoted comes from the last guess entry if the game was gambled, otherwise
        // from the game entry itself.
        const JournalEntry& last = r.guesses.empty() ? r.game : r.guesses.back();
        // For example, back 1 starts "Game 11, 2 of 10. ".
        return QStringLiteral("Game %1, %2 of 10. ").arg(12 - back).arg(back + 1)
            + QString::fromStdString(spoken::recalledGame(r.game, r.guesses)) + QStringLiteral(" Credit after: ")
            + QString::fromStdString(moneyText(last.after.credit));
    };
    QCOMPARE(item->text(QAccessible::Name), words(0));

    // Each arrow takes the keyboard to the item of the game it brings; at
    // the newest end Right stays. (Spoken once each on the real bus: a11y_game.)
    // The keys are told once, with the game the window opens on.
    QVERIFY(item->text(QAccessible::Description).contains(QStringLiteral("Escape closes")));
    QStringList names, hints;
    // Left and Down step older and Up steps newer. This moves the index 1, 2, 1, 0, 0, with the
    // last Right doing nothing at the newest game.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right}) {
        QTest::keyClick(QApplication::focusWidget(), k);
        QCOMPARE(QApplication::focusWidget(), w->gameItems[static_cast<std::size_t>(w->shownIndex())]);
        names << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
        hints << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Description);
    }
    QCOMPARE(names, (QStringList{words(1), words(2), words(1), words(0), words(0)}));
    // The key hint appears only on the item the window opens with. Every item reached by a key has
    // an empty description.
    QCOMPARE(hints, QStringList(5, QString()));
    // Tab does not wander off the game shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // After the sequence the shown game is index 0, and Tab keeps the focus on its item.
    QCOMPARE(QApplication::focusWidget(), w->gameItems[0]);
    // Game 11 was gambled: won on black, lost on diamonds.
    QVERIFY2(words(1).contains(QStringLiteral("Gambled")) && words(1).contains(QStringLiteral(": lost.")),
             qPrintable(words(1)));
    w->close();
    QVERIFY(test::takesInput(m_main));
}

QTEST_MAIN(TestRecall)
#include "test_recall.moc"
