// Instrument synthesis for the show's music: each voice computed sample by sample from
// oscillators, noise, one-pole filters and envelopes, then scaled to 16 bits.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "rng.h"

namespace {

// Builds each instrument as a vector of doubles at SYNTH_RATE, which finish() scales by its
// loudest value to 16 bits and tunes. The drums, bell and effects are one-shots that die away
// inside the sample. Bass, pad, brass and lead read a Wavetable and end in a loop, so their
// builders add loop points and a volume envelope after finish() has made the instrument. Noise,
// filter and phase values carry over from sample to sample, so each loop has to run in order and
// step each filter once per sample. Seeds are fixed constants, which keeps the output repeatable.
constexpr double PI = 3.14159265358979323846;
constexpr double C4 = 261.6255653;

size_t frames_of(double seconds)
{
    // Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
    // number is not cut short: 0.1 s gives 4410 frames. The loop lengths rely on this exact count.
    return static_cast<size_t>(seconds * SYNTH_RATE + 0.5);
}

// A one-shot sound's last stretch fades to nothing, so that the end of the sample is never heard
// as a cut.
void fade_tail(std::vector<double> &v, double fraction)
{
    // The gain falls along half a cosine, from 1 at `from` to almost 0 at the last sample.
    // fraction must lie in 0 to 1, or `from` wraps around. With n at 0 the loop does not run, so
    // nothing is divided by zero.
    size_t n = static_cast<size_t>(v.size() * fraction), from = v.size() - n;
    for (size_t i = from; i < v.size(); ++i)
        v[i] *= 0.5 + 0.5 * std::cos(PI * (i - from) / n);
}

// Scales the sound to `peak` of full scale and stores it as the instrument's sample.
XmInstrument finish(const char *name, const std::vector<double> &v, double pitch_hz,
                    double peak = 0.95)
{
    // The tiny starting value keeps an all-zero sound from dividing by zero below. Otherwise the
    // loudest sample lands on peak: at 0.95 it becomes 31129, inside the 16-bit range whatever
    // level the voice was mixed at.
    double top = 1e-9;
    for (double x : v)
        top = std::max(top, std::fabs(x));
    XmInstrument ins;
    ins.name = name;
    ins.data.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        ins.data[i] = static_cast<int16_t>(std::lround(v[i] / top * peak * 32767.0));
    xm_tune(ins, SYNTH_RATE, pitch_hz);
    return ins;
}

// Both low() and high() move the stored output y forward, so calling both for one sample would
// step the filter twice. set() changes only the coefficient and keeps y, which lets a cutoff glide
// without a jump in the output.
class OnePole {  // low-pass; high() is the input minus the low-passed input
public:
    explicit OnePole(double cutoff_hz) { set(cutoff_hz); }
    void set(double cutoff_hz) { a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / SYNTH_RATE); }
    double low(double x) { return y += a * (x - y); }
    double high(double x) { return x - low(x); }

private:
    double a = 0, y = 0;
};

// Stretches the generator's unit() by 2x - 1, so 0.5 becomes 0. Each voice owns its Noise with its
// own seed, so a sound does not depend on which voices were made before it.
class Noise {
public:
    explicit Noise(uint64_t seed) : rng(seed) {}
    double next() { return rng.unit() * 2.0 - 1.0; }

private:
    Rng rng;
};

// One cycle of a band-limited wave, harmonic n at amplitude amp(n), read with linear
// interpolation. Phases are kept as exact fractions (numerator over the loop length in samples),
// so that a loop holding a whole number of every voice's cycles joins without a seam.
class Wavetable {
public:
    static constexpr int SIZE = 8192;
    Wavetable(int harmonics, const std::function<double(int)> &amp) : t(SIZE + 1)
    {
        for (int n = 1; n <= harmonics; ++n) {
            double a = amp(n);
            if (a == 0)
                continue;
            // i * n is reduced modulo SIZE before it becomes an angle, so high harmonics keep the
            // same precision as the first one. The voices here stop at 40 harmonics or fewer, with
            // the top one near 10.5 kHz, well under half the sample rate.
            for (int i = 0; i < SIZE; ++i)
                t[i] += a * std::sin(2.0 * PI * static_cast<double>(i * n % SIZE) / SIZE);
        }
        // A copy of the first entry past the end lets at() read t[i + 1] for i = 8191 without
        // wrapping the index.
        t[SIZE] = t[0];
    }
    double at(uint64_t num, uint64_t den) const
    {  // phase num/den of a cycle
        // The remainder is taken in integers, so phase does not drift however large num grows, and
        // p stays below SIZE. For num 11 and den 4410, p is 20.43: the result lies 43% of the way
        // from entry 20 to entry 21. den must not be zero.
        double p = static_cast<double>(num % den) / static_cast<double>(den) * SIZE;
        int i = static_cast<int>(p);
        double f = p - i;
        return t[i] + (t[i + 1] - t[i]) * f;
    }

private:
    std::vector<double> t;
};

// A saw's 1/n series with a smooth roll-off: a harmonic right at the cutoff is halved, and one at
// twice the cutoff is divided by five.
double saw_amp(int n, double f0, double cutoff)
{
    return 1.0 / n / (1.0 + std::pow(n * f0 / cutoff, 2.0));
}

// Several detuned saws of one table over a loop of `seconds`; each voice's frequency is a whole
// number of cycles in the loop. Returns the whole loop.
std::vector<double> detuned_loop(const Wavetable &w, double seconds,
                                 const std::vector<double> &freqs)
{
    size_t n = frames_of(seconds);
    std::vector<double> v(n, 0.0);
    for (size_t k = 0; k < freqs.size(); ++k) {
        // Rounding to whole cycles makes sample n have the same phase as sample 0. 261.5 Hz over 2
        // s is exactly 523 cycles; a frequency that does not fit is moved to the nearest one that
        // does.
        uint64_t cycles = static_cast<uint64_t>(std::lround(freqs[k] * seconds));
        // A hashed but repeatable starting offset per voice keeps the saws from all beginning at
        // phase zero together. It shifts the phase only, so the loop still closes.
        uint64_t offset = static_cast<uint64_t>(hash_u32(static_cast<uint32_t>(k) + 77) % n);
        for (size_t i = 0; i < n; ++i)
            v[i] += w.at((i + offset) * cycles, n);
    }
    return v;
}

// Soft clipping against the loudest value: where detuned voices meet in phase they would peak
// far above their average.
void saturate(std::vector<double> &v, double drive)
{
    double top = 1e-9;
    for (double x : v)
        top = std::max(top, std::fabs(x));
    // The loudest sample becomes tanh(drive), about 0.905 for a drive of 1.5, while quiet ones are
    // raised by nearly drive / top. Each sample is shaped by itself, so a seamless loop stays
    // seamless.
    for (double &x : v)
        x = std::tanh(drive * x / top);
}

// Six square waves at inharmonic ratios: the metallic body of hats and cymbals.
double metal(double t, double scale)
{
    static const double F[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double s = 0;
    // scale moves all six frequencies together and keeps their ratios. Each wave is +1 or -1, so
    // the mean stays within -1 to 1.
    for (double f : F)
        s += std::sin(2.0 * PI * f * scale * t) >= 0 ? 1.0 : -1.0;
    return s / 6.0;
}

std::vector<double> cymbal(double seconds, double decay, double scale, double hp_hz, uint64_t seed)
{
    std::vector<double> v(frames_of(seconds));
    Noise noise(seed);
    // Two equal high-pass filters in series cut the lows more steeply than one would. Each needs
    // its own object because each holds its own state.
    OnePole hp1(hp_hz), hp2(hp_hz);
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        double x = 0.6 * metal(t, scale) + 0.5 * noise.next();
        // The 1.5 ms rise makes the first sample zero, so the sound does not start with a step.
        double env = std::exp(-t / decay) * std::min(1.0, t / 0.0015);
        v[i] = hp2.high(hp1.high(x)) * env;
    }
    fade_tail(v, 0.3);
    return v;
}

// A small room: four combs and two all-passes (Schroeder's reverberator) over the dry sound,
// whose tail is added to the end. The drums carry their own room this way: a sample cannot share
// a reverb with others, but each can ring in the same space.
void room(std::vector<double> &v, double tail_seconds, double wet, double rt60 = 1.0)
{
    size_t n = v.size() + frames_of(tail_seconds);
    std::vector<double> dry(v), out(n, 0.0);
    dry.resize(n, 0.0);
    static const double COMB_MS[4] = {29.7, 37.1, 41.1, 43.7};
    for (double ms : COMB_MS) {
        size_t d = frames_of(ms / 1000.0);
        double g = std::pow(10.0, -3.0 * ms / 1000.0 / rt60);
        std::vector<double> line(n, 0.0);
        OnePole damp(5000);
        for (size_t i = 0; i < n; ++i) {
            double fed = i >= d ? line[i - d] : 0.0;
            line[i] = dry[i] + g * damp.low(fed);
            out[i] += fed * 0.25;
        }
    }
    for (double ms : {5.0, 1.7}) {
        size_t d = frames_of(ms / 1000.0);
        std::vector<double> y(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            double xd = i >= d ? out[i - d] : 0.0, yd = i >= d ? y[i - d] : 0.0;
            y[i] = -0.7 * out[i] + xd + 0.7 * yd;
        }
        out.swap(y);
    }
    v.resize(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        v[i] = dry[i] + wet * out[i];
    fade_tail(v, 0.15);
}

}  // namespace

XmInstrument synth_kick()
{
    std::vector<double> v(frames_of(0.6));
    Noise noise(11);
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        double f = 46.0 + 130.0 * std::exp(-t / 0.032);
        phase += 2.0 * PI * f / SYNTH_RATE;
        double body = std::sin(phase) * std::exp(-t / 0.2) * std::min(1.0, t / 0.001);
        double click = noise.next() * std::exp(-t / 0.002) * 0.35;
        // the knock an octave and a fifth over the body: what small speakers hear of a kick
        double knock = 0.6 * std::sin(3.0 * phase) * std::exp(-t / 0.09);
        v[i] = std::tanh(2.6 * (body + knock + click));
    }
    fade_tail(v, 0.3);
    return finish("kick", v, C4);
}

XmInstrument synth_snare()
{
    std::vector<double> v(frames_of(0.5));
    Noise noise(12);
    OnePole hp(900), lp(7000);
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        double tone = 0.7 * std::sin(2.0 * PI * 185.0 * t) * std::exp(-t / 0.05) +
                      0.3 * std::sin(2.0 * PI * 330.0 * t) * std::exp(-t / 0.03);
        double n = lp.low(hp.high(noise.next()));
        double rattle = n * (std::exp(-t / 0.09) + 0.18 * std::exp(-t / 0.22));
        v[i] = std::tanh(1.4 * (tone + 1.3 * rattle)) * std::min(1.0, t / 0.0008);
    }
    fade_tail(v, 0.3);
    room(v, 0.8, 0.5);
    return finish("snare", v, C4);
}

XmInstrument synth_closed_hat()
{
    return finish("closed hat", cymbal(0.12, 0.03, 2.4, 7000, 13), C4);
}

XmInstrument synth_open_hat()
{
    return finish("open hat", cymbal(0.6, 0.18, 2.4, 6500, 14), C4);
}

XmInstrument synth_crash()
{
    std::vector<double> v = cymbal(2.6, 0.75, 1.7, 3500, 15);
    // The second layer is brighter and fades sooner. It must have the same duration as the first,
    // because the loop below indexes it by the first one's size.
    std::vector<double> air = cymbal(2.6, 0.35, 3.1, 8000, 16);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] += 0.6 * air[i];
    return finish("crash", v, C4);
}

XmInstrument synth_clap()
{
    std::vector<double> v(frames_of(0.4));
    Noise noise(17);
    OnePole hp(900), lp(3200);
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        double env = 0;
        for (double start : {0.0, 0.011, 0.022}) {
            if (t >= start)
                env = std::max(env, std::exp(-(t - start) / 0.004));
        }
        if (t >= 0.03)
            env = std::max(env, std::exp(-(t - 0.03) / 0.11));
        v[i] = lp.low(hp.high(noise.next())) * env;
    }
    fade_tail(v, 0.3);
    room(v, 0.8, 0.5);
    return finish("clap", v, C4);
}

XmInstrument synth_tom()
{
    std::vector<double> v(frames_of(0.6));
    Noise noise(18);
    OnePole lp(2500);
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        phase += 2.0 * PI * 100.0 * (1.0 + 0.6 * std::exp(-t / 0.05)) / SYNTH_RATE;
        double body = std::sin(phase) * std::exp(-t / 0.22);
        double skin = lp.low(noise.next()) * std::exp(-t / 0.02) * 0.4;
        v[i] = std::tanh(1.5 * (body + skin)) * std::min(1.0, t / 0.001);
    }
    fade_tail(v, 0.3);
    room(v, 0.8, 0.5);
    return finish("tom", v, C4);  // C-4 plays it at its own 100 Hz
}

XmInstrument synth_bass()
{
    // 110 Hz: 0.1 s holds exactly 11 cycles, so the loop is 0.1 s after a 0.3 s pluck in
    // which the bright wave fades into the dark one.
    const double f0 = 110.0;
    Wavetable bright(40, [&](int n) { return saw_amp(n, f0, 3000) + (n == 1 ? -0.2 : 0.0); });
    Wavetable dark(40, [&](int n) { return saw_amp(n, f0, 1500) + (n == 1 ? -0.2 : 0.0); });
    size_t attack = frames_of(0.3), loop = frames_of(0.1);
    std::vector<double> v(attack + loop);
    uint64_t cycles = 11;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        double w = i < attack ? std::exp(-t / 0.05) * (1.0 - static_cast<double>(i) / attack) : 0.0;
        double x = w * bright.at(i * cycles, loop) + (1.0 - w) * dark.at(i * cycles, loop);
        v[i] = std::tanh(1.2 * x) * std::min(1.0, t / 0.002);
    }
    XmInstrument ins = finish("bass", v, f0);
    ins.loop_start = static_cast<uint32_t>(attack);
    ins.loop_length = static_cast<uint32_t>(loop);
    ins.volume_envelope = {{0, 64}, {8, 0}};
    ins.sustain_point = 0;
    return ins;
}

XmInstrument synth_pad()
{
    const double f0 = 262.0;
    Wavetable w(40, [&](int n) { return saw_amp(n, f0, 3000); });
    // The voices are 0.5 Hz apart, so their beating repeats every 2 s, which is the loop length.
    // The whole sample loops, and the slow attack comes from the envelope alone.
    std::vector<double> v = detuned_loop(w, 2.0, {261.0, 261.5, 262.0, 262.5, 263.0});
    saturate(v, 1.5);
    XmInstrument ins = finish("pad", v, f0, 0.9);
    ins.loop_start = 0;
    ins.loop_length = static_cast<uint32_t>(v.size());
    ins.volume_envelope = {{0, 0}, {14, 64}, {74, 0}};  // 0.3 s in, 1.25 s out at 120 BPM
    ins.sustain_point = 1;
    return ins;
}

XmInstrument synth_brass()
{
    const double f0 = 262.0;
    Wavetable w(40, [&](int n) { return saw_amp(n, f0, 7000); });
    std::vector<double> v = detuned_loop(w, 2.0, {261.5, 262.0, 262.5});
    saturate(v, 1.5);
    XmInstrument ins = finish("brass", v, f0, 0.9);
    ins.loop_start = 0;
    ins.loop_length = static_cast<uint32_t>(v.size());
    // A quick swell to 64 drops back to 50 at point 2, where the note is held; release then takes
    // 24 ticks.
    ins.volume_envelope = {{0, 0}, {4, 64}, {16, 50}, {40, 0}};
    ins.sustain_point = 2;
    return ins;
}

XmInstrument synth_lead()
{
    // 440 Hz: 0.1 s holds 44 cycles. A 0.1 s bright start, then the loop.
    const double f0 = 440.0;
    auto pulse_saw = [&](int n, double cutoff) {
        // These are the harmonics of a pulse that is high for 30% of its cycle. At n = 10 the sine
        // is practically zero, so only the saw's 0.05 is left before the roll-off.
        double pulse = std::sin(n * PI * 0.3) * 2.0 / (n * PI);
        return (0.6 * pulse + 0.5 / n) / (1.0 + std::pow(n * f0 / cutoff, 2.0));
    };
    Wavetable bright(22, [&](int n) { return pulse_saw(n, 6000); });
    Wavetable body(22, [&](int n) { return pulse_saw(n, 4000); });
    size_t attack = frames_of(0.1), loop = frames_of(0.1);
    std::vector<double> v(attack + loop);
    for (size_t i = 0; i < v.size(); ++i) {
        double w = i < attack ? 1.0 - static_cast<double>(i) / attack : 0.0;
        v[i] = (w * bright.at(i * 44, loop) + (1.0 - w) * body.at(i * 44, loop)) *
               std::min(1.0, i / 60.0);
    }
    XmInstrument ins = finish("lead", v, f0, 0.9);
    ins.loop_start = static_cast<uint32_t>(attack);
    ins.loop_length = static_cast<uint32_t>(loop);
    ins.volume_envelope = {{0, 0}, {2, 64}, {14, 48}, {40, 0}};
    ins.sustain_point = 2;
    ins.vibrato_sweep = 48;
    ins.vibrato_depth = 6;
    ins.vibrato_rate = 10;
    return ins;
}

XmInstrument synth_bell()
{
    const double f0 = 440.0;
    std::vector<double> v(frames_of(2.0));
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        // The modulation index falls from 2.5 towards 0.3, so the strike is rich in overtones and
        // the ring is almost a pure tone. With the modulator at twice f0, the overtones are odd
        // multiples of f0; the shimmer at 3.5 times f0 falls between them.
        double index = 2.2 * std::exp(-t / 0.25) + 0.3;
        double mod = std::sin(2.0 * PI * 2.0 * f0 * t);
        double tone = std::sin(2.0 * PI * f0 * t + index * mod);
        double shimmer = 0.25 * std::sin(2.0 * PI * 3.5 * f0 * t) * std::exp(-t / 0.12);
        v[i] = (tone * std::exp(-t / 0.45) + shimmer) * std::min(1.0, t / 0.001);
    }
    fade_tail(v, 0.3);
    return finish("bell", v, f0, 0.9);
}

XmInstrument synth_riser(double seconds)
{
    std::vector<double> v(frames_of(seconds));
    Noise noise(19);
    OnePole lp(300), hp(150);
    double phase = 0;
    size_t fade = frames_of(0.03);
    for (size_t i = 0; i < v.size(); ++i) {
        double u = static_cast<double>(i) / v.size();
        // The cutoff climbs exponentially from 300 Hz to 9000 Hz while the tone rises three
        // octaves, from 220 Hz to 1760 Hz.
        lp.set(300.0 * std::pow(30.0, u));
        double n = hp.high(lp.low(noise.next()));
        phase += 2.0 * PI * 220.0 * std::pow(2.0, 3.0 * u) / SYNTH_RATE;
        double tone = 0.25 * std::sin(phase);
        // The level grows with u squared and is greatest at the end, so the last 30 ms are ramped
        // down to avoid a cut. Writing the test as i + fade avoids an unsigned wrap when the sound
        // is shorter than the ramp.
        double end = i + fade > v.size() ? static_cast<double>(v.size() - i) / fade : 1.0;
        v[i] = (n * 1.5 + tone) * u * u * end;
    }
    return finish("riser", v, C4);
}

XmInstrument synth_impact()
{
    std::vector<double> v(frames_of(4.0));
    Noise noise(20);
    OnePole lp(1400);
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = i / SYNTH_RATE;
        phase += 2.0 * PI * (33.0 + 45.0 * std::exp(-t / 0.12)) / SYNTH_RATE;
        double boom = std::sin(phase) * std::exp(-t / 0.9);
        // The burst joins a short crack to a quieter tail of 0.6 s, under a boom that sinks from
        // 78 Hz to 33 Hz.
        double burst = lp.low(noise.next()) * (std::exp(-t / 0.08) + 0.25 * std::exp(-t / 0.6));
        v[i] = std::tanh(1.6 * (boom + 1.2 * burst)) * std::min(1.0, t / 0.001);
    }
    fade_tail(v, 0.3);
    return finish("impact", v, C4);
}

XmInstrument synth_reverse(double seconds)
{
    std::vector<double> v = cymbal(seconds * 0.7, 0.5, 1.7, 600, 21);
    std::vector<double> air = cymbal(seconds * 0.7, 0.3, 3.1, 5000, 22);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] += 0.5 * air[i];
    room(v, seconds * 0.3, 0.8, 1.2);
    v.resize(frames_of(seconds), 0.0);
    std::reverse(v.begin(), v.end());
    saturate(v, 2.5);  // dense, so that it rises over the pads
    size_t fade = frames_of(0.01);  // the loudest end stops clean, on the cut
    for (size_t i = v.size() - fade; i < v.size(); ++i)
        v[i] *= static_cast<double>(v.size() - i) / fade;
    return finish("reverse", v, C4, 0.9);
}
