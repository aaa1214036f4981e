/*
 * Synthesises a looping 16-bar tune sample by sample, reports its levels and writes it as Ogg.
 * Each instrument function adds one note or hit to a Bus: drums go to one, pitched voices to
 * another. The kicks also leave a gain curve in the drum bus, which `renderMusic` applies to the
 * pitched voices before echo and reverb are computed from their sends. The tail is then folded
 * onto the start and the level set, so the steps cannot be reordered freely.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AssetWriter.h"
#include "Noise.h"
#include "Sounds.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kBpm = 100.0;
// At 100 beats a minute a beat lasts 0.6 s and a bar 2.4 s; the note lengths and the echo time
// follow from these.
constexpr double kBeat = 60.0 / kBpm;
constexpr double kBar = 4.0 * kBeat;
constexpr int kBars = 16;
/// Echoes and reverb ring on this long past the loop's end; it is folded back onto the start.
constexpr double kTail = 3.0;
constexpr double kSr = kSampleRate;

// Note 69 is 440 Hz and twelve steps double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz.
double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/// PolyBLEP correction: band-limits the jump of a saw or square at phase 0, so high notes do
/// not alias into harsh inharmonic whistles.
double polyBlep(double t, double dt) {
    // `t` is the phase in 0..1 and `dt` the phase step per sample, so only the samples right
    // beside the jump are changed. At phase 0 the result is -1, which turns the saw's -1 into 0,
    // the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Saw {
    double phase = 0.0;
    // The phase carries over between calls, so `hz` may change with every sample without a click.
    // One subtraction is enough to wrap it as long as `hz` stays below the sample rate.
    double next(double hz) {
        const double dt = hz / kSr;
        const double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

struct Square {
    double phase = 0.0;
    double next(double hz) {
        const double dt = hz / kSr;
        double v = phase < 0.5 ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        // A square jumps twice per cycle. The fall at phase 0.5 is corrected by moving the phase
        // half a cycle on, with the opposite sign to the rise at 0.
        v -= polyBlep(std::fmod(phase + 0.5, 1.0), dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

/// State-variable filter (trapezoidal), low-, band- and high-pass outputs.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double lp = 0.0, bp = 0.0, hp = 0.0;
    // Call once per sample, in order: `ic1` and `ic2` carry the filter's memory, and the outputs
    // hold until the next call. The coefficients are worked out anew each time, so the cutoff can
    // be swept. `q` must be above zero.
    void run(double x, double cutoff, double q) {
        // tan grows without bound as the cutoff nears half the sample rate, so the cutoff is held
        // at 0.45 of the rate.
        const double g = std::tan(kPi * std::min(cutoff, kSr * 0.45) / kSr);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        lp = v2;
        bp = v1;
        hp = x - k * v1 - v2;
    }
};

/// The mix: a dry stereo bus and two sends (ping-pong echo, reverb), summed at the end.
struct Bus {
    // `duck` is a gain and starts at 1, meaning no dip; the other buffers start silent.
    explicit Bus(size_t n) : l(n), r(n), echo(n), verb(n), duck(n, 1.0f) {}
    std::vector<float> l, r, echo, verb, duck;
    size_t size() const { return l.size(); }
    /// Adds a sample at `i` with pan -1 (left) .. 1 (right), equal power.
    void add(size_t i, double v, double pan, double echoSend, double verbSend) {
        // Samples past the end are dropped, so voices can ring on without checking the length
        // themselves.
        if (i >= size()) return;
        // Maps the pan to an angle from 0 to a quarter turn. The centre is 45 degrees, about 0.707
        // on each side, so the squares of the two gains still add up to 1. The sends are mono and
        // ignore the pan.
        const double a = (pan + 1.0) * 0.25 * kPi;
        l[i] += static_cast<float>(v * std::cos(a));
        r[i] += static_cast<float>(v * std::sin(a));
        echo[i] += static_cast<float>(v * echoSend);
        verb[i] += static_cast<float>(v * verbSend);
    }
};

// Starts are rounded from absolute times, so rounding errors do not add up over the song.
size_t at(double seconds) {
    return static_cast<size_t>(std::llround(seconds * kSr));
}

/// Exponential approach with a short linear attack and a release after the gate closes.
double envelope(double t, double gate, double attack, double decayTau, double sustain,
                double release) {
    double v =
        t < attack ? t / attack : sustain + (1.0 - sustain) * std::exp(-(t - attack) / decayTau);
    // The factor is 1 at the gate itself, so the release begins without a step. It never quite
    // reaches zero, which is why the callers render somewhat past the note's length.
    if (t > gate) v *= std::exp(-(t - gate) / release);
    return v;
}

// --- the song ---------------------------------------------------------------------------

struct Chord {
    int bass;
    int pad[3];
    int arp[5];  ///< ascending chord tones for the arpeggio
};

const Chord kChords[4] = {
    {45, {57, 60, 64}, {69, 72, 76, 81, 84}},  // Am
    {41, {57, 60, 65}, {65, 69, 72, 77, 81}},  // F
    {48, {55, 60, 64}, {67, 72, 76, 79, 84}},  // C
    {43, {55, 59, 62}, {67, 71, 74, 79, 83}},  // G
};

// Bars and beats count from 0, so bar 8 is the ninth; `beats` is the note's length.
struct Note {
    int bar;
    double beat, beats;
    int midi;
};

/// The lead of bars 9 to 16: a rising question answered by a falling phrase.
const std::vector<Note>& leadLine() {
    static const std::vector<Note> notes = {
        {8, 0, 1, 76},      {8, 1, 0.5, 74}, {8, 1.5, 0.5, 72}, {8, 2, 1, 74},
        {8, 3, 1, 76},      {9, 0, 2, 72},   {9, 2, 2, 69},     {10, 0, 1, 67},
        {10, 1, 1, 72},     {10, 2, 1, 76},  {10, 3, 1, 79},    {11, 0, 3, 74},
        {11, 3, 1, 71},     {12, 0, 1, 76},  {12, 1, 1, 81},    {12, 2, 0.5, 79},
        {12, 2.5, 0.5, 76}, {12, 3, 1, 74},  {13, 0, 1.5, 72},  {13, 1.5, 0.5, 74},
        {13, 2, 1, 72},     {13, 3, 1, 69},  {14, 0, 1, 67},    {14, 1, 1, 72},
        {14, 2, 1, 76},     {14, 3, 1, 74},  {15, 0, 2, 71},    {15, 2, 2, 74},
    };
    return notes;
}

double barStart(int bar) {
    return bar * kBar;
}

// Besides its sound, the kick writes the gain curve for the pitched voices: 0.55 at the hit, about
// 0.83 after 0.12 s and almost 1 at its end. Taking the minimum keeps overlapping kicks from
// deepening the dip.
void kick(Bus& bus, double start) {
    const size_t s0 = at(start), n = at(0.45);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        const double hz = 48.0 + 95.0 * std::exp(-t / 0.03);
        // The pitch falls from 143 Hz towards 48 Hz, so the phase is summed step by step;
        // multiplying the current frequency by the time would give a wrong pitch during the fall.
        phase += 2.0 * kPi * hz / kSr;
        const double amp = std::min(t / 0.002, 1.0) * std::exp(-t / 0.16);
        bus.add(s0 + i, 0.85 * amp * std::sin(phase), 0.0, 0.0, 0.0);
        // Sidechain pump: pad, bass and arpeggio dip under each kick, the style's breathing.
        if (s0 + i < bus.size())
            bus.duck[s0 + i] =
                std::min(bus.duck[s0 + i], static_cast<float>(1.0 - 0.45 * std::exp(-t / 0.12)));
    }
}

// A 185 Hz tone that fades quickly supplies the body, and filtered noise that lasts longer
// supplies the rattle. `noise` is shared with the hats, so adding or moving a drum call changes
// the noise of those after it.
void snare(Bus& bus, double start, double level, Noise& noise) {
    const size_t s0 = at(start), n = at(0.5);
    Svf band, air;
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        phase += 2.0 * kPi * 185.0 / kSr;
        const double body = std::sin(phase) * std::exp(-t / 0.05);
        const double x = noise.next();
        band.run(x, 1900.0, 0.9);
        air.run(x, 6000.0, 0.7);
        const double hiss = (band.bp * 0.9 + air.hp * 0.25) * std::exp(-t / 0.13);
        const double v = level * std::min(t / 0.001, 1.0) * (0.55 * body + 0.9 * hiss);
        bus.add(s0 + i, v, 0.05, 0.0, 0.45);
    }
}

void hat(Bus& bus, double start, double level, double tau, Noise& noise) {
    // After six time constants the level is down to about 0.25 percent, so the cut-off end is not
    // heard.
    const size_t s0 = at(start), n = at(tau * 6.0);
    Svf hp;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        hp.run(noise.next(), 8000.0, 0.8);
        bus.add(s0 + i, level * hp.hp * std::exp(-t / tau), 0.3, 0.0, 0.1);
    }
}

void bassNote(Bus& bus, double start, double length, int midi) {
    const size_t s0 = at(start), n = at(length + 0.05);
    Saw saw;
    Square sub;
    Svf lp;
    const double hz = midiHz(midi);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        // The gate closes at 85 percent of the note, which separates the repeated eighths.
        const double env = envelope(t, length * 0.85, 0.004, 0.12, 0.55, 0.02);
        // The square sounds an octave below the saw. Squaring the envelope makes the filter close
        // faster than the volume falls, from 1620 Hz at the peak towards 220 Hz.
        lp.run(saw.next(hz) * 0.7 + sub.next(hz * 0.5) * 0.35, 220.0 + 1400.0 * env * env, 1.1);
        bus.add(s0 + i, 0.42 * env * lp.lp, 0.0, 0.0, 0.0);
    }
}

void padChord(Bus& bus, double start, double length, const int (&notes)[3]) {
    // The extra 0.6 s lets the release overlap the slow attack of the next chord.
    const size_t s0 = at(start), n = at(length + 0.6);
    const double detune[3] = {-0.11, 0.0, 0.12};  // semitones: a slow chorus between voices
    const double pans[3] = {-0.7, 0.0, 0.7};
    for (int v = 0; v < 3; ++v) {
        for (int d = 0; d < 3; ++d) {
            Saw saw;
            // Spreads the starting phases of the nine saws, so they do not all jump at once: the
            // eighth gets the fraction of 7 * 0.31 = 2.17, which is 0.17.
            saw.phase = 0.31 * (v * 3 + d) - std::floor(0.31 * (v * 3 + d));
            Svf lp;
            const double hz = midiHz(notes[v]) * std::pow(2.0, detune[d] / 12.0);
            for (size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / kSr;
                const double env = envelope(t, length, 0.35, 1.0, 0.8, 0.25);
                // Opens from 900 Hz to 2200 Hz at mid-bar and closes again by the bar's end.
                const double cutoff = 900.0 + 1300.0 * (0.5 - 0.5 * std::cos(2.0 * kPi * t / kBar));
                lp.run(saw.next(hz), cutoff, 0.8);
                bus.add(s0 + i, 0.032 * env * lp.lp, pans[d] * 0.8, 0.0, 0.35);
            }
        }
    }
}

void arpNote(Bus& bus, double start, int midi, double pan, double accent) {
    const double length = 0.13;
    const size_t s0 = at(start), n = at(length + 0.05);
    Square sq;
    Saw saw;
    Svf lp;
    const double hz = midiHz(midi);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        const double env = envelope(t, length, 0.002, 0.07, 0.25, 0.03);
        // The accent raises the filter's peak as well as the volume: 3900 Hz at 1.0 and 3100 Hz at
        // 0.75.
        lp.run(0.6 * sq.next(hz) + 0.4 * saw.next(hz * 1.003), 700.0 + 3200.0 * env * accent, 1.3);
        bus.add(s0 + i, 0.075 * accent * env * lp.lp, pan, 0.45, 0.15);
    }
}

void leadNote(Bus& bus, double start, double length, int midi) {
    const size_t s0 = at(start), n = at(length + 0.4);
    Saw a, b;
    Svf lp;
    const double hz = midiHz(midi);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSr;
        // The vibrato grows over the first 0.3 s, so short notes stay almost straight while long
        // ones sway by up to 0.4 percent.
        const double vib = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.2 * t) * std::min(t / 0.3, 1.0);
        const double env = envelope(t, length * 0.92, 0.02, 0.4, 0.7, 0.18);
        lp.run(a.next(hz * vib) + 0.6 * b.next(hz * vib * 2.0 * 1.002), 2600.0, 0.7);
        bus.add(s0 + i, 0.085 * env * lp.lp, -0.1, 0.25, 0.4);
    }
}

/// Ping-pong echo of three sixteenths: each repeat crosses to the other side.
void echoes(Bus& bus) {
    const size_t d = at(3.0 * kBeat / 4.0);
    std::vector<float> l(bus.size()), r(bus.size());
    Svf tone;
    for (size_t i = 0; i < bus.size(); ++i) {
        // The check on `i` also keeps the unsigned `i - d` from wrapping round before the first
        // repeat.
        const double fl = i >= d ? l[i - d] : 0.0, fr = i >= d ? r[i - d] : 0.0;
        tone.run(bus.echo[i], 3500.0, 0.7);  // darker repeats sit behind the dry sound
        // Input enters on the left only, and each side feeds the other at 0.38. A click of 1
        // therefore returns, leaving the filter aside, at 0.55 on the left after 0.45 s, at about
        // 0.21 on the right after 0.9 s and at about 0.08 on the left after 1.35 s.
        l[i] = static_cast<float>(tone.lp + 0.38 * fr);
        r[i] = static_cast<float>(0.38 * fl);
        bus.l[i] += 0.55f * (i >= d ? l[i - d] : 0.0f);
        bus.r[i] += 0.55f * (i >= d ? r[i - d] : 0.0f);
    }
}

/// A small stereo reverb: parallel damped combs into series all-passes, different lengths
/// per side so the tail is wide.
void reverb(Bus& bus) {
    // Delay lengths in samples; those of the right side are each 23 longer than those of the left.
    const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int allpasses[2][2] = {{556, 441}, {579, 464}};
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<float> wet(bus.size(), 0.0f);
        for (int c = 0; c < 4; ++c) {
            const size_t len = static_cast<size_t>(combs[ch][c]) * 2;  // scaled for 44.1 kHz room
            std::vector<float> line(len, 0.0f);
            size_t pos = 0;
            float damp = 0.0f;
            for (size_t i = 0; i < bus.size(); ++i) {
                const float out = line[pos];
                damp = out * 0.6f + damp * 0.4f;
                // What returns to the line is smoothed, so high tones die sooner. The feedback of
                // 0.84 must stay below 1 or the tail would never fade.
                line[pos] = bus.verb[i] + damp * 0.84f;
                wet[i] += out * 0.25f;
                pos = (pos + 1) % len;
            }
        }
        for (int a = 0; a < 2; ++a) {
            const size_t len = static_cast<size_t>(allpasses[ch][a]);
            std::vector<float> line(len, 0.0f);
            size_t pos = 0;
            for (size_t i = 0; i < bus.size(); ++i) {
                const float buffered = line[pos];
                const float in = wet[i];
                line[pos] = in + buffered * 0.5f;
                // Works in place, so the second pass takes the first one's output as its input.
                wet[i] = buffered - in;
                pos = (pos + 1) % len;
            }
        }
        std::vector<float>& dry = ch == 0 ? bus.l : bus.r;
        for (size_t i = 0; i < bus.size(); ++i) dry[i] += 0.3f * wet[i];
    }
}

}  // namespace

double musicLoopSeconds() {
    return kBars * kBar;
}

Stereo renderMusic() {
    const size_t loop = at(musicLoopSeconds());
    // Both buses are longer than the loop by the tail, so that late notes, echoes and reverb have
    // room to ring.
    Bus drums(loop + at(kTail)), tonal(loop + at(kTail));
    Noise noise(0x1234567u);

    for (int bar = 0; bar < kBars; ++bar) {
        const double t0 = barStart(bar);
        const Chord& chord = kChords[bar % 4];
        const bool fill = bar % 8 == 7;
        for (int beat = 0; beat < 4; ++beat) {
            kick(drums, t0 + beat * kBeat);
            // In every eighth bar the last backbeat is left out, because the roll starts at that
            // same moment.
            if (beat % 2 == 1 && !(fill && beat == 3)) snare(drums, t0 + beat * kBeat, 0.42, noise);
            hat(drums, t0 + (beat + 0.5) * kBeat, 0.11, 0.035, noise);
            hat(drums, t0 + (beat + 0.25) * kBeat, 0.045, 0.02, noise);
            hat(drums, t0 + (beat + 0.75) * kBeat, 0.045, 0.02, noise);
        }
        if (fill)  // a roll into the next phrase
            for (int s = 0; s < 4; ++s)
                snare(drums, t0 + (3.0 + s * 0.25) * kBeat, 0.2 + 0.07 * s, noise);

        for (int e = 0; e < 8; ++e)
            bassNote(tonal, t0 + e * kBeat / 2.0, kBeat / 2.0, chord.bass + (e % 4 == 3 ? 12 : 0));
        padChord(tonal, t0, kBar, chord.pad);
        // Climbs the five chord tones and comes back down without repeating either end, twice per
        // bar.
        static const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int s = 0; s < 16; ++s) {
            const double pan = s % 2 ? 0.35 : -0.35;
            const double accent = s % 4 == 0 ? 1.0 : 0.75;
            arpNote(tonal, t0 + s * kBeat / 4.0, chord.arp[pattern[s % 8]], pan, accent);
        }
    }
    for (const Note& n : leadLine())
        leadNote(tonal, barStart(n.bar) + n.beat * kBeat, n.beats * kBeat, n.midi);

    // Needs every kick already rendered. The sends are dipped too, and before the effects run, so
    // the repeats and the tail themselves are not pumped by later kicks.
    for (size_t i = 0; i < tonal.size(); ++i) {
        tonal.l[i] *= drums.duck[i];
        tonal.r[i] *= drums.duck[i];
        tonal.echo[i] *= drums.duck[i];
        tonal.verb[i] *= drums.duck[i];
    }
    echoes(tonal);
    // Added after the dip, so the drums' own reverb keeps its full level while sharing one reverb
    // with the other voices.
    for (size_t i = 0; i < tonal.size(); ++i) tonal.verb[i] += drums.verb[i];
    reverb(tonal);

    Stereo out;
    out.left.assign(loop, 0.0f);
    out.right.assign(loop, 0.0f);
    for (size_t i = 0; i < tonal.size(); ++i) {
        // What rings past the end sounds over the start of the next pass.
        const size_t j = i % loop;
        out.left[j] += tonal.l[i] + drums.l[i];
        out.right[j] += tonal.r[i] + drums.r[i];
    }
    // Gentle saturation glues the mix, then the peak goes to -1.5 dBFS.
    float peak = 1e-6f;
    // Saturation comes after the fold, so that the start of the loop is shaped together with the
    // tail lying over it.
    for (size_t i = 0; i < loop; ++i) {
        out.left[i] = std::tanh(1.3f * out.left[i]);
        out.right[i] = std::tanh(1.3f * out.right[i]);
        peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
    }
    // `peak` starts just above zero, so even silence does not divide by zero here.
    const float gain = 0.84f / peak;
    for (size_t i = 0; i < loop; ++i) {
        out.left[i] *= gain;
        out.right[i] *= gain;
    }
    return out;
}

// The two channels are assumed to be equally long. `rms` averages over both, hence the 2, and
// `seamJump` compares the last sample with the first, which are neighbours when the music loops.
// Empty music keeps the struct's initial values.
MusicLevels measureMusic(const Stereo& music) {
    MusicLevels m;
    double sum = 0.0;
    for (size_t i = 0; i < music.left.size(); ++i) {
        m.peak = std::max({m.peak, std::fabs(music.left[i]), std::fabs(music.right[i])});
        sum += double(music.left[i]) * music.left[i] + double(music.right[i]) * music.right[i];
    }
    if (!music.left.empty()) {
        m.rms = static_cast<float>(std::sqrt(sum / (2.0 * music.left.size())));
        m.seamJump = std::max(std::fabs(music.left.front() - music.left.back()),
                              std::fabs(music.right.front() - music.right.back()));
    }
    return m;
}

// The levels are only printed and do not alter the sound; a large seam value hints at a click
// where the loop restarts.
void writeMusic(AssetWriter& out) {
    const Stereo music = renderMusic();
    const MusicLevels m = measureMusic(music);
    std::printf("duohop_assetgen: music %.1f s, peak %.1f dBFS, rms %.1f dBFS, loop seam %.4f\n",
                musicLoopSeconds(), 20.0 * std::log10(m.peak), 20.0 * std::log10(m.rms),
                m.seamJump);
    out.ogg("Audio/music", music, kSampleRate);
}

}  // namespace assetgen
