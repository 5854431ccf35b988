/*
 * Shows the last journaled games of one slot, one game at a time, and keeps a screen-reader list
 * alongside them. RecallWindow owns the vector of RecalledGame and hands RecallReels a pointer
 * into it, so the reels always paint the game that showGame last chose. Every arrow key, button or
 * open ends in showGame, which rewrites every label, rebuilds the gamble cards and moves the
 * keyboard focus to that game's hidden list item so a reader speaks it. The window has no parent,
 * so it is deleted when the main window is destroyed, and it closes through closeOnce.
 */
#include "ui/windows/recallwindow.h"

#include "engine/money.h"
#include "engine/reels.h"
#include "engine/spoken.h"
#include "platform/journalstore.h"
#include "ui/shared/artwork.h"
#include "ui/shared/fixedframe.h"
#include "ui/shared/texts.h"
#include "ui/windows/modalwindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>

namespace morvessa {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString symbolWord(Symbol s)
{
    const std::string_view n = symbolName(s);
    // symbolName gives a string_view that need not end in a null, so the size is passed explicitly
    // instead of relying on a terminator.
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The games as a reader's list and its items.
class RecalledGameList : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class RecalledGameItem : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Installed as a QAccessible factory, this gives the two marker classes the List and ListItem
// roles; returning nullptr for every other class leaves those to Qt's own interfaces.
QAccessibleInterface* recalledGameInterface(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && className == QLatin1String("morvessa::RecalledGameList"))
        return new QAccessibleWidget(w, QAccessible::List);
    if (w && className == QLatin1String("morvessa::RecalledGameItem"))
        return new QAccessibleWidget(w, QAccessible::ListItem);
    return nullptr;
}

QString gameInWords(const RecalledGame& r, int index, int count)
{
    const JournalEntry& g = r.game;
    // A gambled game's final credit is the last guess's, not the spin's, so the spoken credit
    // matches the bottom line of the credit label.
    const JournalEntry& last = r.guesses.empty() ? g : r.guesses.back();
    return QStringLiteral("Game %1, %2 of %3. ").arg(g.after.games).arg(index + 1).arg(count)
        + q(spoken::recalledGame(g, r.guesses)) + QStringLiteral(" Credit after: ") + q(moneyText(last.after.credit));
}

} // namespace

// ---------------------------------------------------------------------------

RecallReels::RecallReels(Artwork& art, QWidget* parent)
    : QWidget(parent)
    , m_art(art)
{
    setObjectName(QStringLiteral("reels"));
    // Fixed at the hint, so layouts never stretch the reels; with five reels and three rows that
    // is 5*56 + 6*6 = 316 by 3*56 + 2*6 = 180 pixels.
    setFixedSize(sizeHint());
}

QSize RecallReels::sizeHint() const { return {kReelCount * kCell + (kReelCount + 1) * kGap, kRows * kCell + 2 * kGap}; }

QRect RecallReels::cellRect(int reel, int row)
{
    // Reels count from 1 and rows from 0; each reel has a gap to its left, rows touch each other,
    // and there is one gap above. Reel 2, row 1 lands at x = 6 + 62 = 68, y = 6 + 56 = 62.
    return {kGap + (reel - 1) * (kCell + kGap), kGap + row * kCell, kCell, kCell};
}

void RecallReels::setGame(const JournalEntry* game)
{
    // Only the pointer is kept: the caller must keep the entry alive while it is shown, as
    // RecallWindow does with its own game list.
    m_game = game;
    update();
}

void RecallReels::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x18, 0x10));
    // With no game only the dark background is painted, which is how the empty window looks.
    if (!m_game)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int reel = 1; reel <= kReelCount; ++reel) {
        const int stop = m_game->stops[static_cast<std::size_t>(reel - 1)];
        // A stop outside 1..kStopCount leaves that reel blank instead of reading off the strip.
        if (stop < 1 || stop > kStopCount)
            continue;
        for (int row = 0; row < kRows; ++row)
            p.drawPixmap(cellRect(reel, row), m_art.symbol(stripCell(reel, stop + 1 + row)));
    }
    // Each winning line through the middle of the cells it crosses.
    p.setRenderHint(QPainter::Antialiasing);
    for (const WinningLine& w : m_game->winningLines) {
        // Line numbers outside 1..kLineCount are not drawn, since paylineRow and lineColour take
        // only real lines.
        if (w.line < 1 || w.line > kLineCount)
            continue;
        QPainterPath path;
        for (int reel = 1; reel <= kReelCount; ++reel) {
            const QPointF c = QRectF(cellRect(reel, static_cast<int>(paylineRow(w.line, reel)))).center();
            // The path starts half a cell left of reel 1's centre and ends half a cell right of
            // the last reel's, so each line spans the whole width of the reels.
            if (reel == 1)
                path.moveTo(c.x() - kCell / 2.0, c.y());
            path.lineTo(c);
            if (reel == kReelCount)
                path.lineTo(c.x() + kCell / 2.0, c.y());
        }
        p.setPen(QPen(Artwork::lineColour(w.line), 3));
        p.drawPath(path);
    }
}

// ---------------------------------------------------------------------------

RecallWindow* RecallWindow::open(QWidget& main, JournalStore& journal, int slot, Artwork& art)
{
    // The window is not owned by the caller: it deletes itself on closing or with `main`, so the
    // returned pointer is only good until then.
    auto* window = new RecallWindow(main, journal.lastGames(slot, kGames), art);
    showCentredOver(window, main);
    return window;
}

RecallWindow::RecallWindow(QWidget& main, std::vector<RecalledGame> games, Artwork& art)
    : QWidget(nullptr, kSecondaryFrame)
    , m_art(art)
    , m_main(&main)
    , m_games(std::move(games))
{
    setObjectName(QStringLiteral("recall"));
    setWindowTitle(QStringLiteral("Last Games"));
    setWindowIcon(art.icon());

    // wrappedLabel presumably names each label for lookup by the tests; title and time then turn
    // wrapping off so they stay on one line.
    const auto label = [this](const char* name) { return wrappedLabel(this, name); };
    title = label("title");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(false);
    time = label("time");
    time->setWordWrap(false);
    reels = new RecallReels(art, this);
    stops = label("stops");
    bet = label("bet");
    win = label("win");
    lines = label("lines");
    scatter = label("scatter");
    gamble = label("gamble");
    credit = label("credit");
    cards = new QWidget(this);
    cards->setObjectName(QStringLiteral("cards"));
    cards->setLayout(new QHBoxLayout);
    // No margins and a fixed 40-pixel height keep the rows below from moving as the number of
    // cards changes between games.
    cards->layout()->setContentsMargins(0, 0, 0, 0);
    cards->setFixedHeight(40);

    olderButton = new QPushButton(QStringLiteral("\u25C0"), this);
    olderButton->setObjectName(QStringLiteral("older"));
    olderButton->setToolTip(QStringLiteral("Older game (Left)"));
    newerButton = new QPushButton(QStringLiteral("\u25B6"), this);
    newerButton->setObjectName(QStringLiteral("newer"));
    newerButton->setToolTip(QStringLiteral("Newer game (Right)"));
    for (QPushButton* b : {olderButton, newerButton}) {
        b->setFixedSize(48, 32);
        b->setFocusPolicy(Qt::NoFocus); // the arrow keys stay with the window
    }
    connect(olderButton, &QPushButton::clicked, this, &RecallWindow::older);
    connect(newerButton, &QPushButton::clicked, this, &RecallWindow::newer);

    auto* top = new QHBoxLayout;
    top->addWidget(olderButton);
    top->addWidget(title, 1, Qt::AlignCenter);
    top->addWidget(newerButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(time, 0, Qt::AlignHCenter);
    layout->addWidget(reels, 0, Qt::AlignHCenter);
    layout->addWidget(stops, 0, Qt::AlignHCenter);
    for (QWidget* w :
         {static_cast<QWidget*>(bet), static_cast<QWidget*>(win), static_cast<QWidget*>(lines),
          static_cast<QWidget*>(scatter), static_cast<QWidget*>(gamble), cards, static_cast<QWidget*>(credit)})
        layout->addWidget(w);
    layout->addStretch(1);
    // One size and no maximize: a compositor that maximizes it anyway gets
    // it back at that size.
    fixFrame(this, QSize(reels->width() + 80, std::max(580, layout->sizeHint().height())));
    setFocusPolicy(Qt::StrongFocus);

    QAccessible::installFactory(&recalledGameInterface);
    gameList = new RecalledGameList(this);
    gameList->setObjectName(QStringLiteral("gameList"));
    gameList->setAttribute(Qt::WA_TransparentForMouseEvents);
    gameList->setAccessibleName(QStringLiteral("Last games, newest first"));
    const int count = static_cast<int>(m_games.size());
    // With no games there is still one item, so the focus and the "No games played yet" name have
    // somewhere to live.
    for (int i = 0; i < std::max(count, 1); ++i) {
        auto* item = new RecalledGameItem(gameList);
        item->setObjectName(QStringLiteral("game%1").arg(i + 1));
        // Reached by the arrows, never by Tab or the mouse.
        item->setFocusPolicy(Qt::ClickFocus);
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->setAccessibleName(count == 0 ? QStringLiteral("No games played yet")
                                           : gameInWords(m_games[static_cast<std::size_t>(i)], i, count));
        // The keys are told with the game the window opens on, and not again
        // after every game the arrows reach.
        if (i == 0)
            item->setAccessibleDescription(
                QStringLiteral("Left or Down for an older game, Right or Up for a newer one, Escape closes"));
        gameItems.push_back(item);
    }

    makeModalOver(this, &main);
    // The window is top-level, not a child of `main`, so this connection is what deletes it when
    // `main` goes first.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
    // Showing game 0 also gives the newest game's item the focus before the window is first shown.
    showGame(0);
}

void RecallWindow::showGame(int index)
{
    const int count = static_cast<int>(m_games.size());
    if (count == 0) {
        m_index = 0;
        title->setText(QStringLiteral("No games played yet"));
        // The one placeholder item takes the focus so a reader still announces the empty list.
        setFocusProxy(gameItems.front());
        gameItems.front()->setFocus(Qt::OtherFocusReason);
        reels->setGame(nullptr);
        for (QLabel* l : {time, stops, bet, win, lines, scatter, gamble, credit})
            l->clear();
        olderButton->setEnabled(false);
        newerButton->setEnabled(false);
        return;
    }
    // Clamping makes older() at the oldest game and newer() at the newest redraw the same game,
    // not fail; e.g. index 10 of 10 games shows index 9.
    m_index = std::clamp(index, 0, count - 1);
    const RecalledGame& r = m_games[static_cast<std::size_t>(m_index)];
    const JournalEntry& g = r.game;

    title->setText(QStringLiteral("Game %1  (%2 of the last %3)").arg(g.after.games).arg(m_index + 1).arg(count));
    time->setText(
        QStringLiteral("Played %1 UTC")
            .arg(QDateTime::fromMSecsSinceEpoch(g.timeMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    reels->setGame(&g);
    QStringList stopTexts;
    for (int stop : g.stops)
        stopTexts << QString::number(stop);
    stops->setText(QStringLiteral("Stops ") + stopTexts.join(QLatin1Char('-')));
    bet->setText(QStringLiteral("%1 lines x %2 = bet %3").arg(g.lines).arg(g.betPerLine).arg(g.lines * g.betPerLine));
    win->setText(g.win > 0 ? QStringLiteral("Win %1").arg(g.win) : QStringLiteral("No win"));
    QStringList lineTexts;
    for (const WinningLine& w : g.winningLines)
        lineTexts
            << QStringLiteral("Line %1: %2 x %3 pays %4").arg(w.line).arg(symbolWord(w.symbol)).arg(w.count).arg(w.pay);
    lines->setText(lineTexts.join(QStringLiteral("; ")));
    lines->setVisible(!lineTexts.isEmpty());
    scatter->setText(g.scatterPay > 0 ? QStringLiteral("Scatters: %1 pay %2").arg(g.scatterCount).arg(g.scatterPay)
                                      : QStringLiteral("Scatters: %1, no pay").arg(g.scatterCount));

    QStringList guessTexts;
    // Every item is taken out, including the stretch added last time, and its widget is deleted,
    // so cards never pile up across games.
    while (QLayoutItem* item = cards->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const JournalEntry& guess : r.guesses) {
        const QString word = texts::capitalised(guessName(guess.guess, "?"));
        guessTexts << (guess.stakeAfter > 0
                           ? QStringLiteral("%1 on %2: won, %3").arg(word).arg(guess.stake).arg(guess.stakeAfter)
                           : QStringLiteral("%1 on %2: lost").arg(word).arg(guess.stake));
        auto* card = new QLabel(cards);
        card->setObjectName(QStringLiteral("card%1").arg(guess.card));
        // Only card values 1 to 4 get a picture; any other value leaves an empty, named label in
        // the row.
        if (guess.card >= 1 && guess.card <= 4)
            card->setPixmap(m_art.card(guess.card + 5).scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        cards->layout()->addWidget(card);
    }
    static_cast<QHBoxLayout*>(cards->layout())->addStretch(1);
    gamble->setText(guessTexts.isEmpty() ? QStringLiteral("Not gambled")
                                         : QStringLiteral("Gamble: ") + guessTexts.join(QStringLiteral("; ")));
    cards->setVisible(!r.guesses.empty());
    QString creditText =
        QStringLiteral("Credit %1 before, %2 after").arg(q(moneyText(g.before.credit)), q(moneyText(g.after.credit)));
    if (!r.guesses.empty())
        creditText += QStringLiteral("\n%1 after the gamble").arg(q(moneyText(r.guesses.back().after.credit)));
    credit->setText(creditText);
    // Index 0 is the newest game, so "older" means a higher index and is enabled only while one
    // remains.
    olderButton->setEnabled(m_index + 1 < count);
    newerButton->setEnabled(m_index > 0);
    layout()->activate(); // the new texts' heights now, not at the next event
    // The list sits over the title, so a reader's highlight falls where the game's number is
    // printed.
    gameList->setGeometry(title->geometry());
    QWidget* item = gameItems[static_cast<std::size_t>(m_index)];
    // Once the arrows have left the first game, its key hint is dropped so it is not read again on
    // return.
    if (m_index != 0)
        gameItems.front()->setAccessibleDescription(QString());
    // Only the shown item is moved to cover the list; the others keep their earlier geometry.
    item->setGeometry(gameList->rect());
    setFocusProxy(item);
    // Also before the window is shown: it takes the focus as it activates.
    item->setFocus(Qt::OtherFocusReason);
}

void RecallWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    // Down goes with Left and Up with Right, matching the order a reader's list walks.
    case Qt::Key_Down: older(); return;
    case Qt::Key_Right:
    case Qt::Key_Up: newer(); return;
    case Qt::Key_Escape: close(); return;
    // Any other key goes to QWidget, which passes it on to the parent as usual.
    default: QWidget::keyPressEvent(event);
    }
}

void RecallWindow::closeEvent(QCloseEvent* event)
{
    // m_closed is handed to closeOnce with this window, and the event is then accepted so the
    // window always closes.
    closeOnce(this, m_closed);
    event->accept();
}

} // namespace morvessa

#include "recallwindow.moc"
