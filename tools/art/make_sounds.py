# Synthesises the game's nine sound effects (assets/*.ogg) with numpy; deterministic, no samples used.
"""Usage: /usr/bin/python3 tools/art/make_sounds.py [outdir]   (default: assets/)

Each effect is built at 44100 Hz mono with an exact sample count, peak-normalised to
about -1 dBFS, given short fades at both ends, written as 16-bit WAV and encoded with
`oggenc -Q -q 4 -s SERIAL` (fixed serial per file, so the output is reproducible).
All noise comes from numpy.random.default_rng with fixed seeds."""
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

SR = 44100
PEAK = 10 ** (-1.0 / 20)  # -1 dBFS


# ---------------------------------------------------------------- helpers ----
def tvec(seconds):
    return np.arange(int(round(seconds * SR))) / SR


def interp(t, points):
    """Piecewise-linear curve through (time, value) points, sampled at t."""
    xs, ys = zip(*points)
    return np.interp(t, xs, ys)


def phase_of(freq):
    """Running phase (in cycles) of a per-sample frequency curve."""
    return np.cumsum(freq) / SR


def resonator(x, freq, bw):
    """Two-pole resonator with unity gain at DC; freq and bw may be scalars or per-sample arrays."""
    n = len(x)
    freq = np.broadcast_to(np.asarray(freq, dtype=float), (n,))
    bw = np.broadcast_to(np.asarray(bw, dtype=float), (n,))
    r = np.exp(-math.pi * bw / SR)
    b = 2 * r * np.cos(2 * math.pi * freq / SR)
    c = -r * r
    a = 1 - b - c
    y = np.zeros(n)
    y1 = y2 = 0.0
    xs, al, bl, cl = x.tolist(), a.tolist(), b.tolist(), c.tolist()
    out = [0.0] * n
    for i in range(n):
        v = al[i] * xs[i] + bl[i] * y1 + cl[i] * y2
        out[i] = v
        y2, y1 = y1, v
    y[:] = out
    return y


def bandpass(x, freq, bw):
    """Resonator normalised to roughly unity gain at its centre frequency."""
    y = resonator(x, freq, bw)
    fr = np.asarray(freq, dtype=float)
    # gain at centre of a unity-DC resonator is about freq/bw for narrow bands; undo it
    return y * np.asarray(bw, dtype=float) / np.maximum(fr, 1.0) * 1.0


def onepole_lp(x, cutoff):
    n = len(x)
    cutoff = np.broadcast_to(np.asarray(cutoff, dtype=float), (n,))
    k = (1 - np.exp(-2 * math.pi * cutoff / SR)).tolist()
    xs = x.tolist()
    out = [0.0] * n
    s = 0.0
    for i in range(n):
        s += k[i] * (xs[i] - s)
        out[i] = s
    return np.array(out)


def highpass(x, cutoff):
    return x - onepole_lp(x, cutoff)


def rosenberg(f0, open_q=0.45, close_q=0.15, shimmer=None):
    """Glottal flow derivative (Rosenberg pulse, differentiated) for a per-sample f0 curve."""
    ph = phase_of(f0)
    p = ph % 1.0
    tp, tn = open_q, close_q
    g = np.where(p < tp, 0.5 * (1 - np.cos(math.pi * p / tp)),
                 np.where(p < tp + tn, np.cos(math.pi * (p - tp) / (2 * tn)), 0.0))
    if shimmer is not None:
        g = g * shimmer(np.floor(ph))
    d = np.diff(g, prepend=0.0)
    return d / (np.max(np.abs(d)) + 1e-12)


def fades(x, fade_in=0.003, fade_out=0.012):
    x = x.copy()
    a = int(fade_in * SR)
    b = int(fade_out * SR)
    if a:
        x[:a] *= 0.5 - 0.5 * np.cos(np.linspace(0, math.pi, a))
    if b:
        x[-b:] *= 0.5 + 0.5 * np.cos(np.linspace(0, math.pi, b))
    return x


def finish(x):
    x = x - np.mean(x)
    x = fades(x)
    return x * (PEAK / np.max(np.abs(x)))


def env_ad(t, attack, decay):
    return np.minimum(t / attack, 1.0) * np.exp(-np.maximum(t - attack, 0) / decay)


# ---------------------------------------------------------------- effects ----
def quack():
    """Nasal, raspy duck quack: buzzy pulse source with a pitch drop, nasal formants."""
    t = tvec(0.180)
    rng = np.random.default_rng(101)
    f0 = interp(t, [(0, 330), (0.025, 390), (0.07, 350), (0.18, 250)])
    f0 = f0 * (1 + 0.012 * rng.standard_normal(len(t)).cumsum() / 60)
    # alternate strong and weak pulses: the duck's rough, period-doubled voice
    src = rosenberg(f0, 0.30, 0.08, shimmer=lambda k: 1.0 - 0.3 * (k % 2))
    src += 0.08 * rng.standard_normal(len(t))
    f1 = interp(t, [(0, 450), (0.03, 900), (0.12, 820), (0.18, 650)])
    f2 = interp(t, [(0, 1100), (0.03, 1500), (0.18, 1300)])
    f3 = interp(t, [(0, 2500), (0.18, 2350)])
    # parallel nasal formants with narrow bands, mixed for a honky twang
    y = (1.0 * bandpass(src, f1, 110) + 0.9 * bandpass(src, f2, 120) +
         0.55 * bandpass(src, f3, 160) + 0.25 * bandpass(src, 3600, 300))
    y = highpass(y, 350)
    amp = interp(t, [(0, 0), (0.012, 1), (0.11, 0.85), (0.18, 0)]) ** 1.2
    return y * amp


def clunk():
    """Wooden clunk: inharmonic block modes with fast decays plus a knock transient."""
    t = tvec(0.174)
    rng = np.random.default_rng(202)
    y = np.zeros_like(t)
    for f, a, d in [(96, 0.9, 0.045), (188, 1.0, 0.055), (519, 0.55, 0.030),
                    (1017, 0.30, 0.018), (1673, 0.18, 0.010), (2480, 0.10, 0.006)]:
        y += a * np.sin(2 * math.pi * f * t + f / 100.0) * env_ad(t, 0.0015, d)
    knock = rng.standard_normal(len(t)) * env_ad(t, 0.0005, 0.004)
    y += 0.6 * onepole_lp(knock, 2500) * 4
    # a small second knock as the row settles
    t2 = np.maximum(t - 0.032, 0)
    on2 = (t >= 0.032)
    y += on2 * 0.35 * np.sin(2 * math.pi * 205 * t2) * env_ad(t2, 0.001, 0.03)
    return np.tanh(1.1 * y)


def squish():
    """Wet squish: resonant noise sweeping down with bubbly wobble and a soft low squelch."""
    t = tvec(0.295)
    rng = np.random.default_rng(303)
    noise = rng.standard_normal(len(t))
    wob = 1 + 0.35 * np.sin(2 * math.pi * 23 * t) * np.exp(-t / 0.2)
    fc = interp(t, [(0, 2200), (0.05, 1300), (0.16, 600), (0.295, 300)]) * wob
    y = bandpass(noise, fc, 120) * 1.4
    y += 0.5 * bandpass(noise, fc * 2.1, 300)
    amp = interp(t, [(0, 0), (0.02, 1), (0.09, 0.7), (0.13, 0.9), (0.295, 0)])
    y *= amp
    # bubbles: short rising chirps
    for start, f_a, f_b, a in [(0.03, 500, 1300, 0.5), (0.085, 420, 1000, 0.45),
                               (0.14, 380, 900, 0.35), (0.2, 330, 760, 0.25)]:
        tt = t - start
        m = (tt >= 0) & (tt < 0.03)
        f = f_a + (f_b - f_a) * np.clip(tt / 0.03, 0, 1)
        ph = np.cumsum(np.where(m, f, 0)) / SR
        y += a * m * np.sin(2 * math.pi * ph) * np.sin(math.pi * np.clip(tt / 0.03, 0, 1))
    # low squelch body
    y += 0.6 * np.sin(2 * math.pi * phase_of(interp(t, [(0, 140), (0.1, 80), (0.295, 60)]))) \
        * env_ad(t, 0.01, 0.07)
    return y


def pop():
    """Short bright pop: a quickly rising sine blip with a click."""
    t = tvec(0.138)
    rng = np.random.default_rng(404)
    f = 420 + 1250 * (1 - np.exp(-t / 0.018))
    ph = phase_of(f)
    y = np.sin(2 * math.pi * ph) + 0.25 * np.sin(4 * math.pi * ph)
    y *= env_ad(t, 0.001, 0.03)
    click = rng.standard_normal(len(t)) * env_ad(t, 0.0002, 0.0015)
    return y + 0.5 * click


def crunch():
    """Crunchy bite: three crackling bursts (dense at first, thinning) over a chewy mid body."""
    t = tvec(0.227)
    rng = np.random.default_rng(505)
    n = len(t)
    y = np.zeros(n)
    gate = np.zeros(n)
    for start, amp in [(0.0, 1.0), (0.072, 0.8), (0.138, 0.6)]:
        i0 = int(start * SR)
        for _ in range(60):
            p_ = i0 + int(rng.exponential(0.014) * SR)
            if p_ >= n - 200 or p_ > i0 + int(0.065 * SR):
                continue
            glen = int(rng.integers(15, 110))
            g = rng.standard_normal(glen) * np.exp(-np.arange(glen) / (glen / 5))
            a_ = amp * rng.uniform(0.15, 1.0) * math.exp(-(p_ - i0) / SR / 0.03)
            y[p_:p_ + glen] += a_ * g
        tt = np.maximum(t - start, 0)
        gate += (t >= start) * amp * env_ad(tt, 0.002, 0.025)
        # snap of the bite and low thump of the jaw
        y[i0:i0 + 40] += amp * 2.0 * rng.standard_normal(40) * np.exp(-np.arange(40) / 8)
        y += (t >= start) * 0.5 * amp * np.sin(2 * math.pi * 120 * tt) * env_ad(tt, 0.001, 0.018)
    bright = bandpass(y, 3200, 1800) + 0.6 * bandpass(y, 6500, 2500)
    body = bandpass(rng.standard_normal(n), 650, 350) * gate * 0.8
    return bright + body + 0.5 * onepole_lp(y, 900)


def power():
    """Power-up: an exponential upward sweep of a bright square tone with a shimmer."""
    t = tvec(0.335)
    f = 220 * 2 ** (3.2 * (t / t[-1]) ** 1.2)
    ph = phase_of(f)
    y = np.zeros_like(t)
    for k in range(1, 24, 2):
        y += (k * f < 15000) * np.sin(2 * math.pi * k * ph) / k
    y2 = np.zeros_like(t)
    ph2 = phase_of(f * 1.5)
    for k in range(1, 12, 2):
        y2 += (k * f * 1.5 < 15000) * np.sin(2 * math.pi * k * ph2) / k
    trem = 0.75 + 0.25 * np.sin(2 * math.pi * 28 * t)
    amp = interp(t, [(0, 0), (0.01, 1), (0.28, 1), (0.335, 0)])
    return (y + 0.35 * y2) * trem * amp


def tone(t, start, dur, midi, vol=1.0, decay=0.25, vib=0.0):
    f = 440 * 2 ** ((midi - 69) / 12)
    tt = t - start
    on = (tt >= 0) & (tt < dur + 0.12)
    tt = np.maximum(tt, 0)
    fv = f * (1 + vib * np.sin(2 * math.pi * 6 * tt) * np.clip((tt - 0.1) / 0.1, 0, 1))
    ph = np.cumsum(np.where(on, fv, 0)) / SR
    w = (np.sin(2 * math.pi * ph) + 0.35 * np.sin(4 * math.pi * ph) +
         0.25 * np.sin(6 * math.pi * ph) + 0.1 * np.sin(10 * math.pi * ph))
    env = np.minimum(tt / 0.006, 1) * np.exp(-tt / decay)
    rel = np.clip((dur + 0.12 - tt) / 0.12, 0, 1)
    return on * vol * w * env * rel


def life():
    """Extra life: a short happy major-key jingle with a bass line and a held final chord."""
    t = tvec(1.250)
    y = np.zeros_like(t)
    melody = [(0.00, 0.09, 72), (0.10, 0.09, 76), (0.20, 0.09, 79), (0.30, 0.14, 84),
              (0.46, 0.09, 79), (0.56, 0.09, 84), (0.68, 0.50, 88)]
    for s, d, m in melody:
        y += tone(t, s, d, m, 1.0, 0.5 if d > 0.3 else 0.2, vib=0.006 if d > 0.3 else 0)
    y += tone(t, 0.68, 0.50, 84, 0.5, 0.5) + tone(t, 0.68, 0.50, 79, 0.4, 0.5)
    for s, d, m in [(0.0, 0.28, 48), (0.30, 0.36, 55), (0.68, 0.5, 48)]:
        y += tone(t, s, d, m, 0.45, 0.3)
    return y


def booom():
    """Explosion: a deep punchy thump and noise blast, then a long rolling rumble tail."""
    t = tvec(2.275)
    rng = np.random.default_rng(808)
    n = len(t)
    thump_f = 30 + 80 * np.exp(-t / 0.09)
    thump = np.sin(2 * math.pi * phase_of(thump_f)) * env_ad(t, 0.002, 0.28)
    white = rng.standard_normal(n)
    blast = onepole_lp(white, interp(t, [(0, 9000), (0.15, 2500), (0.5, 800)])) \
        * env_ad(t, 0.001, 0.12) * 2.5
    # rumble: doubly low-passed noise with slowly falling cutoff and long decay
    cut = interp(t, [(0, 1400), (0.4, 500), (1.2, 220), (2.275, 120)])
    rumble = onepole_lp(onepole_lp(rng.standard_normal(n), cut), cut)
    rumble /= np.max(np.abs(rumble))
    swell = 1 + 0.35 * np.sin(2 * math.pi * 1.7 * t + 1.0) * np.sin(2 * math.pi * 0.9 * t)
    rumble *= env_ad(t, 0.03, 0.65) * swell * 1.1
    # debris crackles thinning out over the first second
    crack = np.zeros(n)
    k = 0
    for i in range(int(1.4 * 120)):
        pos = int(rng.exponential(0.35) * SR)
        if pos >= n - 400:
            continue
        glen = int(rng.integers(40, 300))
        g = rng.standard_normal(glen) * np.exp(-np.arange(glen) / (glen / 5))
        crack[pos:pos + glen] += g * rng.uniform(0.1, 0.5) * math.exp(-pos / SR / 0.6)
        k += 1
    crack = onepole_lp(crack, 3000)
    y = 1.1 * thump + blast + rumble + 0.9 * crack
    y = np.tanh(1.6 * y) / np.tanh(1.6)
    return y


def yahoo():
    """A cheerful voiced "ya-hoo!": cascade formant synthesis of rising 'ya' then a long 'hoo'."""
    t = tvec(1.515)
    rng = np.random.default_rng(909)
    n = len(t)
    f0 = interp(t, [(0, 210), (0.12, 250), (0.30, 330), (0.40, 340),
                    (0.50, 390), (0.62, 470), (0.85, 480), (1.20, 430), (1.515, 360)])
    vib = 1 + 0.022 * np.sin(2 * math.pi * 5.6 * t) * np.clip((t - 0.65) / 0.2, 0, 1)
    jitter = 1 + 0.004 * onepole_lp(rng.standard_normal(n), 30) * 8
    f0 = f0 * vib * jitter
    voiced = rosenberg(f0, 0.45, 0.16)
    voice_amp = interp(t, [(0, 0), (0.03, 0.5), (0.12, 1.0), (0.33, 1.0), (0.39, 0.35),
                           (0.42, 0.0), (0.48, 0.0), (0.54, 0.9), (0.62, 1.0),
                           (1.15, 0.9), (1.45, 0.25), (1.515, 0)])
    asp = onepole_lp(rng.standard_normal(n), 5000) - onepole_lp(rng.standard_normal(n), 300)
    asp_amp = interp(t, [(0, 0), (0.36, 0), (0.41, 0.55), (0.48, 0.6), (0.54, 0.05),
                         (1.515, 0.03)])
    breath = 0.05 * rng.standard_normal(n) * voice_amp
    src = voiced * voice_amp + 0.35 * asp * asp_amp + breath
    # formant tracks: y(i) -> a -> h -> o -> u
    F1 = interp(t, [(0, 290), (0.05, 300), (0.20, 780), (0.34, 800), (0.44, 560),
                    (0.55, 470), (0.80, 400), (1.515, 360)])
    F2 = interp(t, [(0, 2250), (0.05, 2150), (0.20, 1300), (0.34, 1250), (0.44, 1000),
                    (0.55, 880), (0.80, 800), (1.515, 760)])
    F3 = interp(t, [(0, 3000), (0.20, 2600), (0.44, 2500), (1.515, 2450)])
    y = src
    for F, B in [(F1, 80), (F2, 100), (F3, 140), (3500, 220), (4300, 300)]:
        y = resonator(y, F, B)
    y = y + 0.6 * highpass(y, 1500)
    # a little of the bright source above the fifth formant, so the voice is not muffled
    y = y + 0.3 * onepole_lp(onepole_lp(highpass(highpass(src, 3500), 3500), 6000), 6000)
    return highpass(y, 120)


EFFECTS = [  # name, seconds, generator, ogg serial
    ("quack", 0.180, quack, 1001),
    ("clunk", 0.174, clunk, 1002),
    ("squish", 0.295, squish, 1003),
    ("pop", 0.138, pop, 1004),
    ("crunch", 0.227, crunch, 1005),
    ("power", 0.335, power, 1006),
    ("life", 1.250, life, 1007),
    ("booom", 2.275, booom, 1008),
    ("yahoo", 1.515, yahoo, 1009),
]


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def decoded_peak(ogg, tmp):
    out = os.path.join(tmp, "check.wav")
    subprocess.run(["oggdec", "-Q", "-o", out, ogg], check=True)
    with wave.open(out, "rb") as w:
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return np.max(np.abs(pcm.astype(float))) / 32768, len(pcm)


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    keep_wav = os.environ.get("KEEP_WAV")
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, secs, gen, serial in EFFECTS:
            x = finish(gen())
            want = int(round(secs * SR))
            assert len(x) == want, (name, len(x), want)
            wav = os.path.join(keep_wav or tmp, name + ".wav")
            ogg = os.path.join(outdir, name + ".ogg")
            # lossy coding can overshoot sharp peaks: lower the level until the
            # decoded file stays below -0.5 dBFS
            for _ in range(6):
                write_wav(wav, x)
                subprocess.run(["oggenc", "-Q", "-q", "4", "-s", str(serial), "-o", ogg, wav],
                               check=True)
                peak, count = decoded_peak(ogg, tmp)
                if peak <= 0.944:
                    break
                x = x * (PEAK * 0.98 / peak)
            assert count == want, (name, count, want)
            print("%-7s %6d samples  %.3f s  decoded peak %.2f dBFS -> %s"
                  % (name, want, want / SR, 20 * math.log10(peak), ogg))


if __name__ == "__main__":
    main()
