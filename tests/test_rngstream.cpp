// morvessa-par --rng-stream: exactly the bytes asked for, words that use all
// 32 bits evenly, a different stream each run (the clock seeds it), and
// arguments it does not take refused.

#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// exitCode stays -1 when the tool timed out or did not exit normally.
struct Run {
    int exitCode = -1;
    QByteArray out;
};

// Runs the tool at the path given by MORVESSA_PAR_TOOL and waits up to 60 seconds. On timeout it
// returns the default Run.
Run par(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MORVESSA_PAR_TOOL), args);
    if (!p.waitForFinished(60000))
        return {};
    // A crash maps to -1, so it can never pass as exit code 0 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

std::vector<std::uint32_t> words(const QByteArray& bytes)
{
    // Uses whole words only, in host byte order. Trailing bytes past a multiple of 4 are dropped,
    // so 5 bytes give one word.
    std::vector<std::uint32_t> w(static_cast<std::size_t>(bytes.size()) / 4);
    std::memcpy(w.data(), bytes.constData(), w.size() * 4);
    return w;
}

} // namespace

class TestRngStream : public QObject {
    Q_OBJECT

private slots:
    void bytesAsAsked_data();
    void bytesAsAsked();
    void wordsUseEveryBitEvenly();
    void eachRunDiffers();
    void refusesOtherArguments_data();
    void refusesOtherArguments();
};

void TestRngStream::bytesAsAsked_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<int>("expected");
    QTest::newRow("none") << QStringLiteral("0") << 0;
    QTest::newRow("part of a word") << QStringLiteral("5") << 5;
    QTest::newRow("past one buffer") << QStringLiteral("70001") << 70001;
    // The byte count is accepted in exponent form as well: "1e6" must give 1,000,000 bytes.
    QTest::newRow("1e6") << QStringLiteral("1e6") << 1000000;
}

void TestRngStream::bytesAsAsked()
{
    QFETCH(QString, bytes);
    QFETCH(int, expected);
    const Run run = par({QStringLiteral("--rng-stream"), QStringLiteral("--bytes"), bytes});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.size(), expected);
}

// 2^20 words: each of the 32 bits set in half of them, and the words' mean
// in the middle, each within five standard deviations; no word twice in a row.
void TestRngStream::wordsUseEveryBitEvenly()
{
    constexpr int kWords = 1 << 20;
    const Run run = par({QStringLiteral("--rng-stream"), QStringLiteral("--bytes"), QString::number(4 * kWords)});
    QCOMPARE(run.exitCode, 0);
    const auto w = words(run.out);
    QCOMPARE(static_cast<int>(w.size()), kWords);
    std::vector<int> ones(32);
    double sum = 0;
    int repeats = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        for (int b = 0; b < 32; ++b)
            ones[static_cast<std::size_t>(b)] += (w[i] >> b) & 1u;
        // Dividing by 2^32 scales each word into [0, 1).
        sum += w[i] / 4294967296.0;
        repeats += i > 0 && w[i] == w[i - 1];
    }
    // Each bit is a fair coin over 2^20 words, so the spread is sqrt(2^20 / 4) = 512 and the bound
    // is 2560 away from 524288.
    const double bitSigma = std::sqrt(kWords * 0.25);
    for (int b = 0; b < 32; ++b)
        QVERIFY2(std::abs(ones[static_cast<std::size_t>(b)] - kWords / 2.0) < 5 * bitSigma,
                 qPrintable(QStringLiteral("bit %1 set %2 times").arg(b).arg(ones[static_cast<std::size_t>(b)])));
    // A uniform value on [0, 1) has variance 1/12. Over 2^20 words the mean's deviation is about
    // 0.000282, so the bound is about 0.00141.
    const double meanSigma = std::sqrt(1.0 / 12 / kWords);
    QVERIFY2(std::abs(sum / kWords - 0.5) < 5 * meanSigma, qPrintable(QString::number(sum / kWords)));
    QCOMPARE(repeats, 0);
}

void TestRngStream::eachRunDiffers()
{
    const Run a = par({QStringLiteral("--rng-stream"), QStringLiteral("--bytes"), QStringLiteral("64")});
    const Run b = par({QStringLiteral("--rng-stream"), QStringLiteral("--bytes"), QStringLiteral("64")});
    QCOMPARE(a.out.size(), 64);
    // Two runs moments apart must not produce the same 64 bytes.
    QVERIFY(a.out != b.out);
}

void TestRngStream::refusesOtherArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("bytes not a number") << QStringList{QStringLiteral("--rng-stream"), QStringLiteral("--bytes"),
                                                       QStringLiteral("lots")};
    QTest::newRow("negative bytes") << QStringList{QStringLiteral("--rng-stream"), QStringLiteral("--bytes"),
                                                   QStringLiteral("-5")};
    QTest::newRow("bytes without a value") << QStringList{QStringLiteral("--rng-stream"), QStringLiteral("--bytes")};
    QTest::newRow("another option") << QStringList{QStringLiteral("--rng-stream"), QStringLiteral("--json")};
}

void TestRngStream::refusesOtherArguments()
{
    QFETCH(QStringList, args);
    const Run run = par(args);
    // Every refused argument list must exit with 2 and write nothing to standard output.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestRngStream)
#include "test_rngstream.moc"
