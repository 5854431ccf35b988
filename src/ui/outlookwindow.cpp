/*
 * Builds and shows the "Session Outlook" window. chartFor computes a fan chart once for each
 * combination of lines, bet per line and payout setting, and keeps it in a static map. open takes
 * that chart, builds the window and centres it over the main window. The constructor fills the
 * labels and hands a copy of the chart to FanChartView, which turns line-bet counts into dollars
 * and paints the bands, the grid and the break-even line. FanChartView also puts the same figures
 * into its accessible description.
 */
#include "ui/outlookwindow.h"

#include "engine/money.h"
#include "ui/artwork.h"
#include "ui/modalwindow.h"
#include "ui/texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace morvessa {

namespace {

// The spin counts that get reported. chanceAhead is read at the same positions, and
// chartDescription writes a sentence only for points whose spins equal one of these values.
constexpr std::array<int, 3> kAheadAfter{10, 100, 1000};

// Line bets times coins per line gives cents for moneyText. For example, 250 line bets at 2 coins
// is 500 cents. The product is rounded, not truncated.
QString money(double lineBets, int betPerLine)
{
    return QString::fromStdString(moneyText(static_cast<std::int64_t>(std::llround(lineBets * betPerLine))));
}

// 0.25 gives "25.0 %" and 0 gives "0.0 %". A chance of 0.000123 becomes 0.0123 and is shown as
// "0.012 %".
QString percent(double fraction)
{
    const double p = 100.0 * fraction;
    // Small chances keep two significant figures rather than showing 0.0.
    if (p > 0 && p < 0.1)
        return QString::number(p, 'g', 2) + QStringLiteral(" %");
    return QString::number(p, 'f', 1) + QStringLiteral(" %");
}

// Any setting outside 2 to 4 is shown as its bare number, so a new setting never indexes past the
// list.
QString payName(int machinePay)
{
    const int i = 4 - machinePay;   // 4, 3, 2: Realistic, Loose, Looser
    return i >= 0 && i < optionstexts::kPayouts.size() ? optionstexts::kPayouts[i] : QString::number(machinePay);
}

// A round step for about five gridlines over `span`.
double niceStep(double span)
{
    // For example, a span of 12 gives raw 2.4 and power 1, so the step is 2.5. A span of 37 gives
    // raw 7.4; none of the multipliers up to 5 reaches it, so the step is 10. The span must be
    // positive, because log10 of zero has no power to round to.
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// The band indices run outermost-low to outermost-high: 0 and 4 bound nine sessions in ten, 1 and
// 3 the middle half, and 2 is the median.
QString chartDescription(const outlook::FanChart& chart)
{
    QStringList parts;
    parts << QStringLiteral("Net result in dollars over 1 to 1000 spins.");
    for (const auto& p : chart.points) {
        if (std::find(kAheadAfter.begin(), kAheadAfter.end(), p.spins) == kAheadAfter.end())
            continue;
        parts << QStringLiteral("After %1 spins: median %2; half of sessions between %3 and %4; "
                                "90 % between %5 and %6.")
                     .arg(p.spins)
                     .arg(money(static_cast<double>(p.bands[2]), chart.betPerLine),
                          money(static_cast<double>(p.bands[1]), chart.betPerLine),
                          money(static_cast<double>(p.bands[3]), chart.betPerLine),
                          money(static_cast<double>(p.bands[0]), chart.betPerLine),
                          money(static_cast<double>(p.bands[4]), chart.betPerLine));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// ---------------------------------------------------------------------------

FanChartView::FanChartView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fanchart"));
    setAccessibleName(QStringLiteral("Fan chart of the net result"));
    setMinimumSize(360, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps its own copy of the chart, so the cached chart can outlive this view or the reverse.
void FanChartView::setChart(const outlook::FanChart& chart)
{
    m_chart = chart;
    setAccessibleDescription(chartDescription(chart));
    update();
}

// For example, 150 line bets at 4 coins per line is 600 cents, which is 6.0 dollars.
double FanChartView::dollars(std::int64_t lineBets) const
{
    return static_cast<double>(lineBets) * m_chart.betPerLine / 100.0;
}

void FanChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xFF, 0xFB, 0xE8));
    if (m_chart.points.empty())
        return;

    const QFontMetricsF fm(font());
    // The left margin is wide enough for the widest axis label. The bottom keeps two text lines
    // free for the spin numbers and the word "spins".
    const double left = fm.horizontalAdvance(QStringLiteral("$ -0000")) + 10;
    const QRectF plot(left, fm.height(), width() - left - 16, height() - 3 * fm.height());
    const double maxSpins = m_chart.points.back().spins;
    // The range starts at zero, so break-even always lies inside the plot even when every band is
    // above or below it.
    double low = 0, high = 0;
    for (const auto& pt : m_chart.points) {
        low = std::min(low, dollars(pt.bands[0]));
        high = std::max(high, dollars(pt.bands[4]));
    }
    // For example, a range of -12.3 to 4.1 gives a step of 5. The ends then round outward to -15
    // and 5, so the lines fall at -15, -10, -5, 0 and 5.
    const double step = niceStep(high - low > 0 ? high - low : 1.0);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    const auto xAt = [&](double spins) { return plot.left() + plot.width() * spins / maxSpins; };
    const auto yAt = [&](double d) { return plot.bottom() - plot.height() * (d - low) / (high - low); };

    // Grid and labels.
    p.setPen(QPen(QColor(0xD8, 0xD0, 0xB0), 1));
    p.setBrush(Qt::NoBrush);
    const QColor ink(0x30, 0x28, 0x20);
    // Adding half a step to the bound keeps the top line from being lost to rounding drift after
    // repeated additions.
    for (double d = low; d <= high + step / 2; d += step) {
        p.setPen(QPen(QColor(0xD8, 0xD0, 0xB0), 1));
        p.drawLine(QPointF(plot.left(), yAt(d)), QPointF(plot.right(), yAt(d)));
        p.setPen(ink);
        const QString label = QString::fromStdString(moneyText(std::llround(d * 100)));
        p.drawText(QRectF(0, yAt(d) - fm.height() / 2, left - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // The vertical lines fall every 200 spins and stop at the last point's count.
    for (int s = 0; s <= maxSpins; s += 200) {
        p.setPen(QPen(QColor(0xD8, 0xD0, 0xB0), 1));
        p.drawLine(QPointF(xAt(s), plot.top()), QPointF(xAt(s), plot.bottom()));
        p.setPen(ink);
        p.drawText(QRectF(xAt(s) - 40, plot.bottom() + 2, 80, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(s));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + fm.height(), plot.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("spins"));

    // The bands: 90 % outside, 50 % inside, the median on top. Each band
    // starts at no spins, where every session stands at $ 0.
    const auto band = [&](int lowIndex, int highIndex) {
        QPainterPath path;
        path.moveTo(xAt(0), yAt(0));
        for (const auto& pt : m_chart.points)
            path.lineTo(xAt(pt.spins), yAt(dollars(pt.bands[static_cast<std::size_t>(highIndex)])));
        for (auto it = m_chart.points.rbegin(); it != m_chart.points.rend(); ++it)
            path.lineTo(xAt(it->spins), yAt(dollars(it->bands[static_cast<std::size_t>(lowIndex)])));
        path.closeSubpath();
        return path;
    };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9C, 0xC3, 0xE6));
    p.drawPath(band(0, 4));
    p.setBrush(QColor(0x4A, 0x86, 0xC5));
    p.drawPath(band(1, 3));
    QPainterPath median;
    median.moveTo(xAt(0), yAt(0));
    for (const auto& pt : m_chart.points)
        median.lineTo(xAt(pt.spins), yAt(dollars(pt.bands[2])));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x10, 0x2A, 0x5C), 2.5));
    p.drawPath(median);

    // Break-even.
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), yAt(0)), QPointF(plot.right(), yAt(0)));
    p.setPen(QPen(ink, 1));
    p.drawRect(plot);
}

// ---------------------------------------------------------------------------

const outlook::FanChart& OutlookWindow::chartFor(int lines, int betPerLine, int machinePay)
{
    // Per setting, for the rest of the run: a few dozen transforms the first
    // time, nothing after.
    static std::map<std::tuple<int, int, int>, outlook::FanChart> charts;
    const auto key = std::make_tuple(lines, betPerLine, machinePay);
    auto it = charts.find(key);
    if (it == charts.end())
        it = charts.emplace(key, outlook::fanChart(outlook::spinOutlook(lines, betPerLine, machinePay))).first;
    return it->second;
}

// The chart is computed or found before the window exists, so the constructor only lays it out.
OutlookWindow* OutlookWindow::open(QWidget& main, int lines, int betPerLine, int machinePay, Artwork& art)
{
    const outlook::FanChart& chart = chartFor(lines, betPerLine, machinePay);
    auto* window = new OutlookWindow(main, chart, art);
    showCentredOver(window, main);
    return window;
}

// With no parent the window is top-level. It is tied to the main window by its modality and by the
// destroyed connection.
OutlookWindow::OutlookWindow(QWidget& main, const outlook::FanChart& fan, Artwork& art)
    : QWidget(nullptr, kSecondaryFrame)
{
    setObjectName(QStringLiteral("outlook"));
    setWindowTitle(QStringLiteral("Session Outlook"));
    setWindowIcon(art.icon());

    const auto label = [this](const char* name) { return wrappedLabel(this, name); };
    // moneyText counts one coin as one cent. For example, 25 lines at 1 coin each gives 25, which
    // is shown as a quarter dollar a spin.
    const int bet = fan.lines * fan.betPerLine;
    setting = label("setting");
    setting->setText(QStringLiteral("%1 %2 x %3 %4 = %5 a spin, payout %6: on average %7 % of the bet comes back.")
                         .arg(fan.lines)
                         .arg(fan.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                         .arg(fan.betPerLine)
                         .arg(fan.betPerLine == 1 ? QStringLiteral("coin") : QStringLiteral("coins"))
                         .arg(QString::fromStdString(moneyText(bet)), payName(fan.machinePay),
                              QString::number(100.0 * fan.returnToPlayer, 'f', 2)));
    chart = new FanChartView(this);
    chart->setChart(fan);
    chances = label("chances");
    QStringList ahead;
    for (std::size_t i = 0; i < kAheadAfter.size(); ++i)
        ahead << QStringLiteral("after %1 spins %2").arg(kAheadAfter[i]).arg(percent(fan.chanceAhead[i]));
    chances->setText(QStringLiteral("Chance to be ahead: ") + ahead.join(QStringLiteral(", ")) + QLatin1Char('.'));
    QFont bold = chances->font();
    bold.setBold(true);
    chances->setFont(bold);
    legend = label("legend");
    legend->setText(QStringLiteral("The line is the median session; the dark band holds the middle half of "
                                   "sessions, the light band nine in ten. Worked out exactly from the reels, the "
                                   "pay table and the payout setting. Nothing here touches your credit. "
                                   "Escape closes."));
    // This must come after setChart and after the chances text is set. It adds the chances to what
    // the chart announces.
    chart->setAccessibleDescription(chart->accessibleDescription() + QLatin1Char(' ') + chances->text());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(setting);
    layout->addWidget(chart, 1);
    layout->addWidget(chances);
    layout->addWidget(legend);
    resize(600, 480);
    setFocusPolicy(Qt::StrongFocus);

    makeModalOver(this, &main);
    // Without a parent, Qt would not delete the window with the main window, so it deletes itself
    // when the main window goes.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

void OutlookWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OutlookWindow::closeEvent(QCloseEvent* event)
{
    closeOnce(this, m_closed);
    event->accept();
}

} // namespace morvessa
