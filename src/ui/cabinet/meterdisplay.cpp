/*
 * Builds the cabinet's six meter labels and the no-money banner, and keeps each meter's text and
 * screen-reader name in step. Credit, win and last bet each pair a small dollar label with a large
 * coin label. The show methods write coins with QString::number and dollars through moneyText.
 * Every write goes through setMeter, which resizes the label from its fixed left edge and rebuilds
 * its accessible name from the caption and unit that meter() stored on it.
 */
#include "ui/cabinet/meterdisplay.h"

#include "engine/money.h"
#include "ui/shared/designlook.h"
#include "ui/shared/texts.h"

namespace morvessa {

namespace {

const QColor kYellow(0xFF, 0xFF, 0x00);

QString moneyQ(std::int64_t coins) { return QString::fromStdString(moneyText(coins)); }

// The caption painted on the cabinet beside a meter, and the unit of a meter
// that shows a bare number, for the name a screen reader reads.
const char* const kCaption = "morvessaCaption";
const char* const kUnit = "morvessaUnit";

// The label starts 3 pixels wide and one font line tall, and setMeter sizes it to its text
// afterwards. Caption and unit are kept on the label as dynamic properties so that setMeter can
// read them back on every write.
QLabel* meter(QWidget* cabinet, const char* name, QPoint at, const QFont& font, const QColor& color,
              const char* caption, const char* unit = "")
{
    auto* l = new QLabel(cabinet);
    l->setProperty(kCaption, QString::fromLatin1(caption));
    l->setProperty(kUnit, QString::fromLatin1(unit));
    l->setAccessibleName(QString::fromLatin1(caption));
    l->setObjectName(QString::fromLatin1(name));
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

// Auto-size: the meter grows and shrinks to the right of a fixed left edge.
void setMeter(QLabel* meter, const QString& text)
{
    meter->setText(text);
    meter->adjustSize();
    // The name is the caption, then the trimmed text, then the unit only when the text parses as a
    // whole number. PANELBANK showing 25 reads "Credit 25 coins"; showing 1 reads "Credit 1 coin"
    // once the unit's last letter is chopped. A blank text leaves just the caption.
    const QString shown = text.trimmed();
    QString name = meter->property(kCaption).toString();
    if (!shown.isEmpty()) {
        bool number = false;
        const qlonglong value = shown.toLongLong(&number);
        QString unit = meter->property(kUnit).toString();
        if (value == 1)
            unit.chop(1); // "1 coin"
        name += QLatin1Char(' ') + shown + (number && !unit.isEmpty() ? QLatin1Char(' ') + unit : QString());
    }
    meter->setAccessibleName(name);
}

} // namespace

MeterDisplay::MeterDisplay(QWidget* cabinet)
{
    const QFont small = designFont("Times New Roman", 9.75);
    const QFont large = designFont("Times New Roman", 14.25);
    Lblcredit = meter(cabinet, "Lblcredit", {213, 11}, small, Qt::white, "Credit");
    PANELBANK = meter(cabinet, "PANELBANK", {120, 28}, large, kYellow, "Credit", "coins");
    lblwin = meter(cabinet, "lblwin", {381, 11}, small, cabinet->palette().color(QPalette::Base), "Win");
    LABWIN = meter(cabinet, "LABWIN", {328, 28}, large, kYellow, "Win", "coins");
    LABWIN->setAlignment(Qt::AlignCenter);
    // A single space gives the centred win meter some width and leaves its name as just "Win".
    setMeter(LABWIN, QStringLiteral(" "));
    lbllast2 = meter(cabinet, "lbllast2", {631, 11}, small, Qt::white, "Last Bet");
    lbllast = meter(cabinet, "lbllast", {547, 30}, large, kYellow, "Last Bet", "coins");

    pannomoney = new QLabel(texts::kNotEnoughCredit, cabinet);
    pannomoney->setObjectName(QStringLiteral("pannomoney"));
    pannomoney->setGeometry(127, 226, 474, 41);
    pannomoney->setAlignment(Qt::AlignCenter);
    pannomoney->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pannomoney->setLineWidth(2);
    pannomoney->setFont(designFont("Comic Sans MS", 20.25));
    pannomoney->setStyleSheet(QStringLiteral("QLabel{background:red;color:white}"));
    pannomoney->setAccessibleName(texts::kNotEnoughCredit);
    pannomoney->setAccessibleDescription(QStringLiteral("Insert coins or a note, or bet less"));
    pannomoney->hide();
}

void MeterDisplay::showCredit(std::int32_t coins)
{
    setMeter(PANELBANK, QString::number(coins));
    setMeter(Lblcredit, moneyQ(coins));
}

// Only the coin label changes, so the dollar label keeps its old amount until showCredit runs.
void MeterDisplay::showBank(std::int32_t coins) { setMeter(PANELBANK, QString::number(coins)); }

void MeterDisplay::showTotalBet(std::int32_t coins)
{
    setMeter(lbllast2, moneyQ(coins));
    setMeter(lbllast, QString::number(coins));
}

void MeterDisplay::showWon(std::int32_t coins)
{
    setMeter(LABWIN, QString::number(coins));
    setMeter(lblwin, moneyQ(coins));
}

void MeterDisplay::showWinText(const QString& text) { setMeter(LABWIN, text); }

void MeterDisplay::clearWonDollars() { setMeter(lblwin, QStringLiteral(" ")); }

void MeterDisplay::clearCredit()
{
    // Empty text shrinks both labels and leaves each accessible name as its caption alone.
    for (QLabel* meter : {Lblcredit, PANELBANK})
        setMeter(meter, QString());
}

void MeterDisplay::showNoMoney(bool shown)
{
    pannomoney->setVisible(shown);
    // The banner is raised so that it paints over its sibling widgets on the cabinet.
    if (shown)
        pannomoney->raise();
}

} // namespace morvessa
