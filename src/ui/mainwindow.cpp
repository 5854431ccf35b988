/*
 * Builds the main cabinet window and runs its life from load to shutdown. buildDesign lays out the
 * menu, reels, flashing cells, line markers, meters, buttons, gamble panel and timers. Form_Load
 * checks the screen, guards the store, reconciles the journal and loads the record. Every save
 * goes through keepRecord or runShutdown, and recordToKeep decides what is written for an open
 * gamble or an unpaid win. While a spin or guess is in progress (m_busyDepth above zero), menu
 * items and closing wait and run in afterHandler. An application-wide event filter routes F2, F3
 * and typed characters.
 */
#include "ui/mainwindow.h"

#include "engine/money.h"
#include "engine/spin.h"
#include "engine/step.h"
#include "gamble/gamble.h"
#include "platform/journalstore.h"
#include "players/record.h"
#include "ui/imagecontrol.h"
#include "ui/outlookwindow.h"
#include "ui/press.h"
#include "ui/steadyicon.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>

namespace morvessa {

namespace {

// The same twip-to-pixel conversion, with the remainder dropped.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

QString moneyQ(std::int64_t coins) { return QString::fromStdString(moneyText(coins)); }

const QColor kYellow(0xFF, 0xFF, 0x00);

QFont timesBold(qreal pt)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(pt);
    f.setBold(true);
    return f;
}

// Line markers beside the reels, top to bottom: left column, right column.
constexpr int kLeftMarkers[13] = {4, 6, 2, 12, 8, 10, 1, 11, 9, 13, 3, 7, 5};
// Together the two tables name 26 markers, one per row and side. lin(20) is disabled after they
// are made, and lin(26) gets its picture apart from the others in setLineMarkers.
constexpr int kRightMarkers[13] = {25, 14, 18, 15, 22, 21, 26, 20, 23, 17, 16, 19, 24};

// The reel viewports stand 136 pixels apart, each kCellPixels wide and three cells tall from
// kReelTop.
constexpr int kReelLeft[5] = {67, 203, 339, 475, 611};
constexpr int kReelTop = 68;

} // namespace

// The filter is installed on qApp, so key presses sent to any widget in the application pass
// through eventFilter. The destructor removes it.
MainWindow::MainWindow(Platform& platform, MachineState& state, Artwork& artwork, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), s(state), m_art(artwork), m_sounds(platform),
      m_keeper(platform.store())
{
    setObjectName(QStringLiteral("morvessa"));
    buildDesign();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// ---------------------------------------------------------------------------
// Design

QPushButton* MainWindow::makeButton(Artwork::Face face, QRect geometry)
{
    auto* b = new QPushButton(centralWidget());
    b->setGeometry(geometry);
    const QPixmap pic = m_art.face(face);
    b->setIcon(steadyIcon(pic));
    b->setIconSize(pic.deviceIndependentSize().toSize());
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;background:transparent}"
                                    "QPushButton:pressed{padding-left:2px;padding-top:2px}"
                                    "QPushButton:focus{outline:none}"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Meters start 3 pixels wide, with the height of one text line. setMeter resizes them to fit their
// text. Mouse events pass through to what lies beneath.
QLabel* MainWindow::makeMeter(QPoint at, const QFont& font, const QColor& color)
{
    auto* l = new QLabel(centralWidget());
    l->move(at);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->resize(3, QFontMetrics(font).height());
    return l;
}

void MainWindow::setMeter(QLabel* meter, const QString& text)
{
    // Auto-size: the meter grows and shrinks to the right of a fixed left edge.
    meter->setText(text);
    // adjustSize keeps the top-left corner, so a longer text extends to the right.
    meter->adjustSize();
}

void MainWindow::buildDesign()
{
    setWindowTitle(texts::kDesignCaption);
    setWindowIcon(m_art.icon());
    QFont defaultFont(QStringLiteral("Comic Sans MS"));
    defaultFont.setPointSizeF(8.25);
    defaultFont.setBold(true);
    setFont(defaultFont);

    auto* menu = menuBar();
    {
        // The menus keep their look while a secondary window disables the
        // main window, as the rest of the cabinet does.
        QPalette look = menu->palette();
        // The Active colours are copied into the Disabled group, so a disabled menu draws the same
        // as an enabled one.
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            look.setColor(QPalette::Disabled, role, look.color(QPalette::Active, role));
        menu->setPalette(look);
    }
    mnuabout = menu->addAction(QStringLiteral("&about"));
    mnuptble = menu->addAction(QStringLiteral("&Paytable"));
    Mnupaylines = menu->addAction(QStringLiteral("PayLines"));
    mnuplayer = menu->addAction(QStringLiteral("Options"));
    mnuexit = menu->addAction(QStringLiteral("&exit"));
    // Menu actions go through whenIdle. An item chosen while a spin or guess is running is queued
    // and runs from afterHandler.
    const auto item = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { whenIdle(handler); });
    };
    item(mnuexit, &MainWindow::mnuexit_Click);
    item(mnuplayer, &MainWindow::mnuplayer_Click);
    item(mnuptble, &MainWindow::mnuptble_Click);
    item(mnuabout, &MainWindow::mnuabout_Click);
    item(Mnupaylines, &MainWindow::Mnupaylines_Click);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(811, 602);
    setCentralWidget(client);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    client->setAutoFillBackground(true);

    // The cabinet picture is wider than the client area: clipped, never scaled.
    auto* background = new ImageControl(client);
    background->setPixmap(m_art.background());
    // The picture is 820 by 595 inside a client 811 wide.
    background->setGeometry(0, 0, 820, 595);

    // Payline segments lie beneath the reel viewports, so they are made first.
    constexpr int seg[6][4] = {{840, 6720, 840, 6840},   {1080, 6840, 1440, 6840}, {1800, 6840, 2040, 6840},
                               {2400, 6840, 2640, 6840}, {2880, 6840, 3240, 6840}, {3480, 6840, 3840, 6840}};
    // The segment ends are given in twips and converted by px. The first runs vertically from
    // (840, 6720) to (840, 6840), and the rest are horizontal pieces at y 6840.
    for (int i = 1; i <= 6; ++i) {
        auto* line = new LineSegment(client);
        const auto& p = seg[i - 1];
        line->setPoints(QPoint(px(p[0]), px(p[1])), QPoint(px(p[2]), px(p[3])));
        line->hide();
        Lineflash(i) = line;
    }

    for (int r = 1; r <= kReelCount; ++r) {
        auto* window = new QWidget(client);
        window->setObjectName(QStringLiteral("Picture%1").arg(r));
        window->setGeometry(kReelLeft[r - 1], kReelTop, kCellPixels, 3 * kCellPixels);
        QPalette wp = window->palette();
        wp.setColor(QPalette::Window, Qt::black);
        window->setPalette(wp);
        window->setAutoFillBackground(true);
        Picture(r) = window;

        auto* strip = new ImageControl(window);
        strip->setObjectName(QStringLiteral("reel%1").arg(r));
        strip->setPixmap(m_art.strip(r));
        // The strip is kStripCells cells tall inside a viewport three cells tall. Reel 2's strip
        // alone starts 4 pixels higher.
        strip->setGeometry(0, r == 2 ? -4 : 0, kCellPixels, kStripCells * kCellPixels);
        reel(r) = strip;

        // Each visible cell gets one flasher covering it, indexed by cellNumber(reel, row). They
        // stay hidden until shown.
        for (int row = 0; row < kRows; ++row) {
            const int n = cellNumber(r, static_cast<Row>(row));
            auto* box = new ImageControl(window);
            box->setObjectName(QStringLiteral("flasher%1").arg(n));
            box->setGeometry(0, row * kCellPixels, kCellPixels, kCellPixels);
            box->setAutoFillBackground(true);
            box->hide();
            flasher(n) = box;
        }
    }

    for (int row = 0; row < 13; ++row) {
        for (int side = 0; side < 2; ++side) {
            const int n = side == 0 ? kLeftMarkers[row] : kRightMarkers[row];
            auto* marker = new HoverImage(client, [this, n] { lin_MouseMove(n); });
            marker->setObjectName(QStringLiteral("lin%1").arg(n));
            // Left markers stand at x 9 and right markers at x 743, rows 32 pixels apart from y
            // 48. For example, row 0 puts lin(4) at (9, 48), and row 12 puts lin(24) at (743,
            // 432).
            marker->setGeometry(side == 0 ? 9 : 743, 48 + 32 * row, 52, 27);
            lin(n) = marker;
        }
    }
    lin(20)->setEnabled(false);

    const QFont meterSmall = timesBold(9.75);
    const QFont meterLarge = timesBold(14.25);
    Lblcredit = makeMeter({213, 11}, meterSmall, Qt::white);
    PANELBANK = makeMeter({120, 28}, meterLarge, kYellow);
    lblwin = makeMeter({381, 11}, meterSmall, palette().color(QPalette::Base));
    LABWIN = makeMeter({328, 28}, meterLarge, kYellow);
    // LABWIN starts with a single space, so setMeter gives it a real height and width before any
    // win is shown.
    LABWIN->setAlignment(Qt::AlignCenter);
    setMeter(LABWIN, QStringLiteral(" "));
    lbllast2 = makeMeter({631, 11}, meterSmall, Qt::white);
    lbllast = makeMeter({547, 30}, meterLarge, kYellow);
    Lblcredit->setObjectName(QStringLiteral("Lblcredit"));
    PANELBANK->setObjectName(QStringLiteral("PANELBANK"));
    lblwin->setObjectName(QStringLiteral("lblwin"));
    LABWIN->setObjectName(QStringLiteral("LABWIN"));
    lbllast2->setObjectName(QStringLiteral("lbllast2"));
    lbllast->setObjectName(QStringLiteral("lbllast"));

    using F = Artwork::Face;
    // Face order matches the lines table in payline_Click: button 3 shows Play10 and sets 10
    // lines. Each button is 90 pixels along, so payline 5 stands at x 402 and the autoplay column
    // at 492.
    const F lineFaces[5] = {F::Play1, F::Play5, F::Play10, F::Play15, F::Play25};
    const F betFaces[6] = {F::Bet1, F::Bet2, F::Bet3, F::Bet5, F::Bet10, F::Bet20};
    for (int i = 1; i <= 5; ++i) {
        payline(i) = makeButton(lineFaces[i - 1], {42 + 90 * (i - 1), 463, 89, 40});
        payline(i)->setObjectName(QStringLiteral("payline%1").arg(i));
    }
    // Both autoplay buttons share one rectangle, and only one is visible at a time.
    autoplayon = makeButton(F::AutoplayOn, {492, 463, 89, 40});
    autoplayoff = makeButton(F::AutoplayOff, {492, 463, 89, 40});
    autoplayoff->hide();
    COINSIN = makeButton(F::Coins, {582, 463, 89, 40});
    // doublebutton is 80 pixels tall, spanning the line row at y 463 and the bet row at y 503.
    doublebutton = makeButton(F::DoubleUp, {672, 463, 93, 80});
    for (int i = 1; i <= 6; ++i) {
        play(i) = makeButton(betFaces[i - 1], {42 + 90 * (i - 1), 503, 89, 40});
        play(i)->setObjectName(QStringLiteral("play%1").arg(i));
        connect(play(i), &QPushButton::clicked, this, [this, i] { play_Click(i); });
    }
    notes = makeButton(F::Note, {582, 503, 89, 40});
    for (int i = 1; i <= 5; ++i)
        connect(payline(i), &QPushButton::clicked, this, [this, i] { payline_Click(i); });
    connect(COINSIN, &QPushButton::clicked, this, &MainWindow::COINSIN_Click);
    connect(autoplayon, &QPushButton::clicked, this, &MainWindow::autoplayon_Click);
    connect(autoplayoff, &QPushButton::clicked, this, &MainWindow::autoplayoff_Click);
    connect(notes, &QPushButton::clicked, this, &MainWindow::notes_Click);
    autoplayon->setObjectName(QStringLiteral("autoplayon"));
    autoplayoff->setObjectName(QStringLiteral("autoplayoff"));
    COINSIN->setObjectName(QStringLiteral("COINSIN"));
    doublebutton->setObjectName(QStringLiteral("doublebutton"));
    notes->setObjectName(QStringLiteral("notes"));

    // Out of the Tab order, but still focusable from code and by a click.
    for (auto* b : payline) b->setFocusPolicy(Qt::ClickFocus);
    for (auto* b : play) b->setFocusPolicy(Qt::ClickFocus);
    COINSIN->setFocusPolicy(Qt::ClickFocus);
    doublebutton->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(autoplayon, autoplayoff);
    setTabOrder(autoplayoff, notes);

    // pandouble must exist, and doublebutton too, before buildGamblePanel runs, because that
    // function parents its controls to pandouble and connects doublebutton. As an ImageControl the
    // panel keeps its picture even when disabled.
    pandouble = new ImageControl(client);
    pandouble->setObjectName(QStringLiteral("pandouble"));
    pandouble->setGeometry(238, 66, 257, 357);
    pandouble->setFrameStyle(QFrame::Box | QFrame::Plain);
    pandouble->setLineWidth(1);
    QPalette panelPalette = pandouble->palette();
    panelPalette.setColor(QPalette::Window, QColor(0x00, 0x00, 0xC0));
    pandouble->setPalette(panelPalette);
    pandouble->setAutoFillBackground(true);
    pandouble->setPixmap(m_art.gamblePanel());
    pandouble->hide();
    buildGamblePanel();

    // The red banner stays hidden until it is shown. COINSIN_Click and notes_Click hide it when
    // money comes in.
    pannomoney = new QLabel(texts::kNotEnoughCredit, client);
    pannomoney->setObjectName(QStringLiteral("pannomoney"));
    pannomoney->setGeometry(127, 226, 474, 41);
    pannomoney->setAlignment(Qt::AlignCenter);
    pannomoney->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pannomoney->setLineWidth(2);
    QFont bannerFont(QStringLiteral("Comic Sans MS"));
    bannerFont.setPointSizeF(20.25);
    bannerFont.setBold(true);
    pannomoney->setFont(bannerFont);
    pannomoney->setStyleSheet(QStringLiteral("QLabel{background:red;color:white}"));
    pannomoney->hide();

    Btnreturn2game = new QPushButton(
        QStringLiteral("Move Mouse Curser Over Line Markers To View PayLines ( CLICK TO RETURN TO GAME )"), client);
    Btnreturn2game->setObjectName(QStringLiteral("Btnreturn2game"));
    Btnreturn2game->setGeometry(38, 493, 733, 27);
    Btnreturn2game->setFont(timesBold(12));
    Btnreturn2game->setStyleSheet(QStringLiteral("color:navy"));
    Btnreturn2game->hide();
    connect(Btnreturn2game, &QPushButton::clicked, this, &MainWindow::Btnreturn2game_Click);

    // The timers get their intervals here and are connected below, but none is started.
    const auto makeTimer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    tmrautospin = makeTimer("tmrautospin", 100);
    tmrlineflash = makeTimer("tmrlineflash", 200);
    Tmrscatters = makeTimer("Tmrscatters", 100);
    timerwild = makeTimer("timerwild", 100);
    Tmrwincounter = makeTimer("Tmrwincounter", 50);
    connect(Tmrwincounter, &QTimer::timeout, this, &MainWindow::Tmrwincounter_Timer);
    connect(tmrlineflash, &QTimer::timeout, this, &MainWindow::tmrlineflash_Timer);
    connect(Tmrscatters, &QTimer::timeout, this, &MainWindow::Tmrscatters_Timer);
    connect(timerwild, &QTimer::timeout, this, &MainWindow::timerwild_Timer);
    connect(tmrautospin, &QTimer::timeout, this, &MainWindow::tmrautospin_Timer);

    // The frame is fixed: the window is exactly the client area and its menu.
    setFixedSize(811, 602 + menuBar()->sizeHint().height());
}

// ---------------------------------------------------------------------------
// Load and shutdown

bool MainWindow::IsScreenFontSmall() { return m_platform.screenLogicalDpi() == 96; }

// A false result means the game does not start. The large-font box, an ending asked for during a
// box, and an ending during the journal check all return false before the record is read.
bool MainWindow::Form_Load()
{
    if (!IsScreenFontSmall()) {
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kLargeFontsTitle,
                              texts::kLargeFontsText);
        return false;
    }
    move(0, 0);
    m_sounds.load();
    Store& store = m_platform.store();
    // What the game cannot read is rewritten at the first save: keep the
    // file as it was first, so nothing the player had is gone for good.
    const std::string damage = store.unparseable() ? std::string() : unreadableNumbers(store);
    if (store.unparseable() || !damage.empty()) {
        if (const auto copy = store.keepCopyAside(damage))
            m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                                  texts::unreadableRecordText(QString::fromStdString(store.location()),
                                                              QString::fromStdString(*copy)));
    }
    // An ending asked for during a box above: nothing was loaded, so
    // nothing may be saved.
    if (m_endedBySystem)
        return false;
    // The journal is reconciled before loadStartRecord, so a record brought forward there is the
    // one that is loaded.
    if (m_journal) {
        if (const auto message = m_journal->open())
            m_platform.showNotice(this, texts::kGameTitle, *message);
        reconcileAllWithJournal();
    }
    if (m_endedBySystem)
        return false;
    loadStartRecord(store, s);
    // runShutdown saves only once this flag is true.
    m_recordLoaded = true;
    setWindowTitle(texts::playerCaption(QString::fromStdString(s.currentPlayer)));
    showCredit();
    m_platform.setBusyCursor(false);
    // Every load starts at 25 lines and a bet of 1 per line, whatever the record held.
    // setLineMarkers(true) then disables every marker.
    s.linesPlayed = 25;
    s.betPerLine = 1;
    setLineMarkers(true);
    m_sounds.play(101, s.soundOn);
    move(0, 0);
    play(1)->setFocus();
    return true;
}

// First every marker gets its own picture. Markers above linesPlayed then get the picture
// kLineCount places later. For example, with 10 lines, markers 11 up to kLineCount switch.
// payline_Click passes false, which changes pictures only and leaves the enabled state alone.
void MainWindow::setLineMarkers(bool disable)
{
    for (int line = 1; line <= kLineCount; ++line) {
        lin(line)->setPixmap(m_art.lineMarker(line));
        if (disable)
            lin(line)->setEnabled(false);
    }
    for (int line = s.linesPlayed + 1; line <= kLineCount; ++line)
        lin(line)->setPixmap(m_art.lineMarker(line + kLineCount));
    lin(26)->setPixmap(m_art.lineMarker(1));
}

void MainWindow::showCredit()
{
    // PANELBANK shows the credit as a plain count, and Lblcredit shows it through moneyText.
    setMeter(PANELBANK, QString::number(s.creditCoins));
    setMeter(Lblcredit, moneyQ(s.creditCoins));
}

void MainWindow::showTotalBet()
{
    step([&] {
        const std::int16_t bet = s.totalBet();
        setMeter(lbllast2, moneyQ(bet));
        setMeter(lbllast, QString::number(bet));
    });
}

// Only eventFilter reads this flag, and only for typed characters. F2 and F3 work either way.
void MainWindow::setKeyPreview(bool on) { m_keyPreview = on; }

void MainWindow::mnuexit_Click()
{
    // The same sequence as the close box; closeEvent runs it once.
    close();
}

// A close during a handler is ignored and remembered, and afterHandler calls close again when the
// handler ends. An open gamble is collected first, which saves once, and runShutdown then saves
// again.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_busyDepth > 0) {
        // A spin or a guess in progress settles its money before the record
        // is saved: the close is carried out once its handler has ended.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    if (m_gamble == Gamble::Open) {
        // The stake left the credit when the gamble opened; leaving the game
        // collects it, as the TAKE WIN button would.
        cancelbet_Click();
    }
    runShutdown();
    event->accept();
}

// During Form_Load, m_recordLoaded is still false, so the close is skipped. Form_Load sees
// m_endedBySystem after its boxes and returns false.
void MainWindow::endBySystem()
{
    m_endedBySystem = true;
    // A box open now (a question at closing, meters full, a notice) would
    // hold the ending until somebody clicks.
    m_platform.dismissMessages();
    // During the load the load itself stops; the window was never shown.
    if (m_recordLoaded)
        close();
}

// Items queued while busy run in the order they were chosen. After shutdown, menu items do
// nothing.
void MainWindow::whenIdle(void (MainWindow::*item)())
{
    if (m_shutDown)
        return;
    if (m_busyDepth > 0) {
        m_deferred.push_back(item);
        return;
    }
    (this->*item)();
}

void MainWindow::afterHandler()
{
    if (m_busyDepth != 0)
        return;
    // Each item is taken off the front before it runs. A close request stops the queue, and the
    // rest is dropped by the clear below.
    while (!m_deferred.empty() && !m_closeRequested && !m_shutDown) {
        const auto item = m_deferred.front();
        m_deferred.erase(m_deferred.begin());
        (this->*item)();
    }
    m_deferred.clear();
    // close is called with m_busyDepth at zero here, so closeEvent goes on to the shutdown instead
    // of waiting again.
    if (m_closeRequested && !m_shutDown) {
        close();
        return;
    }
    if (m_recallWanted && m_gamble == Gamble::Closed)
        openRecall();
}

// The record written is a copy, and s itself is never changed here. For example, with 100 credits,
// a spinWin of 20 and the win still unpaid, the saved credit is 120.
PlayerRecord MainWindow::recordToKeep() const
{
    if (m_gamble == Gamble::Open)
        return recordWithStakeCollected(s);
    PlayerRecord record = s;
    if (m_winUnpaid)
        step([&] { addTo(record.creditCoins, s.spinWin); });
    return record;
}

void MainWindow::keepRecord()
{
    reportSave(m_keeper.save(sectionOfSlot(s.playerSlot), recordToKeep()));
}

void MainWindow::saveRecordFromOptions(std::string_view spinCountText)
{
    // Unlike keepRecord, this saves s as it stands, without recordToKeep's adjustments.
    reportSave(m_keeper.save(sectionOfSlot(s.playerSlot), s, SaveVariant::WithSpinCount, spinCountText));
}

void MainWindow::reportSave(const RecordKeeper::Outcome& outcome)
{
    // Told once when saving starts failing; the closing save asks instead.
    if (!outcome.firstFailure || m_closeRequested || m_shutDown)
        return;
    m_platform.showNotice(this, texts::kGameTitle,
                          texts::saveFailedText(QString::fromStdString(m_keeper.location()),
                                                QString::fromStdString(outcome.reason)));
}

// Returns true when the money was refused, after telling the player the meters are full. Callers
// check with checkedAdd first and add only when this returns false.
bool MainWindow::refuseUnlessBooked(bool booked)
{
    if (!booked)
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                              texts::kMetersFull);
    return !booked;
}

void MainWindow::runShutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_sounds.play(SoundBank::kClick, s.soundOn);
    // Nothing is saved of a record that was never read.
    while (m_recordLoaded) {
        const auto outcome = m_keeper.save(sectionOfSlot(s.playerSlot), recordToKeep());
        // Nobody may be there to answer when the system ends the game.
        if (outcome.saved || m_endedBySystem)
            break;
        const auto answer = m_platform.messageBox(
            this, Platform::Icon::Stop, Platform::Buttons::RetryClose, texts::kGameTitle,
            texts::closingSaveFailedText(QString::fromStdString(m_keeper.location()),
                                         QString::fromStdString(outcome.reason)));
        if (answer != Platform::Answer::Retry)
            break;
    }
    m_platform.restoreScreen();
    // Timers are stopped only after the save and restoreScreen, then pending events are processed
    // before the event loop quits.
    for (QTimer* t : {tmrlineflash, Tmrscatters, timerwild, tmrautospin, Tmrwincounter})
        t->stop();
    m_platform.processEvents();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Keyboard

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses are ignored while the window is disabled, as it is under a secondary window.
    if (event->type() != QEvent::KeyPress || !isEnabled())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys meant for other top-level windows pass through untouched.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // F2 is always consumed. During a spin or gamble it only sets m_recallWanted, and
    // restoreGameButtons or afterHandler opens the recall later.
    if (key->key() == Qt::Key_F2) {
        // The last games show results, never a spin or a gamble half done.
        if (m_busyDepth > 0 || m_gamble != Gamble::Closed)
            m_recallWanted = true;
        else
            openRecall();
        return true;
    }
    // F3 is consumed even when its conditions keep the outlook closed.
    if (key->key() == Qt::Key_F3) {
        // The session outlook of this bet, between spins only; it changes nothing.
        if (m_busyDepth == 0 && m_gamble == Gamble::Closed && s.autoplayOn == 0 && !m_shutDown)
            OutlookWindow::open(*this, s.linesPlayed, s.betPerLine, s.machinePay, m_art);
        return true;
    }
    if (!m_keyPreview)
        return QMainWindow::eventFilter(watched, event);
    const QString text = key->text();
    // Only one printable character, or Enter as '\r', reaches Form_KeyPress. Space, for example,
    // arrives as text " " with code 32 and passes.
    if (text.size() != 1 || (text.at(0).unicode() < 32 && text.at(0) != QLatin1Char('\r')))
        return QMainWindow::eventFilter(watched, event);   // Tab, arrows and the like are not characters
    Form_KeyPress(text.at(0).unicode());
    return true;
}

void MainWindow::Form_KeyPress(int keyAscii)
{
    step([&] { autoplayon->setEnabled(false); });
    bool busy = false;
    // keyPressCount reaches 1 for a normal press. A press that arrives while an earlier one is
    // still inside this function sees 2 and returns at once, and the outer call later sets the
    // count back to 0.
    step([&] {
        addTo(s.keyPressCount, 1);
        busy = s.keyPressCount > 1;
    });
    if (busy)
        return;
    // Space presses the bet button that matches the current betPerLine. Every other character
    // leaves the game unchanged.
    if (keyAscii == ' ')
        step([&] { press(play(buttonOfBet(s.betPerLine))); });
    s.keyPressCount = 0;
    step([&] { autoplayon->setEnabled(true); });
}

} // namespace morvessa
