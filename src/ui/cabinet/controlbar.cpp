/*
 * Builds the cabinet's two bottom rows of picture buttons and the payline viewer's text button,
 * all as children of the cabinet widget, and turns their clicks into the bar's signals. show()
 * applies a CabinetLook group by group in two passes, so showing and enabling come before hiding
 * and disabling. markChoice rings the line-count and bet buttons that match the current choice.
 */
#include "ui/cabinet/controlbar.h"

#include "ui/shared/artwork.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/shared/designlook.h"
#include "ui/shared/press.h"

#include <array>
#include <vector>

namespace morvessa {

namespace {

// Builds one face-only button. The icon takes the pixmap's device-independent size, so a high-DPI
// face keeps its logical size, and the pressed style shifts the face 2 px right and down.
QPushButton* pictureButton(QWidget* cabinet, Artwork& art, Artwork::Face face, QRect geometry, const char* name,
                           const QString& spoken, const QString& description = QString())
{
    auto* b = new CabinetButton(cabinet);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    const QPixmap pic = art.face(face);
    b->setIcon(QIcon(pic));
    b->setIconSize(pic.deviceIndependentSize().toSize());
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;background:transparent}"
                                    "QPushButton:pressed{padding-left:2px;padding-top:2px}"
                                    // The style's dotted outline would cross the painted
                                    // words: the button draws its own ring instead.
                                    "QPushButton:focus{outline:none}"));
    // The words are painted on the face: a screen reader needs them as text.
    b->setAccessibleName(spoken);
    b->setAccessibleDescription(description);
    return b;
}

} // namespace

ControlBar::ControlBar(QWidget* cabinet, Artwork& art)
    : QObject(cabinet)
{
    setObjectName(QStringLiteral("controlbar"));
    using F = Artwork::Face;
    // The arrays run in step: index i-1 gives button i its face and its count. For example,
    // payline(4) shows Play15 and plays 15 lines.
    const std::array<F, 5> lineFaces{F::Play1, F::Play5, F::Play10, F::Play15, F::Play25};
    const std::array<F, 6> betFaces{F::Bet1, F::Bet2, F::Bet3, F::Bet5, F::Bet10, F::Bet20};
    const std::array<int, 5> lineCounts{1, 5, 10, 15, 25};
    const std::array<int, 6> bets{1, 2, 3, 5, 10, 20};
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "payline" + QByteArray::number(i);
        const int n = lineCounts[i - 1];
        // Buttons sit 90 px apart from x 42 with width 89, leaving a 1 px gap. payline(5) lands at
        // x 402, and autoplay at 492 continues the row.
        payline(i) = pictureButton(cabinet, art, lineFaces[i - 1], {42 + 90 * (i - 1), 463, 89, 40}, name.constData(),
                                   n == 1 ? QStringLiteral("Play 1 line") : QStringLiteral("Play %1 lines").arg(n));
    }
    autoplayon = pictureButton(cabinet, art, F::AutoplayOn, {492, 463, 89, 40}, "autoplayon",
                               QStringLiteral("Autoplay on"), QStringLiteral("Spins by itself at the current bet"));
    // Same rectangle as autoplayon, so the two share one place. The off button starts hidden.
    autoplayoff = pictureButton(cabinet, art, F::AutoplayOff, {492, 463, 89, 40}, "autoplayoff",
                                QStringLiteral("Autoplay off"), QStringLiteral("Stops spinning by itself"));
    autoplayoff->hide();
    COINSIN = pictureButton(cabinet, art, F::Coins, {582, 463, 89, 40}, "COINSIN", QStringLiteral("Insert a coin"),
                            QStringLiteral("Adds 25 coins ($ 0.25)"));
    // At 80 px high it spans both rows, from y 463 down to 543, where the bet row ends.
    doublebutton = pictureButton(cabinet, art, F::DoubleUp, {672, 463, 93, 80}, "doublebutton",
                                 QStringLiteral("Double up"),
                                 QStringLiteral("Gambles the last win on the colour or the suit of a card"));
    for (int i = 1; i <= 6; ++i) {
        const QByteArray name = "play" + QByteArray::number(i);
        const int n = bets[i - 1];
        play(i) = pictureButton(cabinet, art, betFaces[i - 1], {42 + 90 * (i - 1), 503, 89, 40}, name.constData(),
                                n == 1 ? QStringLiteral("Bet 1 coin per line and spin")
                                       : QStringLiteral("Bet %1 coins per line and spin").arg(n));
        // Emits the button's index 1 to 6, not its coin amount: play(4) emits 4 though it bets 5
        // coins.
        connect(play(i), &QPushButton::clicked, this, [this, i] { emit betPressed(i); });
    }
    // The face shows a hundred-dollar bill, but the press is worth 50000
    // coins: the listener hears what it adds.
    notes = pictureButton(cabinet, art, F::Note, {582, 503, 89, 40}, "notes", QStringLiteral("Insert a note"),
                          QStringLiteral("Adds 50000 coins ($ 500)"));
    for (int i = 1; i <= 5; ++i)
        connect(payline(i), &QPushButton::clicked, this, [this, i] { emit linesPressed(i); });
    connect(COINSIN, &QPushButton::clicked, this, &ControlBar::coinPressed);
    connect(autoplayon, &QPushButton::clicked, this, &ControlBar::autoplayOnPressed);
    connect(autoplayoff, &QPushButton::clicked, this, &ControlBar::autoplayOffPressed);
    connect(notes, &QPushButton::clicked, this, &ControlBar::notePressed);
    connect(doublebutton, &QPushButton::clicked, this, &ControlBar::doubleUpPressed);

    // 25 lines matches payline(5) and a bet of 1 matches play(1).
    markChoice(25, 1); // as every game starts

    // Tab goes along the lines, then the bets, then the rest of the rows.
    chainTabOrder({payline(1), payline(2), payline(3), payline(4), payline(5), play(1), play(2), play(3), play(4),
                   play(5), play(6), autoplayon, autoplayoff, COINSIN, notes, doublebutton});

    // A plain text button laid across both rows at y 493, over the line and bet buttons. It stays
    // hidden until show() is given a look that wants it.
    Btnreturn2game = new QPushButton(
        QStringLiteral("Move Mouse Curser Over Line Markers To View PayLines ( CLICK TO RETURN TO GAME )"), cabinet);
    Btnreturn2game->setObjectName(QStringLiteral("Btnreturn2game"));
    Btnreturn2game->setGeometry(38, 493, 733, 27);
    Btnreturn2game->setFont(designFont("Times New Roman", 12));
    Btnreturn2game->setStyleSheet(QStringLiteral("color:navy"));
    Btnreturn2game->setAccessibleName(QStringLiteral("Return to the game"));
    Btnreturn2game->setAccessibleDescription(
        QStringLiteral("Point at a line marker to see its payline; this button goes back to the game"));
    Btnreturn2game->hide();
    connect(Btnreturn2game, &QPushButton::clicked, this, &ControlBar::returnPressed);
}

void ControlBar::show(const CabinetLook& look)
{
    using G = CabinetLook::Group;
    // Pairs each button with the look group that decides its state. Every line button shares Lines
    // and every bet button shares Bets.
    struct Part {
        G group;
        QPushButton* button;
    };
    std::vector<Part> parts;
    for (auto* b : payline)
        parts.push_back({G::Lines, b});
    for (auto* b : play)
        parts.push_back({G::Bets, b});
    for (const Part& p : std::initializer_list<Part>{{G::AutoplayOn, autoplayon},
                                                     {G::AutoplayOff, autoplayoff},
                                                     {G::Coin, COINSIN},
                                                     {G::Note, notes},
                                                     {G::DoubleUp, doublebutton},
                                                     {G::ViewerReturn, Btnreturn2game}})
        parts.push_back(p);
    // What appears or comes on first, then what goes: a control that goes
    // with the focus hands it over where the mode places it, and the place
    // is there by then.
    for (const Part& p : parts) {
        const ControlLook& want = look[p.group];
        // Only a hidden button is shown, so the return button is raised as it appears, above the
        // row buttons it overlaps.
        if (want.shown && p.button->isHidden()) {
            p.button->show();
            if (p.group == G::ViewerReturn)
                p.button->raise();
        }
        if (want.enabled)
            p.button->setEnabled(true);
    }
    for (const Part& p : parts) {
        const ControlLook& want = look[p.group];
        // Each flag is applied on its own: a group wanted hidden but enabled ends hidden and
        // enabled.
        if (!want.shown)
            p.button->hide();
        if (!want.enabled)
            p.button->setEnabled(false);
    }
}

void ControlBar::markChoice(int lines, int betPerLine)
{
    constexpr std::array<int, 5> lineCounts{1, 5, 10, 15, 25};
    constexpr std::array<int, 6> bets{1, 2, 3, 5, 10, 20};
    // Every button here comes from pictureButton, so the cast succeeds. A value matching no entry,
    // such as 7 lines or a bet of 4, leaves every button in its row unmarked.
    for (int i = 1; i <= 5; ++i)
        if (auto* b = qobject_cast<CabinetButton*>(payline(i)))
            b->setChosen(lineCounts[i - 1] == lines);
    for (int i = 1; i <= 6; ++i)
        if (auto* b = qobject_cast<CabinetButton*>(play(i)))
            b->setChosen(bets[i - 1] == betPerLine);
}

// Presses play(index) through press() as a click would. index follows the 1-based play()
// numbering.
void ControlBar::pressBet(int index) { press(play(index)); }

} // namespace morvessa
