/*
 * Builds the Session Outlook window. A one-thread pool works out three things for the player's
 * lines, bet and payout setting: the fan chart, the chance that the credit runs out, and the
 * player's journaled standing. The first two are cached per setting under one shared mutex. Each
 * result is posted to the GUI thread as a queued call behind a QPointer, so a window closed in the
 * meantime is skipped. showChart, showRunsOut and showStanding fill labels and set their flags,
 * and figuresShown is emitted when the last flag makes ready() true. FanChartView paints the
 * percentile bands on rounded gridlines and says the same in its accessible description.
 */
#include "ui/windows/outlookwindow.h"

#include "engine/money.h"
#include "ui/shared/artwork.h"
#include "ui/windows/modalwindow.h"
#include "ui/shared/texts.h"
#include "engine/reelanimation.h"
#include "engine/playedspins.h"
#include "engine/timings.h"
#include "platform/journalstore.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace morvessa {

namespace {

// The spin counts reported as ahead chances, run-out chances and in the description; their order
// is the index order of chanceAhead, RunsOut::chance and RunsOut::dropped.
constexpr std::array<int, 3> kAheadAfter{10, 100, 1000};
QString stillComing() { return QStringLiteral("still being worked out..."); }

QString money(double lineBets, int betPerLine)
{
    // lineBets times betPerLine is coins, rounded to the nearest whole coin: -12.6 line bets at 2
    // coins a line is -25.2, shown as the money text of -25 coins.
    return QString::fromStdString(netMoneyText(static_cast<std::int64_t>(std::llround(lineBets * betPerLine))));
}

QString coinsText(std::int64_t coins) { return QString::fromStdString(netMoneyText(coins)); }

QString percent(double fraction)
{
    // Worked through: 0.00042 gives p = 0.042, shown "0.042 %"; 0.5 gives "50.0 %"; exactly 0
    // falls through to "0.0 %".
    const double p = 100.0 * fraction;
    // Small chances keep two significant figures rather than showing 0.0.
    if (p > 0 && p < 0.1)
        return QString::number(p, 'g', 2) + QStringLiteral(" %");
    return QString::number(p, 'f', 1) + QStringLiteral(" %");
}

QString payName(int machinePay)
{
    // Any setting whose index falls outside the payout names is shown as its plain number.
    const int i = 4 - machinePay; // 4, 3, 2: Realistic, Loose, Looser
    return i >= 0 && i < optionstexts::kPayouts.size() ? optionstexts::kPayouts[i] : QString::number(machinePay);
}

// "25 lines x 1 coin = $ 0.25 a spin, payout Realistic": the setting the
// figures are for, before they are worked out and above them after.
QString settingText(int lines, int betPerLine, int machinePay)
{
    // The price of a spin is widened to 64 bits before the multiply and written with moneyText,
    // since it is never negative.
    return QStringLiteral("%1 %2 x %3 %4 = %5 a spin, payout %6")
        .arg(lines)
        .arg(lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(betPerLine)
        .arg(betPerLine == 1 ? QStringLiteral("coin") : QStringLiteral("coins"))
        .arg(QString::fromStdString(moneyText(static_cast<std::int64_t>(lines) * betPerLine)), payName(machinePay));
}

// A round step for about five gridlines over `span`.
double niceStep(double span)
{
    // Worked: a span of 37 gives raw 7.4 and power 1; none of 1, 2, 2.5 or 5 reaches 7.4, so the
    // step is 10. A span of 120 gives raw 24, power 10, step 25. The span must be above zero for
    // log10.
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= raw)
            return m * power;
    // Reached when raw lies above 5 times its power of ten.
    return 10 * power;
}

QString chartDescription(const outlook::FanChart& chart, std::optional<std::int64_t> credit)
{
    QStringList parts;
    // Without a credit the start is 0, so every figure reads as a net result.
    const std::int64_t start = credit.value_or(0);
    // Bands are in line bets; times betPerLine they become coins, offset by the starting credit.
    const auto at = [&](std::int64_t lineBets) { return coinsText(start + lineBets * chart.betPerLine); };
    parts << (credit ? QStringLiteral("Credit in dollars over 1 to 1000 spins, starting from %1.").arg(coinsText(start))
                     : QStringLiteral("Net result in dollars over 1 to 1000 spins."));
    for (const auto& p : chart.points) {
        // Only the points at 10, 100 and 1000 spins are put into words; all others are skipped.
        if (std::find(kAheadAfter.begin(), kAheadAfter.end(), p.spins) == kAheadAfter.end())
            continue;
        // Band 2 is the median, bands 1 and 3 bound the middle half, bands 0 and 4 the middle 90
        // %; the mean is spins times meanNet line bets, rounded to coins.
        parts << QStringLiteral("After %1 spins: median %2, mean %3; half of sessions between %4 and %5; "
                                "90 % between %6 and %7.")
                     .arg(p.spins)
                     .arg(at(p.bands[2]), coinsText(start + std::llround(p.spins * chart.meanNet * chart.betPerLine)),
                          at(p.bands[1]), at(p.bands[3]), at(p.bands[0]), at(p.bands[4]));
    }
    return parts.join(QLatin1Char(' '));
}

// A label of a figure that the keyboard reaches, so that a screen reader
// reads it as the focus comes to it.
QLabel* figureLabel(QWidget* parent, const char* name)
{
    QLabel* l = wrappedLabel(parent, name);
    // A strong focus lets Tab stop on the label, which plain labels do not take.
    l->setFocusPolicy(Qt::StrongFocus);
    return l;
}

void setFigure(QLabel* l, const QString& text)
{
    l->setText(text);
    // The accessible name follows the text so that a changed figure is read anew.
    l->setAccessibleName(text);
}

// Chart colours: text and frame, gridlines, outer and inner band, median, mean, start line, and
// the line below which the credit is gone.
const QColor kInk(0x30, 0x28, 0x20);
const QColor kGrid(0xD8, 0xD0, 0xB0);
const QColor kOuter(0x9C, 0xC3, 0xE6);
const QColor kInner(0x4A, 0x86, 0xC5);
const QColor kMedian(0x10, 0x2A, 0x5C);
const QColor kMean(0xE0, 0x80, 0x10);
const QColor kEven(0xC0, 0x20, 0x20);
const QColor kGone(0x60, 0x60, 0x60);

} // namespace

// ---------------------------------------------------------------------------

FanChartView::FanChartView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fanchart"));
    setAccessibleName(QStringLiteral("Fan chart of the credit"));
    // The chart takes focus so that its accessible description is read by keyboard users.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FanChartView::setChart(const outlook::FanChart& chart)
{
    m_chart = chart;
    // The description is rebuilt with whatever credit was set before, so setCredit and setChart
    // may come in either order.
    setAccessibleDescription(chartDescription(chart, m_credit));
    update();
}

void FanChartView::setCredit(std::optional<std::int64_t> creditCoins)
{
    m_credit = creditCoins;
    setAccessibleName(creditCoins ? QStringLiteral("Fan chart of the credit")
                                  : QStringLiteral("Fan chart of the net result"));
    // Before a chart has points the description would hold only its first sentence, so it is left
    // alone until setChart.
    if (!m_chart.points.empty())
        setAccessibleDescription(chartDescription(m_chart, m_credit));
    update();
}

double FanChartView::dollars(std::int64_t lineBets) const
{
    // 100 coins to the dollar: -40 line bets at 5 coins a line is -200 coins, or -2.0 dollars.
    return static_cast<double>(lineBets) * m_chart.betPerLine / 100.0;
}

void FanChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled before the empty check, so a chart still being worked out shows a blank area.
    p.fillRect(rect(), QColor(0xFF, 0xFB, 0xE8));
    if (m_chart.points.empty())
        return;

    const double start = m_credit ? static_cast<double>(*m_credit) / 100.0 : 0.0;
    // One spin's bet in dollars: 25 lines at 1 coin is 0.25.
    const double goneAt = m_credit ? m_chart.lines * m_chart.betPerLine / 100.0 : 0.0; // a spin's bet
    const QFontMetricsF fm(font());
    // The left margin holds the widest amount label plus one line for the rotated axis title.
    const double left = fm.horizontalAdvance(QStringLiteral("-$ 00000")) + fm.height() + 12;
    // One line above the plot and three below it, for the spin numbers and the axis title.
    const QRectF plot(left, fm.height(), width() - left - 16, height() - 3 * fm.height());
    // The last point sets the horizontal scale, so points must come in rising spins and the last
    // must be above zero.
    const double maxSpins = m_chart.points.back().spins;
    // The vertical range covers the start and every point's outermost bands.
    double low = start, high = start;
    for (const auto& pt : m_chart.points) {
        low = std::min(low, start + dollars(pt.bands[0]));
        high = std::max(high, start + dollars(pt.bands[4]));
    }
    // A credit never goes below nothing: the player has stopped long before.
    if (m_credit)
        low = std::max(low, 0.0);
    // A zero span would break niceStep's log10, so 1.0 is used instead, which gives a step of 0.2.
    const double step = niceStep(high - low > 0 ? high - low : 1.0);
    // Rounded outward to whole steps: low -3.7 and high 1.2 at step 1 become -4 and 2.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    // Only when both ends round to the same value, as when all bands sit at the start; one step
    // keeps the division in yAt away from zero.
    if (high <= low)
        high = low + step;
    const auto xAt = [&](double spins) { return plot.left() + plot.width() * spins / maxSpins; };
    const auto yAt = [&](double d) { return plot.bottom() - plot.height() * (d - low) / (high - low); };

    // Grid, amounts as the game writes them, and the axes' titles.
    for (double d = low; d <= high + step / 2; d += step) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(plot.left(), yAt(d)), QPointF(plot.right(), yAt(d)));
        p.setPen(kInk);
        p.drawText(QRectF(fm.height() + 2, yAt(d) - fm.height() / 2, left - fm.height() - 8, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, coinsText(std::llround(d * 100)));
    }
    // A vertical line every 200 spins: 0 to 1000 gives six.
    for (int s = 0; s <= maxSpins; s += 200) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(xAt(s), plot.top()), QPointF(xAt(s), plot.bottom()));
        p.setPen(kInk);
        p.drawText(QRectF(xAt(s) - 40, plot.bottom() + 2, 80, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(s));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + fm.height(), plot.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("spins played"));
    p.save();
    p.translate(2, plot.center().y());
    // Rotated so the vertical axis title runs bottom to top beside the amounts.
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               m_credit ? QStringLiteral("credit ($)") : QStringLiteral("net result ($)"));
    p.restore();

    p.save();
    // Clipped so that bands or the mean reaching past the rounded range stay inside the frame.
    p.setClipRect(plot);
    // The bands: 90 % outside, 50 % inside, the median on top. Each band
    // starts at no spins, where every session stands where it started.
    const auto band = [&](int lowIndex, int highIndex) {
        QPainterPath path;
        // The upper edge runs left to right, the lower edge back right to left, so one closed path
        // fills the space between them.
        path.moveTo(xAt(0), yAt(start));
        for (const auto& pt : m_chart.points)
            path.lineTo(xAt(pt.spins), yAt(start + dollars(pt.bands[static_cast<std::size_t>(highIndex)])));
        for (auto it = m_chart.points.rbegin(); it != m_chart.points.rend(); ++it)
            path.lineTo(xAt(it->spins), yAt(start + dollars(it->bands[static_cast<std::size_t>(lowIndex)])));
        path.closeSubpath();
        return path;
    };
    p.setPen(Qt::NoPen);
    p.setBrush(kOuter);
    // The outer band goes first, so the inner one is painted over it and stays visible.
    p.drawPath(band(0, 4));
    p.setBrush(kInner);
    p.drawPath(band(1, 3));
    QPainterPath median;
    median.moveTo(xAt(0), yAt(start));
    for (const auto& pt : m_chart.points)
        median.lineTo(xAt(pt.spins), yAt(start + dollars(pt.bands[2])));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kMedian, 2.5));
    p.drawPath(median);
    // The mean falls in a straight line, below the median: the rare big
    // wins hold it up less than they pull the average.
    p.setPen(QPen(kMean, 2, Qt::DotLine));
    // The mean at the last point is maxSpins times meanNet line bets, times betPerLine coins, in
    // dollars.
    p.drawLine(QPointF(xAt(0), yAt(start)),
               QPointF(xAt(maxSpins), yAt(start + maxSpins * m_chart.meanNet * m_chart.betPerLine / 100.0)));

    // Break-even: where the sessions started.
    p.setPen(QPen(kEven, 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), yAt(start)), QPointF(plot.right(), yAt(start)));
    // Below one spin's bet the credit is gone: the session has ended.
    if (m_credit && goneAt >= low) {
        // A translucent grey shade from the gone line down to the bottom of the plot.
        p.fillRect(QRectF(QPointF(plot.left(), yAt(goneAt)), plot.bottomRight()), QColor(0x60, 0x60, 0x60, 60));
        p.setPen(QPen(kGone, 2));
        p.drawLine(QPointF(plot.left(), yAt(goneAt)), QPointF(plot.right(), yAt(goneAt)));
    }
    p.restore();
    p.setPen(QPen(kInk, 1));
    p.drawRect(plot);

    // The legend, in the top right corner.
    struct Key {
        QColor colour;
        bool swatch;
        Qt::PenStyle style;
        QString text;
    };
    // Fixed order for the entries; the start line's entry is named by whether a credit is drawn.
    std::vector<Key> keys{
        {kInner, true, Qt::SolidLine, QStringLiteral("middle half of sessions")},
        {kOuter, true, Qt::SolidLine, QStringLiteral("nine in ten sessions")},
        {kMedian, false, Qt::SolidLine, QStringLiteral("median")},
        {kMean, false, Qt::DotLine, QStringLiteral("mean")},
        {kEven, false, Qt::DashLine, m_credit ? QStringLiteral("credit at the start") : QStringLiteral("break-even")}};
    if (m_credit)
        keys.push_back({kGone, false, Qt::SolidLine, QStringLiteral("credit gone below this")});
    double keyWidth = 0;
    for (const Key& k : keys)
        keyWidth = std::max(keyWidth, fm.horizontalAdvance(k.text));
    // The box sits at the top right, as wide as the longest text plus the 22-pixel mark and its
    // gaps.
    const QRectF box(plot.right() - keyWidth - 40, plot.top() + 4, keyWidth + 36,
                     fm.height() * static_cast<qreal>(keys.size()) + 8);
    p.setPen(QPen(kGrid, 1));
    p.setBrush(QColor(0xFF, 0xFB, 0xE8, 230));
    p.drawRect(box);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const double y = box.top() + 4 + fm.height() * static_cast<double>(i);
        const QRectF mark(box.left() + 4, y + 2, 22, fm.height() - 4);
        // The bands get a filled swatch; the lines get a short sample in their own pen style.
        if (keys[i].swatch) {
            p.fillRect(mark, keys[i].colour);
        } else {
            p.setPen(QPen(keys[i].colour, 2, keys[i].style));
            p.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
        }
        p.setPen(kInk);
        p.drawText(QRectF(mark.right() + 6, y, keyWidth + 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   keys[i].text);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Per setting, for the rest of the run, shared by the worker threads.
std::mutex& cacheLock()
{
    // A single function-local mutex, made at first use, guards both caches below.
    static std::mutex m;
    return m;
}

} // namespace

outlook::FanChart OutlookWindow::chartFor(int lines, int betPerLine, int machinePay)
{
    // The cache is keyed by setting and lasts for the rest of the process.
    static std::map<std::tuple<int, int, int>, outlook::FanChart> charts;
    const auto key = std::make_tuple(lines, betPerLine, machinePay);
    {
        std::lock_guard lock(cacheLock());
        // A hit is returned as a copy while the lock is held.
        if (auto it = charts.find(key); it != charts.end())
            return it->second;
    }
    // Two workers may both work one out: the second keeps the first's.
    outlook::FanChart chart = outlook::fanChart(outlook::spinOutlook(lines, betPerLine, machinePay));
    std::lock_guard lock(cacheLock());
    // emplace leaves an existing entry alone and returns it, which is how the second worker keeps
    // the first one's chart.
    return charts.emplace(key, std::move(chart)).first->second;
}

OutlookWindow::RunsOut OutlookWindow::runsOutFor(const OutlookAsk& ask)
{
    RunsOut r;
    const std::int64_t credit = ask.creditCoins.value_or(0);
    // Example: 20 coins against 25 lines at 1 coin is 20 < 25, so every chance is 1; this case is
    // not cached.
    if (credit < std::int64_t{ask.lines} * ask.betPerLine) {
        r.chance.fill(1.0); // no spin can be paid at all
        return r;
    }
    // Keyed on the credit as well, since the chance of running out depends on it.
    static std::map<std::tuple<int, int, int, std::int64_t>, RunsOut> known;
    const auto key = std::make_tuple(ask.lines, ask.betPerLine, ask.machinePay, credit);
    {
        std::lock_guard lock(cacheLock());
        if (auto it = known.find(key); it != known.end())
            return it->second;
    }
    const outlook::SpinOutlook spin = outlook::spinOutlook(ask.lines, ask.betPerLine, ask.machinePay);
    outlook::SessionEngine engine(spin);
    for (std::size_t i = 0; i < kAheadAfter.size(); ++i) {
        // One ruin calculation per spin count, stored in the order of kAheadAfter.
        const outlook::Ruin ruin = engine.ruin(kAheadAfter[i], credit);
        r.chance[i] = ruin.probability;
        r.dropped[i] = ruin.dropped;
    }
    std::lock_guard lock(cacheLock());
    return known.emplace(key, r).first->second;
}

QString OutlookWindow::pathOf(const JournalStore* journal) { return journal ? journal->path() : QString(); }

OutlookWindow::PlayedStanding OutlookWindow::standingFor(const QString& journalPath, int slot)
{
    PlayedStanding out;
    // An empty path or a slot outside 1 to kSlotCount gives a standing with read left false.
    if (journalPath.isEmpty() || slot < 1 || slot > kSlotCount)
        return out;
    // Only ever read, on this thread's own connection.
    JournalStore journal(journalPath, JournalStore::ReadOnly{});
    // A non-zero result from open() or a store left closed both give an unread standing.
    if (journal.open() || !journal.isOpen())
        return out;
    bool read = true;
    // The read flag is cleared when the games cannot be read, and then nothing is reported.
    const GroupedGames grouped = journal.groupedGames(slot, &read);
    if (!read)
        return out;
    const PlayedGames games = playedGamesOf(grouped);
    // The standing is worked out from the spins played and the coins won.
    out.standing = outlook::standing(games.played, games.wonCoins);
    out.read = true;
    return out;
}

double OutlookWindow::spinsPerHour(int reelSpeed)
{
    // The reels' own time: the same at every stop, so any stops will do.
    Indexed<std::int32_t, 1, kReelCount> tops;
    // All reels get the same top position, since the existing comment says the timing does not
    // depend on it.
    for (int r = 1; r <= kReelCount; ++r)
        tops[r] = -1875 * 11;
    int ms = 0;
    for (const ReelPlacement& step : reelAnimationPlan(tops, static_cast<std::int16_t>(reelSpeed)))
        ms += step.waitMs;
    // 3,600,000 ms in an hour over the waits of one spin: 2400 ms a spin gives 1500 spins an hour;
    // no wait at all gives 0.
    return ms > 0 ? 3'600'000.0 / ms : 0.0;
}

OutlookWindow* OutlookWindow::open(QWidget& main, const OutlookAsk& ask, Artwork& art)
{
    // The window has no parent widget, so it is removed by its own close handling or by the
    // destroyed connection in the constructor.
    auto* window = new OutlookWindow(main, ask, art);
    showCentredOver(window, main);
    // The figures are worked out on a worker; each part shows as it comes.
    // A pool of its own: Qt's image code splits its work onto the global
    // pool and waits for it, so a long task there would stall the GUI
    // thread's next picture. One thread leaves the other core to the game;
    // the pool belongs to the application, which waits for it as it ends.
    static QPointer<QThreadPool> pool;
    // The QPointer turns null if the pool is destroyed, and then a new one is made.
    if (!pool) {
        pool = new QThreadPool(qApp);
        // One thread runs the tasks of successive windows one after another.
        pool->setMaxThreadCount(1);
        // At the end only the figures under way are waited for.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, pool, &QThreadPool::clear);
    }
    // Each posted call checks the guard, so results for a window deleted meanwhile are dropped.
    QPointer<OutlookWindow> guard(window);
    // ask is captured by value, so the task never reads the window.
    pool->start([guard, ask] {
        // Below the game's own threads: on two cores the window's worker
        // must not take the GUI thread's turn.
        const auto tid = static_cast<id_t>(::gettid());
        const int nice = ::getpriority(PRIO_PROCESS, tid);
        ::setpriority(PRIO_PROCESS, tid, 10);
        // The chart comes first, so it shows while the slower figures are still being worked out.
        const outlook::FanChart fan = chartFor(ask.lines, ask.betPerLine, ask.machinePay);
        // Posted to qApp with a queued connection, so showChart runs on the GUI thread.
        QMetaObject::invokeMethod(
            qApp,
            [guard, fan] {
                if (guard)
                    guard->showChart(fan);
            },
            Qt::QueuedConnection);
        // Without a credit an empty result is still posted, so the run-out flag is completed.
        const RunsOut r = ask.creditCoins ? runsOutFor(ask) : RunsOut{};
        QMetaObject::invokeMethod(
            qApp,
            [guard, r] {
                if (guard)
                    guard->showRunsOut(r);
            },
            Qt::QueuedConnection);
        // The journal is read last, on the worker's own read-only connection.
        const PlayedStanding st = standingFor(ask.journalPath, ask.slot);
        QMetaObject::invokeMethod(
            qApp,
            [guard, st] {
                if (guard)
                    guard->showStanding(st);
            },
            Qt::QueuedConnection);
        ::setpriority(PRIO_PROCESS, tid, nice);
    });
    // Only a wait longer than a frame says so.
    QTimer::singleShot(timings::kBusyAfterMs, window, [window] { window->updateBusy(); });
    return window;
}

// The labels are made here but most stay hidden until their figure arrives.
OutlookWindow::OutlookWindow(QWidget& main, const OutlookAsk& ask, Artwork& art)
    : QWidget(nullptr, kSecondaryFrame)
    , m_ask(ask)
{
    setObjectName(QStringLiteral("outlook"));
    setWindowTitle(QStringLiteral("Session Outlook"));
    setWindowIcon(art.icon());

    // Hidden at first; the single-shot timer in open shows it only if a figure is still missing
    // then.
    busy = figureLabel(this, "busy");
    setFigure(busy, QStringLiteral("Working out the outlook..."));
    busy->hide();
    setting = figureLabel(this, "setting");
    // The price of one spin in coins.
    const int bet = ask.lines * ask.betPerLine;
    // A placeholder; showChart rewrites it with the return to player.
    setFigure(setting, settingText(ask.lines, ask.betPerLine, ask.machinePay) + QLatin1Char('.'));
    chart = new FanChartView(this);
    // The credit is set before any chart arrives, so the first paint already uses the right axis.
    chart->setCredit(ask.creditCoins);
    runsOut = figureLabel(this, "runsout");
    QFont bold = runsOut->font();
    bold.setBold(true);
    runsOut->setFont(bold);
    gone = figureLabel(this, "gone");
    chances = figureLabel(this, "chances");
    middle = figureLabel(this, "middle");
    hour = figureLabel(this, "hour");
    played = figureLabel(this, "played");
    legend = figureLabel(this, "legend");
    setFigure(legend,
              QStringLiteral("Worked out exactly from the reels, the pay table and the payout setting. "
                             "Nothing here touches your credit. Escape closes."));
    // Hidden until filled, so no empty lines take space in the layout.
    for (QLabel* l : {runsOut, gone, chances, middle, hour, played})
        l->hide();
    // The figures that take longest say that they are still coming.
    if (ask.creditCoins && *ask.creditCoins >= bet) {
        // Shown at once only when the credit pays at least one spin; a smaller credit is handled
        // by the gone text.
        setFigure(runsOut,
                  QStringLiteral("Chance that your %1 runs out at this bet: %2")
                      .arg(coinsText(*ask.creditCoins), stillComing()));
        runsOut->show();
    }
    // The played line appears only when there is a journal to read.
    if (!ask.journalPath.isEmpty()) {
        setFigure(played, QStringLiteral("Your play so far: %1").arg(stillComing()));
        played->show();
    }
    if (ask.creditCoins) {
        // Two texts: a credit below one spin's bet is already gone; otherwise the line below which
        // it goes is named.
        setFigure(gone,
                  ask.creditCoins < bet
                      ? QStringLiteral("Your credit of %1 does not pay for a spin of %2: it is gone.")
                            .arg(coinsText(*ask.creditCoins), coinsText(bet))
                      : QStringLiteral("Your credit of %1 is gone once it falls below %2, one spin's bet.")
                            .arg(coinsText(*ask.creditCoins), coinsText(bet)));
        gone->show();
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(busy);
    layout->addWidget(setting);
    layout->addWidget(runsOut);
    layout->addWidget(gone);
    // Stretch 1 gives the chart all the spare height as the window grows.
    layout->addWidget(chart, 1);
    layout->addWidget(chances);
    layout->addWidget(middle);
    layout->addWidget(hour);
    layout->addWidget(played);
    layout->addWidget(legend);
    resize(640, 560);
    setFocusPolicy(Qt::StrongFocus);
    // The tab order follows the layout; the busy label is left out of it.
    setTabOrder(setting, runsOut);
    setTabOrder(runsOut, gone);
    setTabOrder(gone, chart);
    setTabOrder(chart, chances);
    setTabOrder(chances, middle);
    setTabOrder(middle, hour);
    setTabOrder(hour, played);
    setTabOrder(played, legend);

    makeModalOver(this, &main);
    // The window deletes itself when the main window goes.
    connect(&main, &QObject::destroyed, this, [this] { delete this; });
}

void OutlookWindow::showChart(const outlook::FanChart& fan)
{
    // The return to player has two decimals: 0.9512 is shown as 95.12 %.
    setFigure(setting,
              settingText(fan.lines, fan.betPerLine, fan.machinePay)
                  + QStringLiteral(": on average %1 % of the bet comes back.")
                        .arg(QString::number(100.0 * fan.returnToPlayer, 'f', 2)));
    chart->setChart(fan);
    QStringList ahead;
    for (std::size_t i = 0; i < kAheadAfter.size(); ++i)
        ahead << QStringLiteral("after %1 spins %2").arg(kAheadAfter[i]).arg(percent(fan.chanceAhead[i]));
    setFigure(chances, QStringLiteral("Chance to be ahead: ") + ahead.join(QStringLiteral(", ")) + QLatin1Char('.'));
    // The middle line is set only if the chart has a point at exactly 100 spins.
    for (const auto& p : fan.points)
        if (p.spins == 100)
            setFigure(middle,
                      QStringLiteral("After 100 spins the median session is at %1 and the mean at %2: "
                                     "a few large wins lift the mean above most sessions.")
                          .arg(money(static_cast<double>(p.bands[2]), fan.betPerLine),
                               money(100 * fan.meanNet, fan.betPerLine)));
    const double perHour = spinsPerHour(m_ask.reelSpeed);
    // A losing meanNet is negative, so the cost comes out positive: 1500 spins at -1.25 line bets
    // and 1 coin a line cost 1875 coins.
    const double costPerHour = -perHour * fan.meanNet * fan.betPerLine; // coins
    setFigure(hour,
              QStringLiteral("At reel speed %1 the reels alone take %2 s a spin: at most about %3 spins an "
                             "hour, and at that pace an hour costs %4 on average.")
                  .arg(m_ask.reelSpeed)
                  .arg(QString::number(3600.0 / perHour, 'f', 1))
                  .arg(std::lround(perHour))
                  .arg(coinsText(std::llround(costPerHour))));
    // The chances are appended to the chart's description so a screen reader hears them with it.
    chart->setAccessibleDescription(chart->accessibleDescription() + QLatin1Char(' ') + chances->text());
    for (QLabel* l : {chances, middle, hour})
        l->show();
    m_chartShown = true;
    // Without a credit there is no run-out figure to wait for, so it counts as shown here.
    if (!m_ask.creditCoins)
        m_runsOutShown = true;
    updateBusy();
    // True here only if the other figures arrived before the chart.
    if (ready())
        emit figuresShown();
}

void OutlookWindow::showRunsOut(const RunsOut& r)
{
    // The label is filled only with a credit, but the flag is set in any case.
    if (m_ask.creditCoins) {
        QStringList within;
        for (std::size_t i = 0; i < kAheadAfter.size(); ++i)
            within << QStringLiteral("within %1 spins %2").arg(kAheadAfter[i]).arg(percent(r.chance[i]));
        setFigure(runsOut,
                  QStringLiteral("Chance that your %1 runs out at this bet: ").arg(coinsText(*m_ask.creditCoins))
                      + within.join(QStringLiteral(", ")) + QLatin1Char('.'));
        runsOut->show();
    }
    figureDone(m_runsOutShown);
}

void OutlookWindow::showStanding(const PlayedStanding& r)
{
    if (r.read) {
        const outlook::Standing& st = r.standing;
        // A journal with no spins gets a plain sentence instead of figures.
        if (st.spins == 0) {
            setFigure(played, QStringLiteral("Your play so far: no spins in the journal yet."));
        } else {
            // A chance within the bound of nothing says only what it is at most.
            const QString chance = st.chanceThisGoodOrBetter <= st.outsideBound
                ? QStringLiteral("at most ") + QString::number(100.0 * st.chanceAtMost, 'g', 2) + QStringLiteral(" %")
                : percent(st.chanceThisGoodOrBetter);
            setFigure(played,
                      QStringLiteral("Your play so far: %1 spins, %2 bet, %3 won, net %4. A result this good "
                                     "or better comes in %5 of sessions like yours. Spins only: the gambles "
                                     "on Double UP are not in these figures.")
                          .arg(st.spins)
                          .arg(coinsText(st.betCoins), coinsText(st.wonCoins), coinsText(st.netCoins()), chance));
        }
        played->show();
    }
    // Marked done even when the journal could not be read, so the busy note can go away.
    figureDone(m_standingShown);
}

void OutlookWindow::figureDone(bool& shown)
{
    // Said once, by the figure that completes the window.
    const bool was = ready();
    shown = true;
    updateBusy();
    if (ready() && !was)
        emit figuresShown();
}

// Busy shows while any of the three figures is missing.
void OutlookWindow::updateBusy() { busy->setVisible(!ready()); }

void OutlookWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes; every other key goes to the default handling.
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
