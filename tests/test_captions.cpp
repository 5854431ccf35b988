// Every caption of every window shows whole: each text is measured with the
// font its control really gets from the font system, against the room the
// control's style leaves it, and against the controls that lie on top of it.

#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "support/topwindows.h"
#include "ui/windows/aboutwindow.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/optionswindow.h"
#include "ui/windows/paytablewindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace morvessa;
using test::control;
using test::FakePlatform;
using test::openWindow;

namespace {

QString describe(const QWidget* w, const QString& text)
{
    const QFontInfo info(w->font());
    return QStringLiteral("%1 \"%2\" (%3 %4 px%5)")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text,
             info.family())
        .arg(info.pixelSize())
        .arg(info.bold() ? QStringLiteral(" bold") : QString());
}

QString shownText(QString text)
{
    // A single "&" marks an accelerator and takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Where each line of a label's text puts ink, in the label's coordinates:
// the line's place from the label's alignment, its height the glyphs' own.
std::vector<std::pair<QString, QRect>> inkLines(const QLabel* l)
{
    const QFontMetrics fm(l->font());
    const QRect content = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QStringList lines = l->text().split(QLatin1Char('\n'));
    const QRect block = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                            QSize(content.width(), fm.lineSpacing() * int(lines.size())), content);
    std::vector<std::pair<QString, QRect>> found;
    for (int i = 0; i < lines.size(); ++i) {
        const QRect line =
            QStyle::alignedRect(l->layoutDirection(), l->alignment() & Qt::AlignHorizontal_Mask,
                                QSize(fm.horizontalAdvance(lines[i]), fm.height()),
                                QRect(block.left(), block.top() + i * fm.lineSpacing(), block.width(), fm.height()));
        found.emplace_back(lines[i], line);
    }
    return found;
}

// The ink of `text` when drawn from `x` on the line `line` (its top at the
// line's top, the baseline an ascent below).
QRect ink(const QFontMetrics& fm, const QString& text, int x, const QRect& line)
{
    return fm.tightBoundingRect(text).translated(x, line.top() + fm.ascent());
}

// What is drawn on top of `w` (later siblings, and later siblings of its
// ancestors up to `top`), in `top`'s coordinates: the whole of a control
// that paints its ground, only the ink of a label that does not.
std::vector<std::pair<const QWidget*, QRect>> coveringRects(const QWidget* w, const QWidget* top)
{
    std::vector<std::pair<const QWidget*, QRect>> found;
    for (const QWidget* at = w; at && at != top; at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        if (!parent)
            break;
        bool after = false;
        for (QObject* o : parent->children()) {
            if (o == at) {
                after = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(o);
            if (!after || !sibling || sibling->isWindow() || !sibling->isVisibleTo(top))
                continue;
            auto* label = qobject_cast<QLabel*>(sibling);
            if (label && label->pixmap().isNull() && !label->autoFillBackground()) {
                const QFontMetrics fm(label->font());
                for (const auto& [text, line] : inkLines(label))
                    if (!text.trimmed().isEmpty())
                        found.emplace_back(
                            sibling, ink(fm, text, line.left(), line).translated(sibling->mapTo(top, QPoint(0, 0))));
            } else {
                found.emplace_back(sibling, QRect(sibling->mapTo(top, QPoint(0, 0)), sibling->size()));
            }
        }
    }
    return found;
}

// Words of a label that something drawn on top of it hides.
void checkNotCovered(const QLabel* l, const QWidget* top, QStringList& faults)
{
    const QFontMetrics fm(l->font());
    const auto covers = coveringRects(l, top);
    for (const auto& [text, line] : inkLines(l)) {
        int start = 0;
        while (start < text.size()) {
            while (start < text.size() && text[start].isSpace())
                ++start;
            int end = start;
            while (end < text.size() && !text[end].isSpace())
                ++end;
            if (end == start)
                break;
            const QString word = text.mid(start, end - start);
            const QRect wordInk = ink(fm, word, line.left() + fm.horizontalAdvance(text.left(start)), line)
                                      .translated(l->mapTo(top, QPoint(0, 0)));
            for (const auto& [cover, rect] : covers)
                if (rect.intersects(wordInk))
                    faults << describe(l, word) + QStringLiteral(" lies under ")
                            + (cover->objectName().isEmpty() ? QString::fromLatin1(cover->metaObject()->className())
                                                             : cover->objectName());
            start = end;
        }
    }
}

// Every caption in `top` that does not show whole.
QStringList clippedCaptions(QWidget* top)
{
    QStringList faults;
    const auto check = [&](const QWidget* w, const QString& text, int need, int have) {
        if (need > have)
            faults << describe(w, text) + QStringLiteral(" needs %1 px, has %2").arg(need).arg(have);
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || w->isWindow())
            continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const QRect content = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const QString text = l->textFormat() == Qt::RichText ? QString() : l->text();
            if (text.isEmpty())
                continue;
            if (l->wordWrap()) {
                const QRect need = fm.boundingRect(content, int(l->alignment()) | Qt::TextWordWrap, text);
                check(l, text, need.height(), content.height());
            } else {
                for (const QString& line : text.split(QLatin1Char('\n')))
                    check(l, line, fm.horizontalAdvance(line), content.width());
                check(l, text, fm.height() * int(text.count(QLatin1Char('\n')) + 1), content.height() + 1);
                checkNotCovered(l, top, faults);
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString text = shownText(b->text());
            if (text.isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
            const QRect room = b->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &opt, b);
            check(b, text, fm.horizontalAdvance(text), room.width());
            check(b, text, fm.height(), room.height() + 2);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString text = shownText(g->title());
            if (text.isEmpty())
                continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            opt.lineWidth = 1;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            check(g, text, label.left() + fm.horizontalAdvance(text), g->width());
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            // Every line of the note as written, each on a line of its own,
            // with nothing to scroll to.
            const QString text = e->toPlainText();
            int shownLines = 0;
            for (QTextBlock block = e->document()->begin(); block.isValid(); block = block.next())
                shownLines += block.layout() ? block.layout()->lineCount() : 1;
            check(e, text, shownLines, int(text.count(QLatin1Char('\n')) + 1));
            check(e, text, e->verticalScrollBar()->maximum(), 0);
            check(e, text, e->horizontalScrollBar()->maximum(), 0);
        }
    }
    return faults;
}

struct Game : test::Game {
    explicit Game(const QString& slotName = QString())
    {
        storeCredit(123456789);
        if (!slotName.isEmpty())
            platform.settings().write("player2", keys::currentPlayer, slotName.toStdString());
        load();
    }
};

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCaptionShowsWhole_data();
    void everyCaptionShowsWhole();
};

void TestCaptions::initTestCase()
{
    // The sizes here are the design's at 96 dpi; the check means nothing on
    // a screen the game would refuse.
    QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX()), 96);
}

void TestCaptions::everyCaptionShowsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("slotName");
    QTest::newRow("main") << QStringLiteral("main") << QString();
    QTest::newRow("main, gamble open") << QStringLiteral("gamble") << QString();
    QTest::newRow("options") << QStringLiteral("options") << QString();
    // Twelve characters, the most a name may have, shown in capitals.
    QTest::newRow("options, long name") << QStringLiteral("options") << QStringLiteral("Christabella");
    QTest::newRow("options, long name with an M") << QStringLiteral("options") << QStringLiteral("Maximilianus");
    QTest::newRow("pay table") << QStringLiteral("pay table") << QString();
    QTest::newRow("about") << QStringLiteral("about") << QString();
}

void TestCaptions::everyCaptionShowsWhole()
{
    QFETCH(QString, window);
    QFETCH(QString, slotName);
    Game g(slotName);
    QWidget* shown = &g.window;
    if (window == QLatin1String("gamble")) {
        g.state.spinWin = 1250; // a win to gamble with
        control<QPushButton>(g.window, "doublebutton")->setEnabled(true);
        g.window.doublebutton_Click();
        QVERIFY(control<QLabel>(g.window, "pandouble")->isVisible());
    } else if (window == QLatin1String("options")) {
        control<QAction>(g.window, "mnuplayer")->trigger();
        shown = openWindow<OptionsWindow>();
    } else if (window == QLatin1String("pay table")) {
        control<QAction>(g.window, "mnuptble")->trigger();
        shown = openWindow<PayTableWindow>();
    } else if (window == QLatin1String("about")) {
        control<QAction>(g.window, "mnuabout")->trigger();
        shown = openWindow<AboutWindow>();
    }
    QVERIFY(shown);
    const QStringList faults = clippedCaptions(shown);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    test::closeAllBut(g.window);
}

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
