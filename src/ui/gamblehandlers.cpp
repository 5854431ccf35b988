// The double-up gamble: a hidden card, a guess on its colour or suit, the
// history of the last five cards, collecting or losing the stake.

#include "engine/money.h"
#include "engine/step.h"
#include "ui/imagecontrol.h"
#include "ui/mainwindow.h"
#include "ui/press.h"
#include "ui/texts.h"

#include <QGraphicsDropShadowEffect>

namespace morvessa {

namespace {

// Integer division by kTwipsPerPixel, so any part of a pixel left over is dropped.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

QString q(const std::string& text) { return QString::fromStdString(text); }

QFont boldFont(const char* family, qreal pt)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(pt);
    f.setBold(true);
    return f;
}

// The colour goes into the WindowText role of the label's own palette, and the translucent
// background lets the gamble panel's picture show around the text.
QLabel* panelLabel(QWidget* panel, QRect geometry, const QFont& font, const QColor& color)
{
    auto* l = new QLabel(panel);
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// The icon size comes from the pixmap's device-independent size. Callers that pass an empty pixmap
// set the real icon size straight after, as the suit and history buttons do. ClickFocus keeps
// these buttons out of the Tab order.
QPushButton* pictureButton(QWidget* panel, QRect geometry, const QPixmap& pic)
{
    auto* b = new QPushButton(panel);
    b->setGeometry(geometry);
    b->setIcon(QIcon(pic));
    b->setIconSize(pic.deviceIndependentSize().toSize());
    b->setFocusPolicy(Qt::ClickFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Every control here is a child of pandouble. The last line connects doublebutton, so buildDesign
// has to create both of them before it calls this.
void MainWindow::buildGamblePanel()
{
    QWidget* panel = pandouble;
    risklab = panelLabel(panel, {32, 6, 193, 27}, boldFont("Comic Sans MS", 18), QColor(0, 0, 255));
    lblsuit = panelLabel(panel, {32, 35, 193, 27}, boldFont("Times New Roman", 9.75), QColor(255, 255, 0));
    lblsuit->hide();
    lblblackred = panelLabel(panel, {32, 50, 193, 17}, boldFont("Times New Roman", 9), QColor(255, 255, 0));
    // Yellow on the panel's pale marble needs an outline to be read.
    for (QLabel* label : {lblsuit, lblblackred}) {
        auto* shadow = new QGraphicsDropShadowEffect(label);
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(3);
        shadow->setColor(QColor(40, 20, 0));
        label->setGraphicsEffect(shadow);
    }

    piccardholder = new ImageControl(panel);
    piccardholder->setGeometry(72, 72, 104, 157);
    piccardholder->setContentsMargins(2, 2, 2, 2);
    piccardholder->setFrameStyle(QFrame::Box | QFrame::Plain);
    // doublebutton_Click puts the same picture back each time the gamble opens, so the holder
    // always starts from it.
    piccardholder->setPixmap(m_art.card(5));

    const QPoint suitPlaces[4] = {{16, 72}, {179, 72}, {16, 176}, {179, 176}};
    for (int i = 1; i <= 4; ++i) {
        // The suit buttons start without a picture. doublebutton_Click gives them card(i + 5) each
        // time the panel opens.
        suitbet(i) = pictureButton(panel, QRect(suitPlaces[i - 1], QSize(54, 54)), QPixmap());
        suitbet(i)->setIconSize({50, 50});
        connect(suitbet(i), &QPushButton::clicked, this, [this, i] { suitbet_Click(i); });
    }
    betred = pictureButton(panel, {4, 232, 68, 30}, m_art.face(Artwork::Face::Red));
    cancelbet = pictureButton(panel, {73, 232, 104, 30}, m_art.face(Artwork::Face::TakeWin));
    betblack = pictureButton(panel, {179, 232, 68, 30}, m_art.face(Artwork::Face::Black));
    connect(betred, &QPushButton::clicked, this, &MainWindow::betred_Click);
    connect(betblack, &QPushButton::clicked, this, &MainWindow::betblack_Click);
    connect(cancelbet, &QPushButton::clicked, this, &MainWindow::cancelbet_Click);

    for (int k = 1; k <= 5; ++k) {
        // The five history slots sit at their twip places converted to pixels and stay hidden
        // until guess draws a card into one.
        historypic(k) = pictureButton(panel, {px(historyPlaceLeft(k)), px(kHistoryTop), 33, 33}, QPixmap());
        historypic(k)->setIconSize({27, 27});
        historypic(k)->hide();
    }

    Lblpasthistory = panelLabel(panel, {40, 302, 169, 20}, boldFont("Times New Roman", 14.25), QColor(0, 0, 128));
    Lblpasthistory->setText(QStringLiteral("past history"));

    gamblewin = new ImageControl(panel);
    gamblewin->setGeometry(47, 333, 150, 30);
    gamblewin->setPixmap(m_art.face(Artwork::Face::WinBanner));
    gamblewin->hide();
    gamblelose = new ImageControl(panel);
    gamblelose->setGeometry(48, 333, 150, 30);
    gamblelose->setPixmap(m_art.face(Artwork::Face::LoseBanner));
    gamblelose->hide();

    const std::pair<QWidget*, const char*> names[] = {
        {risklab, "risklab"},       {lblsuit, "lblsuit"},     {lblblackred, "lblblackred"},
        {piccardholder, "piccardholder"}, {betred, "betred"}, {cancelbet, "cancelbet"},
        {betblack, "betblack"},     {Lblpasthistory, "Lblpasthistory"}, {gamblewin, "gamblewin"},
        {gamblelose, "gamblelose"}};
    // Each control is given its member's name as its object name, and the numbered ones get their
    // index appended, for example "suitbet3" and "historypic5".
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
    for (int i = 1; i <= 4; ++i)
        suitbet(i)->setObjectName(QStringLiteral("suitbet%1").arg(i));
    for (int k = 1; k <= 5; ++k)
        historypic(k)->setObjectName(QStringLiteral("historypic%1").arg(k));

    connect(doublebutton, &QPushButton::clicked, this, &MainWindow::doublebutton_Click);
}

// The order matters. openGamble moves the win into the stake first, then m_gamble becomes Open, so
// the keepRecord below goes through recordToKeep and saves a record with the stake counted as
// collected.
void MainWindow::doublebutton_Click()
{
    if (m_shutDown || m_closeRequested || m_gamble != Gamble::Closed)
        return;   // one gamble per win, and none while the window is closing
    m_sounds.play(SoundBank::kClick, s.soundOn);
    piccardholder->setPixmap(m_art.card(5));
    for (int i = 1; i <= 4; ++i)
        suitbet(i)->setIcon(QIcon(m_art.card(i + 5)));

    // The flashing cells are hidden and the line-flash, scatter and win-counter timers are
    // stopped, so their handlers do not draw or count under the open panel.
    for (auto* box : flasher)
        box->hide();
    tmrlineflash->stop();
    Tmrscatters->stop();
    Tmrwincounter->stop();

    doublebutton->setEnabled(false);
    COINSIN->setEnabled(false);
    betred->setEnabled(true);
    betblack->setEnabled(true);
    cancelbet->setEnabled(true);
    pandouble->show();
    pandouble->raise();
    gamblewin->hide();
    gamblelose->hide();
    // While the gamble is open the line and bet buttons stay off. restoreGameButtons turns them on
    // again after a lose or a collect.
    for (auto* b : payline) b->setEnabled(false);
    for (auto* b : play) b->setEnabled(false);

    openGamble(s);
    m_gamble = Gamble::Open;
    keepRecord();
    setMeter(LABWIN, QString::number(s.gambleStake));
    setMeter(lblwin, q(moneyText(s.gambleStake)));
    risklab->setText(q(atRiskText(s.gambleStake)));
    lblblackred->show();
    lblsuit->show();
    step([&] { lblblackred->setText(q(colourWinText(s.gambleStake))); });
    step([&] { lblsuit->setText(q(suitWinText(s.gambleStake))); });
    showCredit();

    // With key preview off, eventFilter no longer passes typed characters to Form_KeyPress, so
    // Space cannot press a bet button during the gamble. processEvents lets the panel paint.
    setKeyPreview(false);
    m_platform.processEvents();
}

void MainWindow::betred_Click() { guess(Guess::Red); }
void MainWindow::betblack_Click() { guess(Guess::Black); }
void MainWindow::suitbet_Click(int index)
{
    step([&] { guess(suitGuess(index)); });
}

// The guard rejects any press that arrives once the gamble is Lost or Closed. afterHandler sits
// outside the block so that it runs only after busy has gone out of scope.
void MainWindow::guess(Guess g)
{
    if (m_gamble != Gamble::Open)
        return;   // a press queued behind a lost guess or the collect
    {
        Busy busy(*this);
        m_sounds.play(SoundBank::kClick, s.soundOn);
        gamblewin->hide();
        // The card count moves forward before historyLayout reads it, so the new card's slot is
        // the one the layout marks as newest.
        step([&] { s.gambleCardCount = nextCardCount(s.gambleCardCount); });
        risklab->setText(q(atRiskText(s.gambleStake)));

        // The meters and stake are captured before the card is judged, so the journal entry holds
        // both the before and after values.
        const Meters before = metersOnDisk();
        const std::int32_t stakeBefore = s.gambleStake;
        PlatformRandom rng{m_platform};
        const int card = drawCard(rng);

        step([&] {
            const HistoryLayout layout = historyLayout(s.gambleCardCount);
            for (int b = 1; b <= 5; ++b)
                if (const int place = layout.placeOf[static_cast<std::size_t>(b)])
                    historypic(b)->move(px(historyPlaceLeft(place)), px(kHistoryTop));
            // A newest value of zero means no slot shows the drawn card.
            if (layout.newest) {
                historypic(layout.newest)->setIcon(QIcon(m_art.card(card + 5)));
                historypic(layout.newest)->show();
            }
        });
        piccardholder->setPixmap(m_art.card(card));
        // processEvents paints the face-up card before the win or lose banner comes.
        m_platform.processEvents();

        // On a win the gamble stays Open with the new stake, and the three guess buttons are
        // enabled again for another round.
        if (guessWins(g, card)) {
            m_sounds.play(103, s.soundOn);
            winGuess(s, g);
            keepEvent(guessEntry(s, static_cast<int>(g), card, true, stakeBefore, before, metersOnDisk()));
            betred->setEnabled(true);
            betblack->setEnabled(true);
            cancelbet->setEnabled(true);
            risklab->setText(q(atRiskText(s.gambleStake)));
            step([&] { lblblackred->setText(q(colourWinText(s.gambleStake))); });
            step([&] { lblsuit->setText(q(suitWinText(s.gambleStake))); });
            slideBanner(gamblewin);
        } else {
            // Lost is set first, so presses made during the three-second pause below return at the
            // guard in guess and in cancelbet_Click.
            m_gamble = Gamble::Lost;
            keepEvent(guessEntry(s, static_cast<int>(g), card, false, stakeBefore, before, metersOnDisk()));
            doublebutton->setEnabled(false);
            m_sounds.play(115, s.soundOn);
            slideBanner(gamblelose);
            lblblackred->hide();
            lblsuit->hide();
            risklab->setText(QString::fromLatin1(kNoWinText));
            betred->setEnabled(false);
            betblack->setEnabled(false);
            cancelbet->setEnabled(false);
            // The lose banner and the disabled buttons are painted before sleepMs blocks the
            // thread. The banner then stays for three seconds before the panel closes.
            m_platform.processEvents();
            m_platform.sleepMs(3000);

            pandouble->hide();
            // Closed is set before restoreGameButtons. The F2 recall it may open is held back
            // there anyway, because busy is still alive, and afterHandler opens it once this block
            // ends.
            m_gamble = Gamble::Closed;
            showCredit();
            setMeter(LABWIN, texts::kNoWin);
            setMeter(lblwin, QStringLiteral(" "));
            restoreGameButtons();
        }
    }
    afterHandler();
}

// closeEvent also calls this when the window closes with a gamble open. collectGamble comes before
// Closed, so keepRecord saves s with the stake already back in it.
void MainWindow::cancelbet_Click()
{
    if (m_gamble != Gamble::Open)
        return;
    pandouble->hide();
    doublebutton->setEnabled(false);
    collectGamble(s);
    m_gamble = Gamble::Closed;
    keepRecord();
    m_sounds.play(103, s.soundOn);
    showCredit();
    // After the collect, the win meters show the stake that was paid out.
    setMeter(LABWIN, QString::number(s.gambleStake));
    setMeter(lblwin, q(moneyText(s.gambleStake)));
    restoreGameButtons();
}

void MainWindow::slideBanner(QLabel* banner)
{
    // The banner glides down the panel from 10 to 4800 twips with no wait and
    // no repaint between the moves, so only where it ends is ever seen.
    banner->show();
    banner->move(px(700), px(4800));
    banner->raise();
}

// Coin entry, line and bet buttons come back, but doublebutton stays off, which allows only one
// gamble per win. A recall asked for with F2 opens here only when no handler is busy; otherwise
// afterHandler opens it.
void MainWindow::restoreGameButtons()
{
    for (auto* b : payline) b->setEnabled(true);
    for (auto* b : play) b->setEnabled(true);
    COINSIN->setEnabled(true);
    setFocus();
    setKeyPreview(true);
    if (m_recallWanted && m_busyDepth == 0)
        openRecall();
}

} // namespace morvessa
