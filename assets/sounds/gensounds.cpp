// Synthesises every sound effect of the game and writes them as RIFF WAVE
// files. Runs at build time and gives the same bytes every run: all
// randomness comes from fixed seeds through a generator defined here, not from
// <random>'s distributions, whose results differ between standard libraries.
//
//   morvessa-gensounds OUTDIR
//
// The win jingles are small pieces of music: struck bells, a plucked lyre,
// coins, brass and timpani, all additive synthesis, mixed through a little
// reverb and a gentle soft clipper. The sample rates are low (the cabinet
// speakers never had much top end), so every partial above 45% of the rate is
// simply left out rather than allowed to alias.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// ---------------------------------------------------------------------------
// Randomness

class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : state_(seed)
    {
    }
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// A mono track of floating-point samples

struct Track {
    double rate;
    std::vector<double> s;

    Track(double sampleRate, double seconds)
        : rate(sampleRate)
        , s(static_cast<std::size_t>(std::lround(seconds * sampleRate)), 0.0)
    {
    }
    double highestPartial() const { return rate * 0.45; }
    long index(double t) const { return std::lround(t * rate); }

    template <class F>
    void render(double t0, double len, F&& f)
    {
        const long first = index(t0);
        const long n = index(len);
        for (long i = 0; i < n; ++i) {
            const long k = first + i;
            if (k < 0)
                continue;
            if (k >= static_cast<long>(s.size()))
                break;
            s[static_cast<std::size_t>(k)] += f(static_cast<double>(i) / rate);
        }
    }
};

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// ---------------------------------------------------------------------------
// Struck and plucked sounds: sums of exponentially decaying sine partials.
// Each partial is a rotating, shrinking phasor, so a note costs one complex
// multiply per sample per partial.

struct Partial {
    double ratio;
    double amp;
    double tau; // seconds to fall to 1/e
};

// `hold` > 0 damps the note after that many seconds (a hand on the bell).
void struck(Track& tr, double t0, double f, double amp, std::span<const Partial> partials, double attack = 0.002,
            double hold = 0.0)
{
    // All partials of the note advance together in one pass: their phasor
    // recurrences are independent, so the CPU overlaps them, which matters
    // because the jackpot alone strikes hundreds of notes.
    constexpr std::size_t kMax = 12;
    std::array<double, kMax> zr{}, zi{}, wr{}, wi{}, gain{}, until{};
    std::size_t count = 0;
    double len = 0.0;
    struct Ringing {
        double wr, wi, gain, until;
    };
    std::vector<Ringing> ring;
    for (const Partial& p : partials) {
        const double fr = f * p.ratio;
        if (fr >= tr.highestPartial() || p.amp <= 0.0)
            continue;
        const double decay = std::exp(-1.0 / (p.tau * tr.rate));
        const double g = amp * p.amp;
        // Ring until the partial is well below the 8-bit floor (the mix is
        // normalised later, so "well below" is judged against a loud note).
        ring.push_back({decay * std::cos(kTwoPi * fr / tr.rate), decay * std::sin(kTwoPi * fr / tr.rate), g,
                        p.tau * std::log(std::max(1.0, g / 5e-4))});
    }
    // Longest-ringing first, so finished partials drop off the end.
    std::stable_sort(ring.begin(), ring.end(), [](const Ringing& x, const Ringing& y) { return x.until > y.until; });
    for (const Ringing& r : ring) {
        if (count == kMax)
            break;
        wr[count] = r.wr;
        wi[count] = r.wi;
        zr[count] = 1.0;
        zi[count] = 0.0;
        gain[count] = r.gain;
        until[count] = r.until;
        len = std::max(len, r.until);
        ++count;
    }
    if (count == 0)
        return;
    if (hold > 0.0)
        len = std::min(len, hold);
    const double damp = 0.012;
    const double attackStep = std::exp(-1.0 / (attack * tr.rate));
    double attackLeft = 1.0;
    tr.render(t0, len, [&](double t) {
        const double env = 1.0 - attackLeft;
        // Flushed to zero well before it turns denormal: denormal arithmetic
        // is a hundred times slower and this runs for every sample of a note.
        attackLeft = attackLeft > 1e-12 ? attackLeft * attackStep : 0.0;
        while (count > 1 && t > until[count - 1])
            --count;
        double sum = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            sum += gain[k] * zi[k];
            const double nr = zr[k] * wr[k] - zi[k] * wi[k];
            zi[k] = zr[k] * wi[k] + zi[k] * wr[k];
            zr[k] = nr;
        }
        double out = env * sum;
        if (hold > 0.0 && t > len - damp)
            out *= 0.5 + 0.5 * std::cos(kTwoPi * 0.5 * (t - (len - damp)) / damp);
        return out;
    });
}

void bell(Track& tr, double t0, double f, double amp, double tau = 0.9)
{
    // A tuned hand bell: mostly harmonic so melodies stay in tune, a faintly
    // detuned twin of the fundamental for shimmer, two stretched upper modes
    // for the metal.
    const Partial ps[] = {
        {0.5, 0.10, tau * 1.2},  {1.0, 1.00, tau},        {1.0031, 0.35, tau * 1.1}, {2.0, 0.45, tau * 0.55},
        {3.0, 0.20, tau * 0.35}, {4.16, 0.12, tau * 0.2}, {5.43, 0.07, tau * 0.12},
    };
    struck(tr, t0, f, amp, ps, 0.0015);
}

void lyre(Track& tr, double t0, double f, double amp, double tau = 0.6, double hold = 0.0)
{
    // Plucked gut string: harmonics shaped by the plucking point, the higher
    // ones dying faster.
    std::array<Partial, 8> ps{};
    for (int n = 1; n <= 8; ++n) {
        const double shape = std::abs(std::sin(n * kTwoPi * 0.5 * 0.22)) / std::pow(n, 1.1);
        ps[n - 1] = {static_cast<double>(n), shape, tau / (1.0 + 0.55 * (n - 1))};
    }
    struck(tr, t0, f, amp, ps, 0.003, hold);
}

void coin(Track& tr, Rng& rng, double t0, double f, double amp)
{
    // A coin landing on a metal tray: the free-bar modes of a small disc,
    // plus a tiny scrape of noise.
    const Partial ps[] = {
        {1.0, 1.0, 0.16},
        {2.76, 0.45, 0.07},
        {5.40, 0.25, 0.035},
        {8.93, 0.12, 0.02},
    };
    struck(tr, t0, f, amp, ps, 0.0008);
    double lp = 0.0;
    tr.render(t0, 0.012, [&](double t) {
        lp += 0.5 * (rng.bipolar() - lp);
        return amp * 0.25 * lp * std::exp(-t / 0.0015);
    });
}

void timpani(Track& tr, Rng& rng, double t0, double f, double amp)
{
    const Partial ps[] = {
        {1.0, 1.0, 0.7}, {1.5, 0.5, 0.45}, {1.99, 0.35, 0.35}, {2.44, 0.2, 0.25}, {2.98, 0.1, 0.18},
    };
    struck(tr, t0, f, amp, ps, 0.003);
    double lp = 0.0;
    tr.render(t0, 0.1, [&](double t) {
        lp += 0.25 * (rng.bipolar() - lp);
        return amp * 0.6 * lp * std::exp(-t / 0.012);
    });
}

// ---------------------------------------------------------------------------
// Sustained sounds

// Brass: harmonics whose strength follows the loudness, so the tone brightens
// as the note swells, with a delayed vibrato.
void brass(Track& tr, double t0, double f, double dur, double amp)
{
    const double attack = 0.045;
    const double release = 0.09;
    double phase = 0.0;
    tr.render(t0, dur + release, [&](double t) {
        double env;
        if (t < attack)
            env = t / attack;
        else if (t < dur)
            env = 0.82 + 0.18 * std::exp(-(t - attack) / 0.12);
        else
            env = (0.82 + 0.18 * std::exp(-(dur - attack) / 0.12)) * (1.0 - (t - dur) / release);
        const double vib = t > 0.18 ? 0.004 * std::sin(kTwoPi * 5.3 * t) * std::min(1.0, (t - 0.18) / 0.2) : 0.0;
        phase += kTwoPi * f * (1.0 + vib) / tr.rate;
        // sin(n*phase) by the Chebyshev recurrence, and env^(0.6 + 0.35n)
        // as a running product: this runs for every sample of every horn note.
        const double s1 = std::sin(phase);
        const double c2 = 2.0 * std::cos(phase);
        const double brighten = std::pow(env, 0.35);
        double weight = std::pow(env, 0.6) * brighten;
        double sPrev = 0.0, sCur = s1;
        double out = 0.0;
        for (int n = 1; n <= 12; ++n) {
            if (f * n >= tr.highestPartial())
                break;
            out += weight / n * sCur;
            const double sNext = c2 * sCur - sPrev;
            sPrev = sCur;
            sCur = sNext;
            weight *= brighten;
        }
        return amp * env * out;
    });
}

// ---------------------------------------------------------------------------
// Notation: "C6:.5 E6:.5 r:1 G6:2" — a note or rest, a colon, its length in
// beats. Bar lines '|' are for the reader.

struct Note {
    double beat;
    double len;
    int midi; // -1 for a rest
};

int parsePitch(std::string_view name)
{
    static constexpr int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (name.empty() || name[0] == 'r')
        return -1;
    int pc = letters[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++pc;
        ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --pc;
        ++i;
    }
    const int octave = std::stoi(std::string(name.substr(i)));
    return 12 * (octave + 1) + pc;
}

std::vector<Note> parseNotes(std::string_view text)
{
    std::vector<Note> notes;
    double beat = 0.0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '|'))
            ++pos;
        if (pos >= text.size())
            break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view tok = text.substr(pos, end - pos);
        const std::size_t colon = tok.find(':');
        const double len = colon == std::string_view::npos ? 1.0 : std::stod(std::string(tok.substr(colon + 1)));
        notes.push_back({beat, len, parsePitch(tok.substr(0, colon))});
        beat += len;
        pos = end;
    }
    return notes;
}

double lengthInBeats(std::string_view text)
{
    const auto notes = parseNotes(text);
    return notes.empty() ? 0.0 : notes.back().beat + notes.back().len;
}

// Chords: "C:4 F:2 G7:2" — root, optional 'm' and/or '7', length in beats.
struct Chord {
    double beat;
    double len;
    int root; // midi, octave 3
    std::vector<int> tones;
};

std::vector<Chord> parseChords(std::string_view text)
{
    std::vector<Chord> chords;
    double beat = 0.0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '|'))
            ++pos;
        if (pos >= text.size())
            break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view tok = text.substr(pos, end - pos);
        const std::size_t colon = tok.find(':');
        std::string_view name = tok.substr(0, colon);
        const double len = std::stod(std::string(tok.substr(colon + 1)));
        std::size_t rootLen = (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) ? 2 : 1;
        const int root = parsePitch(std::string(name.substr(0, rootLen)) + "3");
        const std::string_view quality = name.substr(rootLen);
        const bool minor = quality.find('m') != std::string_view::npos;
        const bool seventh = quality.find('7') != std::string_view::npos;
        std::vector<int> tones = {0, minor ? 3 : 4, 7};
        if (seventh)
            tones.push_back(10);
        chords.push_back({beat, len, root, tones});
        beat += len;
        pos = end;
    }
    return chords;
}

// A piece laid on a track: a start time and a tempo.
struct Song {
    Track& tr;
    Rng& rng;
    double t0;
    double beat; // seconds per beat

    double at(double beats) const { return t0 + beats * beat; }

    void bells(std::string_view text, double amp, int transpose = 0, double tau = 0.9)
    {
        for (const Note& n : parseNotes(text))
            if (n.midi >= 0)
                bell(tr, at(n.beat), midiToHz(n.midi + transpose), amp, tau);
    }
    void plucks(std::string_view text, double amp, int transpose = 0)
    {
        for (const Note& n : parseNotes(text))
            if (n.midi >= 0)
                lyre(tr, at(n.beat), midiToHz(n.midi + transpose), amp, 0.5);
    }
    void horns(std::string_view text, double amp, int transpose = 0)
    {
        for (const Note& n : parseNotes(text))
            if (n.midi >= 0)
                brass(tr, at(n.beat), midiToHz(n.midi + transpose), std::max(0.06, n.len * beat * 0.9), amp);
    }
    // Broken chords on the lyre in eighth notes: up through the chord and
    // back, an octave above the root.
    void arpeggio(std::string_view chords, double amp, int transpose = 0, double step = 0.5)
    {
        for (const Chord& c : parseChords(chords)) {
            std::vector<int> seq;
            for (int t : c.tones)
                seq.push_back(c.root + 12 + t);
            seq.push_back(c.root + 24);
            for (std::size_t k = c.tones.size() - 1; k >= 1; --k)
                seq.push_back(c.root + 12 + c.tones[k]);
            int i = 0;
            for (double b = 0.0; b < c.len - 1e-9; b += step, ++i)
                lyre(tr, at(c.beat + b), midiToHz(seq[static_cast<std::size_t>(i) % seq.size()] + transpose),
                     amp * (i % 2 == 0 ? 1.0 : 0.75), 0.45);
        }
    }
    void bass(std::string_view chords, double amp, int transpose = 0)
    {
        for (const Chord& c : parseChords(chords))
            for (double b = 0.0; b < c.len - 1e-9; b += 2.0) {
                const int note = (b == 0.0 ? c.root : c.root + 7) - 12 + transpose;
                lyre(tr, at(c.beat + b), midiToHz(note), amp, 0.7, std::min(2.0, c.len - b) * beat * 0.95);
            }
    }
    // Sustained chord on the horns, a bed under the bells.
    void hornChords(std::string_view chords, double amp, int transpose = 0)
    {
        for (const Chord& c : parseChords(chords))
            for (int t : c.tones)
                brass(tr, at(c.beat), midiToHz(c.root + 12 + t + transpose), c.len * beat * 0.92, amp);
    }
    void drums(double fromBeat, double toBeat, double every, double amp, double hz = 98.0)
    {
        int i = 0;
        for (double b = fromBeat; b < toBeat - 1e-9; b += every, ++i)
            timpani(tr, rng, at(b), i % 2 == 0 ? hz : hz * 1.5, amp * (i % 2 == 0 ? 1.0 : 0.7));
    }
};

// Coins pouring onto a tray between two times; `rate` coins per second at
// the peak, thinning at both ends.
void coinShower(Track& tr, Rng& rng, double from, double to, double perSecond, double amp)
{
    static constexpr double pitches[] = {2093.0, 2349.3, 2637.0, 2793.8, 3136.0, 3520.0};
    double t = from;
    while (t < to) {
        const double x = (t - from) / (to - from);
        const double density = perSecond * (0.35 + 0.65 * std::sin(x * kTwoPi * 0.5));
        const double f = pitches[rng.next() % std::size(pitches)] * rng.range(0.97, 1.03);
        coin(tr, rng, t, f, amp * rng.range(0.45, 1.0) * (1.0 - 0.4 * x));
        t += rng.range(0.3, 1.7) / density;
    }
}

void rollTimpani(Track& tr, Rng& rng, double from, double to, double hz, double amp)
{
    for (double t = from; t < to; t += 0.055) {
        const double x = (t - from) / (to - from);
        timpani(tr, rng, t, hz, amp * (0.4 + 0.6 * x * x) * rng.range(0.8, 1.0));
    }
}

// ---------------------------------------------------------------------------
// Mixing and mastering

// Schroeder/Freeverb-style room: parallel damped combs into series all-passes.
void reverb(Track& tr, double mix, double room = 0.78, double damp = 0.35)
{
    static constexpr int combLens[] = {1116, 1188, 1277, 1356, 1422, 1491};
    static constexpr int allpassLens[] = {556, 441};
    const double scale = tr.rate / 44100.0;
    std::vector<double> wet(tr.s.size(), 0.0);
    for (int len : combLens) {
        std::vector<double> buf(static_cast<std::size_t>(std::max(1.0, len * scale)), 0.0);
        std::size_t p = 0;
        double store = 0.0;
        for (std::size_t i = 0; i < tr.s.size(); ++i) {
            const double out = buf[p];
            store = out * (1.0 - damp) + store * damp;
            buf[p] = tr.s[i] + store * room;
            wet[i] += out;
            p = (p + 1) % buf.size();
        }
    }
    for (int len : allpassLens) {
        std::vector<double> buf(static_cast<std::size_t>(std::max(1.0, len * scale)), 0.0);
        std::size_t p = 0;
        for (double& x : wet) {
            const double b = buf[p];
            buf[p] = x + b * 0.5;
            x = b - x;
            p = (p + 1) % buf.size();
        }
    }
    const double g = mix / static_cast<double>(std::size(combLens));
    for (std::size_t i = 0; i < tr.s.size(); ++i)
        tr.s[i] += g * wet[i];
}

void highPass(Track& tr, double hz)
{
    const double a = std::exp(-kTwoPi * hz / tr.rate);
    double prevIn = 0.0, prevOut = 0.0;
    for (double& x : tr.s) {
        const double y = a * (prevOut + x - prevIn);
        prevIn = x;
        prevOut = y;
        x = y;
    }
}

// Bring the peak to `peak` of full scale through a tanh soft clipper, so the
// loudest transients are rounded rather than the whole sound turned down,
// then fade both ends so nothing clicks.
void master(std::vector<Track*> channels, double peak, double drive = 1.6, double fadeIn = 0.003, double fadeOut = 0.02)
{
    double maxAbs = 1e-12;
    for (Track* tr : channels) {
        highPass(*tr, 18.0);
        for (double x : tr->s)
            maxAbs = std::max(maxAbs, std::abs(x));
    }
    const double norm = std::tanh(drive);
    for (Track* tr : channels) {
        const std::size_t n = tr->s.size();
        const std::size_t in = std::min(n, static_cast<std::size_t>(fadeIn * tr->rate));
        const std::size_t out = std::min(n, static_cast<std::size_t>(fadeOut * tr->rate));
        for (std::size_t i = 0; i < n; ++i) {
            double x = std::tanh(drive * tr->s[i] / maxAbs) / norm * peak;
            if (i < in)
                x *= 0.5 - 0.5 * std::cos(kTwoPi * 0.5 * static_cast<double>(i) / static_cast<double>(in));
            if (i >= n - out)
                x *= 0.5 - 0.5 * std::cos(kTwoPi * 0.5 * static_cast<double>(n - 1 - i) / static_cast<double>(out));
            tr->s[i] = x;
        }
    }
}

// ---------------------------------------------------------------------------
// RIFF WAVE writing

struct Chunk {
    std::string id;
    std::vector<std::uint8_t> body;
};

void put16(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
void putText(std::vector<std::uint8_t>& v, std::string_view s) { v.insert(v.end(), s.begin(), s.end()); }

void putChunk(std::vector<std::uint8_t>& v, const Chunk& c)
{
    putText(v, c.id);
    put32(v, static_cast<std::uint32_t>(c.body.size()));
    v.insert(v.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2 != 0)
        v.push_back(0); // pad to even; not counted in the chunk size
}

struct WaveLayout {
    int bits;
    bool fmtWithCbSize = false;
    std::vector<Chunk> before; // chunks placed ahead of "fmt "
};

bool writeWave(const std::filesystem::path& path, const std::vector<Track*>& channels, const WaveLayout& layout)
{
    const auto rate = static_cast<std::uint32_t>(channels.front()->rate);
    const auto nch = static_cast<std::uint32_t>(channels.size());
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(layout.bits) / 8;

    Chunk fmt{"fmt ", {}};
    put16(fmt.body, 1); // PCM
    put16(fmt.body, nch);
    put32(fmt.body, rate);
    put32(fmt.body, rate * nch * bytesPerSample);
    put16(fmt.body, nch * bytesPerSample);
    put16(fmt.body, static_cast<std::uint32_t>(layout.bits));
    if (layout.fmtWithCbSize)
        put16(fmt.body, 0);

    Chunk data{"data", {}};
    const std::size_t frames = channels.front()->s.size();
    for (std::size_t i = 0; i < frames; ++i)
        for (Track* tr : channels) {
            const double x = std::clamp(tr->s[i], -1.0, 1.0);
            if (layout.bits == 8) {
                // Unsigned, 128 is silence; 0 is never used so the swing is symmetric.
                data.body.push_back(static_cast<std::uint8_t>(128 + std::lround(x * 127.0)));
            } else {
                const auto v = static_cast<std::int16_t>(std::lround(x * 32767.0));
                put16(data.body, static_cast<std::uint16_t>(v));
            }
        }

    std::vector<std::uint8_t> body;
    putText(body, "WAVE");
    for (const Chunk& c : layout.before)
        putChunk(body, c);
    putChunk(body, fmt);
    putChunk(body, data);

    std::vector<std::uint8_t> file;
    putText(file, "RIFF");
    put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------
// The sounds

constexpr double kLoRate = 11025.0;

// Lays out a tune so that its last note lands `tail` seconds before the end,
// leaving the bells room to ring out.
double beatFor(double duration, double tail, double beats, double lead = 0.0)
{
    return (duration - tail - lead) / beats;
}

struct Sound {
    std::string name;
    std::vector<Track> channels;
    WaveLayout layout;
};

Sound mono8(std::string name, double seconds)
{
    Sound s{std::move(name), {}, {8, false, {}}};
    s.channels.emplace_back(kLoRate, seconds);
    return s;
}

void finish(Sound& s, double peak, double reverbMix, double drive = 1.6)
{
    std::vector<Track*> ch;
    for (Track& t : s.channels) {
        if (reverbMix > 0.0)
            reverb(t, reverbMix);
        ch.push_back(&t);
    }
    master(ch, peak, drive);
}

// Start-up, and the smallest wins: a quick rising triad.
Sound startJingle()
{
    Sound s = mono8("RESOURCE_ID_101", 0.49);
    Track& t = s.channels[0];
    Rng rng(101);
    const double notes[] = {79, 84, 88, 91}; // G5 C6 E6 G6
    for (int i = 0; i < 4; ++i)
        bell(t, 0.005 + 0.06 * i, midiToHz(notes[i]), i == 3 ? 1.0 : 0.75, 0.13);
    coin(t, rng, 0.185, 3136.0, 0.35);
    finish(s, 0.85, 0.25);
    return s;
}

// A bright four-note arpeggio with a sparkle on top.
Sound smallWin()
{
    Sound s = mono8("RESOURCE_ID_102", 0.80);
    Track& t = s.channels[0];
    Rng rng(102);
    const double notes[] = {72, 76, 79, 84}; // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        bell(t, 0.005 + 0.085 * i, midiToHz(notes[i] + 12), 0.8, 0.22);
        lyre(t, 0.005 + 0.085 * i, midiToHz(notes[i]), 0.5, 0.3);
    }
    coin(t, rng, 0.26, 2637.0, 0.4);
    coin(t, rng, 0.31, 3136.0, 0.35);
    coin(t, rng, 0.37, 3520.0, 0.3);
    finish(s, 0.85, 0.3);
    return s;
}

// "Ka-ching": two coins, then a ringing chord. Also marks a won gamble and
// collected winnings, so it has to be quick off the mark.
Sound kaching()
{
    Sound s = mono8("RESOURCE_ID_103", 0.76);
    Track& t = s.channels[0];
    Rng rng(103);
    coin(t, rng, 0.005, 2349.3, 0.7);
    coin(t, rng, 0.065, 2793.8, 0.6);
    for (double n : {84.0, 88.0, 91.0, 96.0}) // C6 E6 G6 C7
        bell(t, 0.12, midiToHz(n), 0.55, 0.24);
    lyre(t, 0.12, midiToHz(60), 0.6, 0.3);
    finish(s, 0.85, 0.3);
    return s;
}

// A glissando up the lyre into a bell chord.
Sound glissando()
{
    Sound s = mono8("RESOURCE_ID_104", 1.22);
    Track& t = s.channels[0];
    Rng rng(104);
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i < 15; ++i) {
        const int note = 60 + 12 * (i / 7) + scale[i % 7];
        lyre(t, 0.005 + 0.034 * i, midiToHz(note), 0.45 + 0.02 * i, 0.35);
    }
    for (double n : {84.0, 88.0, 91.0})
        bell(t, 0.52, midiToHz(n), 0.6, 0.32);
    lyre(t, 0.52, midiToHz(48), 0.7, 0.4);
    coin(t, rng, 0.55, 3136.0, 0.35);
    coin(t, rng, 0.62, 3520.0, 0.3);
    finish(s, 0.85, 0.3);
    return s;
}

// From here on every win is a little tune; the bigger the win, the more of
// the band joins in.

Sound win105()
{
    Sound s = mono8("RESOURCE_ID_105", 4.91);
    Track& t = s.channels[0];
    Rng rng(105);
    const std::string_view tune = "E6:.5 G6:.5 C7:1 G6:.5 E6:.5 | F6:.5 A6:.5 C7:1 A6:.5 F6:.5 | "
                                  "G6:.5 B6:.5 D7:.5 B6:.5 G6:.5 B6:.5 | C7:2";
    Song song{t, rng, 0.01, beatFor(4.91, 0.95, lengthInBeats(tune), 0.01)};
    song.bells(tune, 0.7, 0, 0.5);
    song.plucks("C5:3 F5:3 G5:3 C5:2", 0.45);
    coinShower(t, rng, 0.02, 3.6, 9.0, 0.3);
    finish(s, 0.88, 0.3);
    return s;
}

Sound win106()
{
    Sound s = mono8("RESOURCE_ID_106", 5.68);
    Track& t = s.channels[0];
    Rng rng(106);
    const std::string_view tune = "C6:.5 D6:.5 E6:.5 G6:.5 E6:.5 G6:.5 C7:1 | A6:.5 G6:.5 F6:.5 A6:.5 G6:1 E6:1 | "
                                  "F6:.5 E6:.5 D6:.5 F6:.5 E6:.5 D6:.5 C6:.5 D6:.5 | E6:.5 G6:.5 C7:1";
    const std::string_view chords = "C:4 F:2 C:2 G7:4 C:2";
    Song song{t, rng, 0.01, beatFor(5.68, 1.1, lengthInBeats(tune), 0.01)};
    song.bells(tune, 0.7, 0, 0.5);
    song.arpeggio(chords, 0.3);
    coinShower(t, rng, 0.02, 4.2, 8.0, 0.28);
    finish(s, 0.88, 0.3);
    return s;
}

Sound win107()
{
    Sound s = mono8("RESOURCE_ID_107", 6.24);
    Track& t = s.channels[0];
    Rng rng(107);
    const std::string_view tune = "G5:.5 C6:.5 E6:.5 G6:.5 C7:1 G6:1 | A6:.5 G6:.5 F6:.5 E6:.5 F6:1 A6:1 | "
                                  "G6:.5 F6:.5 E6:.5 D6:.5 E6:.5 F6:.5 G6:.5 B6:.5 | C7:2";
    const std::string_view chords = "C:4 F:4 G7:4 C:2";
    Song song{t, rng, 0.01, beatFor(6.24, 1.2, lengthInBeats(tune), 0.01)};
    song.bells(tune, 0.7, 0, 0.55);
    song.arpeggio(chords, 0.28);
    song.bass(chords, 0.5);
    coinShower(t, rng, 0.02, 4.8, 10.0, 0.28);
    finish(s, 0.88, 0.3);
    return s;
}

// 51-100: shorter than the tunes around it, so it is all fanfare instead.
Sound win108()
{
    Sound s = mono8("RESOURCE_ID_108", 4.00);
    Track& t = s.channels[0];
    Rng rng(108);
    const std::string_view call = "G4:.33 G4:.33 G4:.34 C5:1 G4:.5 C5:.5 E5:.5 G5:2.5";
    Song song{t, rng, 0.01, beatFor(4.0, 0.6, lengthInBeats(call), 0.01)};
    song.horns(call, 0.5);
    song.horns("E4:.33 E4:.33 E4:.34 E4:1 E4:.5 G4:.5 C5:.5 C5:2.5", 0.3);
    song.bells("r:1 C6:1 r:1.5 G6:.5 C7:2.5", 0.55, 0, 0.6);
    song.drums(1.0, 3.0, 0.5, 0.55, 65.4);
    rollTimpani(t, rng, song.at(3.5), song.at(5.5), 65.4, 0.5);
    coinShower(t, rng, song.at(3.5), 3.6, 14.0, 0.3);
    finish(s, 0.9, 0.35);
    return s;
}

Sound win109()
{
    Sound s = mono8("RESOURCE_ID_109", 9.14);
    Track& t = s.channels[0];
    Rng rng(109);
    const std::string_view tune = "r:2 | E6:.5 F6:.5 G6:1 C7:1 G6:1 | A6:.5 G6:.5 F6:.5 E6:.5 D6:2 | "
                                  "D6:.5 E6:.5 F6:1 B6:1 F6:1 | G6:.5 F6:.5 E6:.5 D6:.5 C6:2 | "
                                  "E6:.5 G6:.5 C7:1 E7:1 D7:.5 C7:.5 | B6:.5 A6:.5 G6:.5 F6:.5 E6:1 D6:1 | C7:2";
    const std::string_view chords = "C:4 F:2 G:2 G7:4 C:4 C:4 G7:4 C:2";
    Song song{t, rng, 0.01, beatFor(9.14, 1.3, lengthInBeats(tune), 0.01)};
    song.horns("G4:.5 C5:.5 E5:1", 0.4);
    song.bells(tune, 0.7, 0, 0.6);
    Song body{t, rng, song.at(2), song.beat};
    body.arpeggio(chords, 0.26);
    body.bass(chords, 0.45);
    coinShower(t, rng, body.at(0), 7.6, 9.0, 0.25);
    finish(s, 0.9, 0.3);
    return s;
}

Sound win110()
{
    Sound s = mono8("RESOURCE_ID_110", 10.37);
    Track& t = s.channels[0];
    Rng rng(110);
    const std::string_view tune = "C6:.75 G5:.25 C6:.5 E6:.5 G6:1 E6:1 | F6:.5 A6:.5 C7:1 A6:1 F6:1 | "
                                  "G6:.5 E6:.5 C6:.5 E6:.5 G6:1 C7:1 | B6:.5 A6:.5 G6:.5 F6:.5 E6:1 D6:1 | "
                                  "C6:.75 G5:.25 C6:.5 E6:.5 G6:1 C7:1 | D7:.5 C7:.5 B6:.5 A6:.5 G6:1 F6:1 | "
                                  "E6:.5 G6:.5 C7:.5 G6:.5 D6:.5 G6:.5 B6:.5 D7:.5 | C7:2";
    const std::string_view chords = "C:4 F:4 C:4 G7:4 C:4 G:4 C:2 G7:2 C:2";
    Song song{t, rng, 0.01, beatFor(10.37, 1.4, lengthInBeats(tune), 0.01)};
    song.bells(tune, 0.7, 0, 0.6);
    song.arpeggio(chords, 0.25);
    song.bass(chords, 0.45);
    song.hornChords("C:4 F:4 C:4 G:4", 0.1);
    song.drums(16, 30, 1.0, 0.4, 65.4);
    coinShower(t, rng, 0.02, 8.8, 10.0, 0.25);
    finish(s, 0.9, 0.3);
    return s;
}

// 151-300: a brass call over rolling drums, coins pouring throughout.
Sound win111()
{
    Sound s = mono8("RESOURCE_ID_111", 5.72);
    Track& t = s.channels[0];
    Rng rng(111);
    const std::string_view call = "C5:.5 E5:.5 G5:1 E5:.5 G5:.5 C6:1.5 | A5:.5 F5:.5 A5:.5 C6:.5 "
                                  "B5:.5 G5:.5 D6:.5 B5:.5 | C6:2";
    Song song{t, rng, 0.01, beatFor(5.72, 0.9, lengthInBeats(call), 0.01)};
    song.horns(call, 0.45);
    song.horns("G4:.5 C5:.5 E5:1 C5:.5 E5:.5 G5:1.5 | F5:1 F5:1 G5:1 G5:1 | E5:2", 0.28);
    song.bells("r:4.5 C7:1.5 r:4 E7:2", 0.45, 0, 0.7);
    song.drums(0, 8.5, 1.0, 0.5, 65.4);
    rollTimpani(t, rng, song.at(8.5), song.at(10.5), 65.4, 0.45);
    coinShower(t, rng, 0.02, 5.0, 16.0, 0.28);
    finish(s, 0.9, 0.3);
    return s;
}

// A tune that rises a key for its second half.
Sound win112()
{
    Sound s = mono8("RESOURCE_ID_112", 13.18);
    Track& t = s.channels[0];
    Rng rng(112);
    const std::string_view tune = "G6:.5 E6:.5 C6:.5 E6:.5 G6:1 C7:1 | A6:.5 C7:.5 A6:.5 F6:.5 G6:2 | "
                                  "F6:.5 A6:.5 G6:.5 F6:.5 E6:.5 G6:.5 F6:.5 E6:.5 | D6:.5 E6:.5 F6:.5 G6:.5 C7:2";
    const std::string_view chords = "C:4 F:2 C:2 F:2 C:2 G7:4";
    const double lead = 0.9;
    Song song{t, rng, lead, beatFor(13.18, 1.4, 2 * lengthInBeats(tune) + 2, lead)};
    Song intro{t, rng, 0.01, 0.15};
    intro.horns("G4:1 G4:1 C5:4", 0.4);
    intro.horns("E4:1 E4:1 G4:4", 0.25);
    song.bells(tune, 0.65, 0, 0.55);
    song.arpeggio(chords, 0.25);
    song.bass(chords, 0.45);
    const double half = lengthInBeats(tune);
    Song up{t, rng, song.at(half), song.beat};
    up.bells(tune, 0.65, 2, 0.55);
    up.arpeggio(chords, 0.25, 2);
    up.bass(chords, 0.45, 2);
    up.hornChords(chords, 0.09, 2);
    up.drums(0, half, 1.0, 0.4, 73.4);
    Song end{t, rng, up.at(half), song.beat};
    end.bells("D7:2", 0.7, 0, 0.9);
    end.bells("A6:2", 0.5, 0, 0.9);
    end.bells("F#6:2", 0.5, 0, 0.9);
    end.bass("D:2", 0.5);
    timpani(t, rng, end.at(0), 73.4, 0.6);
    coinShower(t, rng, up.at(0), end.at(2), 10.0, 0.25);
    finish(s, 0.9, 0.3);
    return s;
}

// 451-600: a festive fanfare in D with the bells pealing over it.
Sound win113()
{
    Sound s = mono8("RESOURCE_ID_113", 6.39);
    Track& t = s.channels[0];
    Rng rng(113);
    const std::string_view call = "A4:.33 A4:.33 A4:.34 D5:1 A4:.5 D5:.5 F#5:1 | E5:.5 F#5:.5 G5:.5 A5:.5 "
                                  "B5:.5 A5:.5 G5:.5 E5:.5 | D5:.5 F#5:.5 A5:.5 D6:2.5";
    Song song{t, rng, 0.01, beatFor(6.39, 0.8, lengthInBeats(call), 0.01)};
    song.horns(call, 0.45);
    song.hornChords("D:4 A7:4 D:4", 0.1, 0);
    song.bells("r:4 D7:.5 C#7:.5 B6:.5 A6:.5 G6:.5 F#6:.5 E6:.5 D6:.5 | r:1.5 A6:1 D7:2.5", 0.5, 0, 0.5);
    song.drums(0, 10, 1.0, 0.45, 73.4);
    rollTimpani(t, rng, song.at(10.5), song.at(12.5), 73.4, 0.4);
    coinShower(t, rng, 0.02, 5.6, 14.0, 0.26);
    finish(s, 0.9, 0.3);
    return s;
}

// Jackpot: half a minute. A drum roll and a horn call, the bell tune with
// the lyre, the tune again a tone higher on the horns, then the bells peal
// over a shower of coins and the last chord rings away.
Sound jackpot()
{
    Sound s = mono8("RESOURCE_ID_114", 30.04);
    Track& t = s.channels[0];
    Rng rng(114);
    // The peal's rounds quicken from 0.15 s a stroke; the tempo is whatever
    // lands the last chord with 3.5 s left for it to ring.
    constexpr int kRounds = 3;
    double pealLength = 0.0;
    for (int round = 0; round < kRounds; ++round)
        pealLength += 6 * (0.15 - 0.02 * round);
    const double rollLength = 1.6;
    const double beat = (30.04 - 3.5 - rollLength - pealLength) / (7 + 3 * 16);

    // Call to attention.
    rollTimpani(t, rng, 0.01, rollLength, 65.4, 0.55);
    Song intro{t, rng, rollLength, beat};
    intro.horns("G4:.33 G4:.33 G4:.34 C5:1 E5:1 G5:1 C6:3", 0.45);
    intro.horns("E4:.33 E4:.33 E4:.34 G4:1 C5:1 E5:1 E5:3", 0.28);
    intro.horns("C4:1 C4:1 C4:1 C4:1 C4:3", 0.22);
    intro.drums(0, 4, 1.0, 0.5, 65.4);
    timpani(t, rng, intro.at(4), 65.4, 0.7);

    // The tune on the bells. 16 beats.
    const std::string_view tune = "E6:.5 G6:.5 C7:1 B6:.5 A6:.5 G6:1 | A6:.5 F6:.5 A6:.5 C7:.5 B6:1 G6:1 | "
                                  "F6:.5 A6:.5 G6:.5 F6:.5 E6:.5 G6:.5 F6:.5 E6:.5 | D6:.5 E6:.5 F6:.5 B6:.5 C7:2";
    const std::string_view chords = "C:2 G:2 F:2 G:2 F:2 C:2 G7:2 C:2";
    Song a{t, rng, intro.at(7), beat};
    a.bells(tune, 0.6, 0, 0.6);
    a.arpeggio(chords, 0.25);
    a.bass(chords, 0.45);
    coinShower(t, rng, a.at(0), a.at(16), 5.0, 0.2);

    // Again, an octave lower on the horns, with the bells answering above.
    Song b{t, rng, a.at(16), beat};
    b.horns(tune, 0.35, -12);
    b.bells("r:3 G6:1 r:3 C7:1 r:3 E7:1 r:2 G7:2", 0.45);
    b.arpeggio(chords, 0.22);
    b.bass(chords, 0.45);
    b.drums(0, 16, 1.0, 0.35, 65.4);

    // Up a tone, everybody.
    Song c{t, rng, b.at(16), beat};
    c.bells(tune, 0.6, 2, 0.6);
    c.horns(tune, 0.3, -10);
    c.hornChords(chords, 0.07, 2);
    c.arpeggio(chords, 0.22, 2);
    c.bass(chords, 0.45, 2);
    c.drums(0, 16, 0.5, 0.3, 73.4);
    coinShower(t, rng, c.at(8), c.at(16), 9.0, 0.22);

    // Peal: descending rounds on six bells in D, faster each time.
    Song d{t, rng, c.at(16), beat};
    const int peal[] = {98, 97, 95, 93, 90, 86}; // D7 C#7 B6 A6 F#6 D6
    double tp = d.at(0);
    for (int round = 0; round < kRounds; ++round) {
        const double step = 0.15 - 0.02 * round;
        for (int k = 0; k < 6; ++k) {
            bell(t, tp, midiToHz(peal[(k + round) % 6]), 0.45 + 0.04 * round, 0.7);
            tp += step;
        }
    }
    rollTimpani(t, rng, d.at(0), tp, 73.4, 0.35);
    coinShower(t, rng, d.at(0), tp + 1.5, 16.0, 0.25);

    // Final chord, let ring.
    for (double n : {74.0, 78.0, 81.0, 86.0, 90.0})
        bell(t, tp, midiToHz(n + 12), 0.4, 1.3);
    Song fin{t, rng, tp, beat};
    fin.horns("D4:4", 0.3);
    fin.horns("F#4:4", 0.25);
    fin.horns("A4:4", 0.25);
    fin.horns("D5:4", 0.3);
    lyre(t, tp, midiToHz(38), 0.6, 1.2);
    timpani(t, rng, tp, 73.4, 0.8);
    finish(s, 0.9, 0.35, 2.4); // pushed harder: the biggest win should also be the loudest
    return s;
}

// Not enough credit, lost gamble: a short falling two-tone buzz. Odd
// harmonics only and not many of them, so it says "no" without grating.
Sound refusal()
{
    Sound s = mono8("RESOURCE_ID_115", 0.51);
    Track& t = s.channels[0];
    auto buzz = [&](double t0, double f, double dur) {
        t.render(t0, dur, [&](double x) {
            const double env = std::min(1.0, x / 0.006) * std::min(1.0, (dur - x) / 0.03);
            double out = 0.0;
            for (int n = 1; n <= 9; n += 2)
                out +=
                    (std::sin(kTwoPi * f * n * x) + 0.6 * std::sin(kTwoPi * f * 1.012 * n * x)) / (n * n * 0.5 + 0.5);
            return 0.5 * env * out;
        });
    };
    buzz(0.005, 233.1, 0.19);  // Bb3
    buzz(0.235, 174.6, 0.245); // F3
    finish(s, 0.6, 0.15, 1.2);
    return s;
}

// A reel coming to rest: the drum's weight landing on the stop (a low thump
// with a quickly falling pitch), the pawl clicking into its notch, and a
// small rattle of the housing. Left and right differ slightly so it sits in
// the cabinet rather than dead centre.
Sound reelStop()
{
    Sound s{"RESOURCE_ID_116", {}, {16, true, {}}};
    s.channels.emplace_back(44100.0, 0.28);
    s.channels.emplace_back(44100.0, 0.28);
    Rng rng(116);
    for (int side = 0; side < 2; ++side) {
        Track& t = s.channels[static_cast<std::size_t>(side)];
        const double offset = side == 0 ? 0.0 : 0.0004;
        double phase = 0.0;
        t.render(0.002 + offset, 0.27, [&](double x) {
            const double f = 48.0 + 60.0 * std::exp(-x / 0.018);
            phase += kTwoPi * f / t.rate;
            return 0.9 * std::min(1.0, x / 0.002) * std::exp(-x / 0.05) * std::sin(phase);
        });
        const Partial body[] = {{1.0, 1.0, 0.03}, {2.3, 0.5, 0.015}, {3.9, 0.3, 0.008}};
        struck(t, 0.002 + offset, 180.0, 0.35, body, 0.001);
        const Partial pawl[] = {{1.0, 1.0, 0.008}, {1.73, 0.6, 0.006}, {2.91, 0.4, 0.004}};
        struck(t, 0.003 + offset, 1850.0 + 60.0 * side, 0.22, pawl, 0.0003);
        struck(t, 0.031 + offset * 3, 2300.0 - 80.0 * side, 0.09, pawl, 0.0003);
        double lp = 0.0, prev = 0.0;
        t.render(0.002 + offset, 0.12, [&](double x) {
            const double n = rng.bipolar();
            lp += 0.3 * (n - lp);
            const double hp = lp - prev;
            prev = lp;
            return 0.5 * hp * std::exp(-x / 0.006) + 0.15 * lp * std::exp(-x / 0.012);
        });
    }
    std::vector<Track*> ch{&s.channels[0], &s.channels[1]};
    master(ch, 0.7, 1.4, 0.001, 0.03);
    return s;
}

// Button: a crisp, short tick with a softer release click. The file carries
// display and info chunks ahead of the format, as some authoring tools write.
Sound buttonClick()
{
    WaveLayout layout{16, false, {}};
    auto disp = [](std::string_view text) {
        Chunk c{"DISP", {}};
        put32(c.body, 1); // CF_TEXT
        putText(c.body, text);
        c.body.push_back(0);
        return c;
    };
    layout.before.push_back(disp("Button click"));
    layout.before.push_back(disp("Morvessa"));
    Chunk list{"LIST", {}};
    putText(list.body, "INFO");
    auto info = [&](std::string_view id, std::string_view text) {
        putText(list.body, id);
        put32(list.body, static_cast<std::uint32_t>(text.size() + 1));
        putText(list.body, text);
        list.body.push_back(0);
        if ((text.size() + 1) % 2 != 0)
            list.body.push_back(0);
    };
    info("INAM", "Click");
    info("ICOP", "Morvessa");
    layout.before.push_back(list);

    Sound s{"RESOURCE_ID_117", {}, layout};
    s.channels.emplace_back(22050.0, 0.06);
    Track& t = s.channels[0];
    Rng rng(117);
    const Partial tick[] = {{1.0, 1.0, 0.004}, {1.52, 0.6, 0.003}, {2.37, 0.35, 0.002}};
    struck(t, 0.001, 3100.0, 0.6, tick, 0.0002);
    const Partial body[] = {{1.0, 1.0, 0.008}, {2.1, 0.3, 0.004}};
    struck(t, 0.001, 1150.0, 0.35, body, 0.0003);
    struck(t, 0.026, 2600.0, 0.22, tick, 0.0002);
    double prev = 0.0;
    t.render(0.001, 0.008, [&](double x) {
        const double n = rng.bipolar();
        const double hp = n - prev;
        prev = n;
        return 0.35 * hp * std::exp(-x / 0.0008);
    });
    std::vector<Track*> ch{&t};
    master(ch, 0.75, 1.3, 0.0005, 0.008);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);

    using Maker = Sound (*)();
    const Maker makers[] = {startJingle, smallWin, kaching, glissando, win105,  win106,  win107,   win108,     win109,
                            win110,      win111,   win112,  win113,    jackpot, refusal, reelStop, buttonClick};
    for (Maker make : makers) {
        Sound s = make();
        std::vector<Track*> ch;
        for (Track& t : s.channels)
            ch.push_back(&t);
        const auto path = outDir / (s.name + ".wav");
        if (!writeWave(path, ch, s.layout)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
