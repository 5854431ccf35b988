/*
 * Builds the double-up panel as child widgets of one framed picture laid over the cabinet, then
 * changes its pictures and texts as a gamble goes on. The constructor makes every widget once,
 * hiding the ones that must wait: the banners, the history cards and the suit-win label. The
 * panel's buttons only emit guessed, suitPressed or takeWinPressed and decide nothing themselves.
 * show enables the guesses and TAKE WIN from the mode's CabinetLook. open, showStake, showCard,
 * placeHistory and the banner methods are called by the gamble's sequence as each guess is played.
 */
#include "ui/cabinet/gamblepanel.h"

#include "engine/step.h"
#include "ui/shared/artwork.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/shared/designlook.h"
#include "ui/shared/imagecontrol.h"
#include "ui/shared/texts.h"

#include <QGraphicsDropShadowEffect>

#include <array>

namespace morvessa {

namespace {

// Engine texts come as std::string; fromStdString reads them as UTF-8 for the labels.
QString q(const std::string& text) { return QString::fromStdString(text); }

// Every panel label is centred and has a translucent background, so the panel picture shows behind
// its text; the colour is set as the palette's WindowText.
QLabel* panelLabel(QWidget* panel, const char* name, QRect geometry, const QFont& font, const QColor& color)
{
    auto* l = new QLabel(panel);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// The icon size is taken from the picture's device-independent size, so a high-DPI picture is not
// drawn at double size. An empty QPixmap gives a zero size, so the suit and history buttons set
// their icon size again after they are made.
QPushButton* panelButton(QWidget* panel, const QString& name, QRect geometry, const QPixmap& pic,
                         const QString& spoken = QString(), const QString& description = QString())
{
    auto* b = new CabinetButton(panel);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setIcon(QIcon(pic));
    b->setIconSize(pic.deviceIndependentSize().toSize());
    b->setAccessibleName(spoken);
    b->setAccessibleDescription(description);
    return b;
}

// The suits in the order of the suit buttons' pictures (and of the cards).

QLabel* banner(QWidget* panel, const char* name, QRect geometry, const QPixmap& pic)
{
    // Banners start hidden; slideBanner is what shows them.
    auto* b = new ImageControl(panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setPixmap(pic);
    b->hide();
    return b;
}

} // namespace

GamblePanel::GamblePanel(QWidget* cabinet, Artwork& art)
    : QObject(cabinet)
    , m_art(art)
{
    setObjectName(QStringLiteral("gamble"));
    pandouble = new ImageControl(cabinet);
    pandouble->setObjectName(QStringLiteral("pandouble"));
    pandouble->setGeometry(238, 66, 257, 357);
    pandouble->setFrameStyle(QFrame::Box | QFrame::Plain);
    pandouble->setLineWidth(1);
    QPalette panelPalette = pandouble->palette();
    panelPalette.setColor(QPalette::Window, QColor(0x00, 0x00, 0xC0));
    pandouble->setPalette(panelPalette);
    pandouble->setAutoFillBackground(true);
    pandouble->setPixmap(art.gamblePanel());
    pandouble->hide();

    QWidget* panel = pandouble;
    risklab = panelLabel(panel, "risklab", {32, 6, 193, 27}, designFont("Comic Sans MS", 18), QColor(0, 0, 255));
    lblsuit = panelLabel(panel, "lblsuit", {32, 35, 193, 27}, designFont("Times New Roman", 9.75), QColor(255, 255, 0));
    // lblsuit starts hidden but lblblackred does not; showStake with showWins true shows both, and
    // showLost hides both.
    lblsuit->hide();
    lblblackred =
        panelLabel(panel, "lblblackred", {32, 50, 193, 17}, designFont("Times New Roman", 9), QColor(255, 255, 0));
    // Yellow on the panel's pale marble needs an outline to be read.
    for (QLabel* label : {lblsuit, lblblackred}) {
        auto* shadow = new QGraphicsDropShadowEffect(label);
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(3);
        shadow->setColor(QColor(40, 20, 0));
        label->setGraphicsEffect(shadow);
    }

    // The card holder sits between the two columns of suit buttons and first shows card(5), the
    // same picture open puts back for each new gamble.
    piccardholder = new ImageControl(panel);
    piccardholder->setObjectName(QStringLiteral("piccardholder"));
    piccardholder->setGeometry(72, 72, 104, 157);
    piccardholder->setContentsMargins(2, 2, 2, 2);
    piccardholder->setFrameStyle(QFrame::Box | QFrame::Plain);
    piccardholder->setPixmap(art.card(5));

    // Suit i sits at suitPlaces[i - 1]: suit 1 top left, suit 2 top right, suit 3 bottom left,
    // suit 4 bottom right.
    const std::array<QPoint, 4> suitPlaces{{{16, 72}, {179, 72}, {16, 176}, {179, 176}}};
    for (int i = 1; i <= 4; ++i) {
        // The description drops the last character of the capitalised suit name, then lowers it.
        suitbet(i) = panelButton(
            panel, QStringLiteral("suitbet%1").arg(i), QRect(suitPlaces[i - 1], QSize(54, 54)), QPixmap(),
            texts::capitalised(kSuitNames.at(static_cast<std::size_t>(i - 1))),
            QStringLiteral("Guesses the card is a %1: four times the stake")
                .arg(texts::capitalised(kSuitNames.at(static_cast<std::size_t>(i - 1))).chopped(1).toLower()));
        suitbet(i)->setIconSize({50, 50});
        // Each lambda holds its own i, so every suit button emits its own 1-based index.
        connect(suitbet(i), &QPushButton::clicked, this, [this, i] { emit suitPressed(i); });
    }
    betred = panelButton(panel, QStringLiteral("betred"), {4, 232, 68, 30}, art.face(Artwork::Face::Red),
                         QStringLiteral("Red"), QStringLiteral("Guesses a red card: twice the stake"));
    cancelbet = panelButton(panel, QStringLiteral("cancelbet"), {73, 232, 104, 30}, art.face(Artwork::Face::TakeWin),
                            QStringLiteral("Take win"),
                            QStringLiteral("Ends the gamble and adds the stake to the credit"));
    betblack = panelButton(panel, QStringLiteral("betblack"), {179, 232, 68, 30}, art.face(Artwork::Face::Black),
                           QStringLiteral("Black"), QStringLiteral("Guesses a black card: twice the stake"));
    chainTabOrder({suitbet(1), suitbet(2), suitbet(3), suitbet(4), betred, cancelbet, betblack});
    connect(betred, &QPushButton::clicked, this, [this] { emit guessed(Guess::Red); });
    connect(betblack, &QPushButton::clicked, this, [this] { emit guessed(Guess::Black); });
    connect(cancelbet, &QPushButton::clicked, this, &GamblePanel::takeWinPressed);

    for (int k = 1; k <= 5; ++k) {
        // The history buttons are made hidden at their home places; placeHistory moves them and
        // shows the newest one.
        historypic(k) = panelButton(panel, QStringLiteral("historypic%1").arg(k),
                                    {px(historyPlaceLeft(k)), px(kHistoryTop), 33, 33}, QPixmap());
        historypic(k)->setIconSize({27, 27});
        historypic(k)->setFocusPolicy(Qt::NoFocus); // pictures only: they do nothing when pressed
        historypic(k)->setAccessibleName(QStringLiteral("Past card"));
        historypic(k)->hide();
    }

    Lblpasthistory = panelLabel(panel, "Lblpasthistory", {40, 302, 169, 20}, designFont("Times New Roman", 14.25),
                                QColor(0, 0, 128));
    Lblpasthistory->setText(QStringLiteral("past history"));

    gamblewin = banner(panel, "gamblewin", {47, 333, 150, 30}, art.face(Artwork::Face::WinBanner));
    gamblelose = banner(panel, "gamblelose", {48, 333, 150, 30}, art.face(Artwork::Face::LoseBanner));
}

void GamblePanel::open()
{
    // Each suit button i gets card(i + 5), the same picture placeHistory gives a history card of
    // suit i.
    piccardholder->setPixmap(m_art.card(5));
    for (int i = 1; i <= 4; ++i)
        suitbet(i)->setIcon(QIcon(m_art.card(i + 5)));
    // raise puts the panel above every sibling in the cabinet, the reels included.
    pandouble->raise();
    gamblewin->hide();
    gamblelose->hide();
}

void GamblePanel::show(const CabinetLook& look)
{
    using G = CabinetLook::Group;
    pandouble->setVisible(look[G::GamblePanel].shown);
    for (QPushButton* b : {betred, betblack, suitbet(1), suitbet(2), suitbet(3), suitbet(4)})
        b->setEnabled(look[G::Guesses].enabled);
    cancelbet->setEnabled(look[G::Collect].enabled);
}

void GamblePanel::showAtRisk(std::int32_t stake) { risklab->setText(q(atRiskText(stake))); }

// The texts change even when showWins is false, so after a won guess the labels keep whatever
// visibility they had and still show the new stake's wins.
void GamblePanel::showStake(std::int32_t stake, bool showWins)
{
    showAtRisk(stake);
    if (showWins) {
        lblblackred->show();
        lblsuit->show();
    }
    step([&] { lblblackred->setText(q(colourWinText(stake))); });
    step([&] { lblsuit->setText(q(suitWinText(stake))); });
}

void GamblePanel::showCard(int card) { piccardholder->setPixmap(m_art.card(card)); }

// historyLayout gives, for buttons 1 to 5, a place to move to, where 0 leaves the button where it
// is. It also gives which button holds the newest card, where 0 means none.
void GamblePanel::placeHistory(std::int16_t cardCount, int card)
{
    const HistoryLayout layout = historyLayout(cardCount);
    for (int b = 1; b <= 5; ++b)
        if (const int place = layout.placeOf[static_cast<std::size_t>(b)])
            historypic(b)->move(px(historyPlaceLeft(place)), px(kHistoryTop));
    // card counts from 1: card + 5 matches suit button card's picture, and card - 1 indexes the
    // suit names.
    if (layout.newest) {
        historypic(layout.newest)->setIcon(QIcon(m_art.card(card + 5)));
        step([&] {
            historypic(layout.newest)
                ->setAccessibleName(QStringLiteral("Past card: %1")
                                        .arg(texts::capitalised(kSuitNames.at(static_cast<std::size_t>(card - 1)))));
        });
        historypic(layout.newest)->show();
    }
}

void GamblePanel::showWonBanner() { slideBanner(gamblewin); }
void GamblePanel::hideWonBanner() { gamblewin->hide(); }

// Only the texts change here; the lost card stays in the holder until the next open.
void GamblePanel::showLost()
{
    slideBanner(gamblelose);
    lblblackred->hide();
    lblsuit->hide();
    risklab->setText(QString::fromLatin1(kNoWinText));
}

void GamblePanel::slideBanner(QLabel* banner)
{
    // The banner glides down the panel from 10 to 4800 twips with no wait and
    // no repaint between the moves, so only where it ends is ever seen.
    banner->show();
    banner->move(px(700), px(4800));
    // raise keeps the banner above the card holder and the history buttons.
    banner->raise();
}

} // namespace morvessa
