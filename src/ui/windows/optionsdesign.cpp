// The options window's design: every control with its place, font and
// colours, and the handlers each one runs.

#include "ui/windows/optionswindow.h"

#include "players/slots.h"
#include "ui/shared/announcer.h"
#include "ui/shared/designlook.h"
#include "ui/shared/texts.h"

#include <QApplication>
#include <QButtonGroup>

#include <array>

namespace morvessa {

namespace T = optionstexts;

namespace {

// Design lengths are in twips; 15 twips are one pixel at 96 dpi. This
// window's are rounded to the nearest pixel.
int nearPx(int twips) { return qRound(twips / 15.0); }
QRect twips(int left, int top, int width, int height)
{
    return {nearPx(left), nearPx(top), nearPx(width), nearPx(height)};
}

const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkBlue(0x00, 0x00, 0x80);
const QColor kYellow(0xFF, 0xFF, 0x00);

// Fonts and palettes propagate from a container to its children in Qt, not
// in the design: every control gets its own, the design's default where it
// names none. The colour is the enabled one: a disabled control keeps the
// style's disabled text, so that it looks disabled.
void look(QWidget* w, const QFont& font, const QColor& text)
{
    w->setFont(font);
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, text);
    w->setPalette(p);
}

// A control with a caption, placed and dressed as the design has it.
template <class W>
W* captioned(QWidget* parent, const QString& text, QRect at, const QFont& font, const QColor& colour)
{
    auto* w = new W(text, parent);
    w->setGeometry(at);
    look(w, font, colour);
    return w;
}

void singleBorder(QLabel* l)
{
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
}

} // namespace

void OptionsWindow::buildDesign()
{
    setWindowTitle(T::kCaption);
    setWindowIcon(m_main->windowIcon());
    resize(572, 326);
    // A form's default font in the design.
    const QFont plain = designFont("MS Sans Serif", 8.25, false);
    // Where the design's sans serif stands in a narrow place (a twelve-letter
    // name on a slot button, the note's lines), its usual stand-in is much
    // wider than the old bitmap font and cuts the text: the narrow cut of
    // Liberation Sans, at the design's size, keeps it whole.
    const auto narrow = [](qreal points) { return designFont("Liberation Sans Narrow", points, false); };
    const QColor black = QApplication::palette().color(QPalette::WindowText);
    const QFont frameFont = designFont("Times New Roman", 11.25, true);
    const QFont optionFont = designFont("Times New Roman", 9.75, true);
    const QFont statsFont = designFont("Comic Sans MS", 8.25, false);
    const QFont bigButton = designFont("Comic Sans MS", 14.25, true);

    const auto frame = [&](QWidget* parent, const QString& title, QRect at, const QColor& colour) {
        return captioned<QGroupBox>(parent, title, at, frameFont, colour);
    };
    const auto label = [&](QWidget* parent, const QString& text, QRect at, const QFont& font, const QColor& colour) {
        auto* l = captioned<QLabel>(parent, text, at, font, colour);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto option = captioned<QRadioButton>;
    const auto button = captioned<QPushButton>;

    Framemain = frame(this, T::kFrameMain, twips(0, 120, 8595, 4815), kBlue);
    Framemain->setObjectName(QStringLiteral("Framemain"));

    // A point under the design's 9.75, so that "Input Player Name" ends
    // before the name box that sits on the prompt, and "Then Enter" starts
    // after it.
    lblplayername =
        label(Framemain, T::kNamePrompt, twips(240, 360, 4200, 255), designFont("Times New Roman", 9, true), kBlue);
    player1 = new QLineEdit(Framemain);
    player1->setObjectName(QStringLiteral("player1"));
    player1->setGeometry(twips(1750, 240, 1455, 375));
    look(player1, plain, black);
    player1->installEventFilter(this);

    lblcurrentplayer = label(Framemain, QString(), twips(100, 720, 3375, 300), plain, kRed);
    lblcurrentplayer->setObjectName(QStringLiteral("lblcurrentplayer"));
    singleBorder(lblcurrentplayer);

    auto* slotGroup = new QButtonGroup(this);
    for (int n = 1; n <= kSlotCount; ++n) {
        machine(n) = option(Framemain, QString(), twips(100, 1200 + 360 * (n - 1), 1500, 300), narrow(9.75), kRed);
        machine(n)->setObjectName(QStringLiteral("machine%1").arg(n));
        // In the Tab order, so that a player is chosen without a mouse.
        slotGroup->addButton(machine(n));
    }

    const auto statistic = [&](const char* name, int left, int top, int width) {
        QLabel* l = label(Framemain, QString(), twips(left, top, width, 300), statsFont, kDarkBlue);
        l->setObjectName(QString::fromLatin1(name));
        singleBorder(l);
        return l;
    };
    lblgames = statistic("lblgames", 2000, 1200, 2505);
    lblwager = statistic("lblwager", 2000, 1560, 2500);
    lbltotalwon = statistic("lbltotalwon", 2000, 1920, 2500);
    lblwinlose = statistic("lblwinlose", 2000, 2280, 2500);
    lblreturned = statistic("lblreturned", 2000, 2640, 2500);
    lblinvested = statistic("lblinvested", 2000, 3000, 2500);
    for (QLabel* l : {lblgames, lblwager, lbltotalwon, lblwinlose, lblreturned, lblinvested}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        l->setPalette(p);
        l->setAutoFillBackground(true);
    }
    lblfreespins = statistic("lblfreespins", 2010, 3360, 2500);
    look(lblfreespins, plain, kDarkBlue);

    Btndeletedetails = button(Framemain, T::kDelete, twips(195, 3750, 4335, 430), bigButton, kRed);
    Btndeletedetails->setObjectName(QStringLiteral("Btndeletedetails"));
    btnokplayer = button(Framemain, T::kOk, twips(180, 4280, 4335, 430), bigButton, kBlue);
    btnokplayer->setObjectName(QStringLiteral("btnokplayer"));

    Framecounter = frame(Framemain, T::kWinCounter, twips(4710, 330, 1600, 930), kBlue);
    auto* counters = new QButtonGroup(this);
    wincounter(1) = option(Framecounter, QString(), twips(105, 285, 1200, 250), optionFont, kBlue);
    wincounter(2) = option(Framecounter, QString(), twips(105, 600, 1200, 250), optionFont, kBlue);
    for (int i = 1; i <= 2; ++i) {
        wincounter(i)->setObjectName(QStringLiteral("wincounter%1").arg(i));
        counters->addButton(wincounter(i));
    }

    soundonof = frame(Framemain, T::kToggleSound, twips(4710, 1380, 1600, 1020), black);
    soundonof->setObjectName(QStringLiteral("soundonof"));
    auto* soundGroup = new QButtonGroup(this);
    sounds(1) = option(soundonof, T::kSoundOn, twips(105, 375, 1200, 300), optionFont, kBlue);
    sounds(2) = option(soundonof, T::kSoundOff, twips(120, 630, 1300, 300), optionFont, kBlue);
    for (int i = 1; i <= 2; ++i) {
        sounds(i)->setObjectName(QStringLiteral("sounds%1").arg(i));
        soundGroup->addButton(sounds(i));
    }
    sounds(1)->setChecked(true); // the design's selection; no handler runs for it

    Framespeed = frame(Framemain, T::kReelSpeed, twips(4710, 2350, 3690, 1335), kBlue);
    auto* speeds = new QButtonGroup(this);
    for (int k = 0; k <= 4; ++k) {
        setspeed(k) = option(Framespeed, QString::number(k + 1), twips(120 + 600 * k, 360, 375, 300),
                             designFont("MS Sans Serif", 8.25, false), black);
        setspeed(k)->setObjectName(QStringLiteral("setspeed%1").arg(k));
        speeds->addButton(setspeed(k));
    }
    fastslow = label(Framespeed, T::kFastSlow, twips(120, 720, 2895, 255), optionFont, kDarkBlue);
    speedlab = label(Framespeed, QString(), twips(135, 960, 2535, 270), optionFont, kBlue);
    speedlab->setObjectName(QStringLiteral("speedlab"));

    payout(1) = frame(Framemain, T::kPayout, twips(4740, 3700, 3660, 735), black);
    auto* payouts = new QButtonGroup(this);
    const std::array<int, 3> payoutLeft{120, 1200, 1920};
    const std::array<int, 3> payoutWidth{1000, 735, 1635};
    for (int i = 0; i <= 2; ++i) {
        Amtpayout(i) =
            option(payout(1), T::kPayouts.at(i), twips(payoutLeft[i], 360, payoutWidth[i], 300), optionFont, kDarkBlue);
        Amtpayout(i)->setObjectName(QStringLiteral("Amtpayout%1").arg(i));
        payouts->addButton(Amtpayout(i));
    }

    Frame1 = frame(this, T::kScreenSize, twips(6400, 455, 1980, 2070), kBlue);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    cmdorigonal = button(Frame1, T::kOriginalSize, twips(50, 300, 1900, 300), optionFont, kBlue);
    cmdorigonal->setObjectName(QStringLiteral("cmdorigonal"));
    cmdlargescreen = button(Frame1, T::kLargeSize, twips(50, 800, 1900, 300), optionFont, kBlue);
    cmdlargescreen->setObjectName(QStringLiteral("cmdlargescreen"));
    Text1 = new QPlainTextEdit(T::kScreenNote, Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(100, 1200, 1750, 705));
    look(Text1, narrow(8.25), kRed);
    // The old text box's text sits a pixel inside its border; the usual
    // four-pixel margin would leave no room for the note's third line.
    Text1->document()->setDocumentMargin(1);
    // A text box of the old kind, without scroll bars: the note fits.
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A note to read, not to edit, and no stop for Tab on the way to the
    // buttons.
    Text1->setReadOnly(true);
    Text1->setTabChangesFocus(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QPalette p = Text1->palette();
        p.setColor(QPalette::Base, kYellow);
        Text1->setPalette(p);
    }
    Frame1->raise(); // in front of Framemain, which it overlaps

    // For a screen reader: the name box read by its prompt; the frame that
    // holds the player slots named for them, not by the game's name, so a
    // slot reads "Players, VACANT" rather than the window's title again; the
    // win counter's buttons, which show a caption only when chosen, named
    // always. What is drawn stays as designed.
    lblplayername->setBuddy(player1);
    Framemain->setAccessibleName(QStringLiteral("Players"));
    for (int n = 1; n <= kSlotCount; ++n)
        machine(n)->setAccessibleDescription(QStringLiteral("Player slot %1").arg(n));
    wincounter(1)->setAccessibleName(QStringLiteral("Win counter on"));
    wincounter(2)->setAccessibleName(QStringLiteral("Win counter off"));
    m_announcer = new Announcer(this);

    // The option buttons are narrow ("Loose" has 49 pixels, a reel speed 25):
    // the gap between the round mark and the caption is kept to the old 3D
    // buttons' few pixels instead of the style's wider one.
    setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
}

void OptionsWindow::connectHandlers()
{
    // A selection runs its handler whether the player or the program makes
    // it; selecting the selected button changes nothing and runs nothing.
    const auto onSelect = [this](QRadioButton* b, auto handler) {
        connect(b, &QAbstractButton::toggled, this, [handler](bool on) {
            if (on)
                handler();
        });
    };
    for (int n = 1; n <= kSlotCount; ++n)
        onSelect(machine(n), [this, n] { machine_Click(n); });
    for (int i = 1; i <= 2; ++i) {
        onSelect(wincounter(i), [this, i] { wincounter_Click(i); });
        onSelect(sounds(i), [this, i] { sounds_Click(i); });
    }
    for (int k = 0; k <= 4; ++k)
        onSelect(setspeed(k), [this, k] { setspeed_Click(k); });
    for (int i = 0; i <= 2; ++i)
        onSelect(Amtpayout(i), [this, i] { Amtpayout_Click(i); });
    connect(Btndeletedetails, &QPushButton::clicked, this, &OptionsWindow::Btndeletedetails_Click);
    connect(btnokplayer, &QPushButton::clicked, this, &OptionsWindow::btnokplayer_Click);
    connect(cmdlargescreen, &QPushButton::clicked, this, &OptionsWindow::cmdlargescreen_Click);
    connect(cmdorigonal, &QPushButton::clicked, this, &OptionsWindow::cmdorigonal_Click);
}

} // namespace morvessa
