# Makes assets/duck.png, assets/invunrable.png and assets/duck_die.png from the duck's pixel grids.
"""The duck, seen from the front, drawn as text pixel grids.

Each grid holds the left 16 columns of a 32 x 32 frame; the right half is
its mirror image. One character per pixel, see PALETTE. The invulnerable
outline frames and the 13 frames of the burning duck are derived in code
from frame 0 with a fixed random seed, so every run gives the same files.
"""
import os
import random

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")

PALETTE = {
    ".": (0, 0, 0),        # see-through
    "k": (26, 24, 38),     # outline
    "w": (255, 255, 255),  # feathers
    "y": (255, 240, 170),  # pale yellow feathers
    "s": (232, 196, 92),   # yellow shade
    "g": (196, 150, 62),   # wing feather lines
    "e": (30, 30, 60),     # eye
    "W": (255, 255, 255),  # eye shine
    "O": (204, 92, 18),    # beak edge
    "o": (255, 152, 28),   # beak
    "h": (255, 210, 120),  # beak shine
    "m": (128, 24, 36),    # open mouth
    "t": (244, 104, 124),  # tongue
    "F": (196, 84, 14),    # foot webbing / edge
    "f": (255, 146, 30),   # orange foot
    "R": (150, 18, 22),    # red foot edge
    "r": (236, 44, 40),    # red foot
}

# Frame 0: beak closed, wings folded, orange feet.
DUCK0 = """
................
................
..........kkkkkk
........kkwwwwww
.......kwwwwwwww
......kwwwweewww
......kwwweWewww
......kwwweeewww
......kwwwweewww
......kwwwwwOOOO
......kwwwwOoohh
......kwwwOooooo
......kwwwOOOOOO
.......kwwwOoooo
.....kkwwwwwOOOO
....kwwwwwwwwwww
...kyysswwwwwwww
..kyyyyswwwwwwww
..kyygyyswwwwwww
..kyyygyswwwwwww
..kyygyyswwwwwww
..kyyygyswwwwwww
..kyyyyswwwwwwww
..ksyyyswwwwwwww
...ksssyywwwwwww
...ksyyyyyywwwww
....ksyyyyyyyyww
.....kksyyyyyyyy
.......kkFfFkkkk
.......kfffffk..
......kfFfFfffk.
................
"""

# Beak half open (frames 1 and 3): rows 9..15 replace those of frame 0.
BEAK_HALF = """
......kwwwwwOOOO
......kwwwwOoohh
......kwwwOooooo
......kwwwOOOOOO
......kwwwOmmmmm
.......kwwwOoooo
.....kkwwwwwOOOO
"""

# Frame 2: beak wide open, wings spread, red feet.
DUCK2 = """
................
................
..........kkkkkk
........kkwwwwww
.k.....kwwwwwwww
.kk...kwwwweewww
.kyk..kwwweWewww
.kyyk.kwwweeewww
.kgyykkwwwweewww
.kygyykwwwwwOOOO
.kyygyykwwwOoohh
..kyygyykwOooooo
..kyyygyykOOOOOO
...kyyyyykOmmmmm
...kkyyysswOmmtt
....kksssswOmttt
....kwwwwwwwOooo
...kwwwwwwwwwOOO
...kwwwwwwwwwwww
..kywwwwwwwwwwww
..kyywwwwwwwwwww
..kyywwwwwwwwwww
..kyywwwwwwwwwww
..ksyywwwwwwwwww
...ksyyywwwwwwww
...ksyyyyyywwwww
....ksyyyyyyyyww
.....kksyyyyyyyy
.......kkRrRkkkk
.......krrrrrk..
......krRrRrrrk.
................
"""

# Frame 3: beak half open, wings lifted a little from the body.
WINGS_UP = """
...kyyssswwwwwww
..kyyyyyswwwwwww
.kyyygyyswwwwwww
.kyyyygyswwwwwww
.kyyygyyswwwwwww
..kyyygysswwwwww
..kyyyysswwwwwww
..ksyyysyywwwwww
"""


def parse(text):
    rows = [r for r in text.strip("\n").split("\n")]
    for i, r in enumerate(rows):
        assert len(r) == 16, "row %d has width %d: %r" % (i, len(r), r)
    return rows


def mirror(rows):
    return [r + r[::-1] for r in rows]


def to_array(rows):
    assert len(rows) == 32, len(rows)
    a = np.zeros((32, 32, 3), np.uint8)
    for y, r in enumerate(rows):
        for x, ch in enumerate(r):
            a[y, x] = PALETTE[ch]
    return a


def duck_frames():
    f0 = parse(DUCK0)
    half = parse(BEAK_HALF)
    f1 = f0[:9] + half + f0[16:]
    f2 = parse(DUCK2)
    up = parse(WINGS_UP)
    f3 = f1[:16] + up + f1[24:]
    return [to_array(mirror(f)) for f in (f0, f1, f2, f3)]


def silhouette(a):
    return a.max(axis=2) > 0


def erode(m):
    """4-neighbour erosion; outside the frame counts as empty."""
    p = np.pad(m, 1)
    return m & p[:-2, 1:-1] & p[2:, 1:-1] & p[1:-1, :-2] & p[1:-1, 2:]


def outline_frames(f0):
    """The duck's outline alone: a 2-pixel ring just inside the silhouette."""
    sil = silhouette(f0)
    inner1 = erode(sil)
    inner2 = erode(inner1)
    outer = sil & ~inner1
    ring2 = inner1 & ~inner2
    colours = [
        ((255, 40, 32), (255, 150, 130)),   # red
        ((255, 140, 16), (255, 206, 120)),  # orange
        ((255, 236, 24), (255, 250, 170)),  # yellow
        ((236, 40, 236), (255, 160, 250)),  # magenta
    ]
    frames = []
    for c_out, c_in in colours:
        a = np.zeros((32, 32, 3), np.uint8)
        a[outer] = c_out
        a[ring2] = c_in
        frames.append(a)
    return frames


def fire_colour(v):
    """Heat 0..1 to a flame colour: dark red, red, orange, yellow, white."""
    stops = [
        (0.0, (90, 16, 10)),
        (0.3, (200, 30, 10)),
        (0.55, (255, 110, 10)),
        (0.8, (255, 210, 40)),
        (1.0, (255, 255, 210)),
    ]
    v = min(max(v, 0.0), 1.0)
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if v <= b:
            t = (v - a) / (b - a)
            return tuple(int(round(ca[i] + (cb[i] - ca[i]) * t)) for i in range(3))
    return stops[-1][1]


def die_frames(f0, seed=1977):
    rng = random.Random(seed)
    sil = silhouette(f0)
    ys, xs = np.nonzero(sil)
    top, bottom = ys.min(), ys.max()
    h = bottom - top
    # a fixed noise field for the flames' flicker, one per frame
    noise = [[[rng.random() for _ in range(32)] for _ in range(32)] for _ in range(13)]
    base = f0.astype(np.float32)
    frames = []

    # 0..3: the duck catches fire, flames climb from the feet to the head
    for i in range(4):
        a = base.copy()
        level = bottom - (i + 1) * h / 4.0 - 2  # flame front
        scorch = 0.15 + 0.2 * i
        a *= np.array([1.0, 1.0 - scorch, 1.0 - 1.6 * scorch * 0.8], np.float32).clip(0.2, 1)
        out = a.clip(0, 255).astype(np.uint8)
        for y in range(32):
            for x in range(32):
                if not sil[y, x]:
                    continue
                d = (y - level) / 6.0 + noise[i][y][x] * 0.9 - 0.45
                if d > 0:
                    heat = min(1.0, 0.35 + d * 0.6)
                    out[y, x] = fire_colour(heat)
        # tongues of flame licking above the front
        for _ in range(6 + 4 * i):
            x = rng.choice(list(xs))
            colmask = np.nonzero(sil[:, x])[0]
            y0 = max(int(level), int(colmask.min()))
            length = rng.randint(2, 3 + i)
            for k in range(length):
                y = y0 - k
                if 1 <= y <= 30 and not sil[y, x] or (1 <= y <= 30 and y < level):
                    if 1 <= y <= 30:
                        out[y, x] = fire_colour(0.9 - k / (length + 1.0) * 0.7)
        frames.append(out)

    # 4..7: a ball of flame, flaring up then burning down to embers
    flare = [1.0, 1.0, 0.8, 0.55]
    for j in range(4):
        i = 4 + j
        out = np.zeros((32, 32, 3), np.uint8)
        cx = xs.mean()
        grow = [2, 3, 2, 1][j]
        for y in range(1, 31):
            for x in range(1, 31):
                inside = sil[y, x]
                near = False
                if not inside:
                    for dy in range(-grow, grow + 1):
                        yy = y + dy + 2  # flames rise: look below
                        for dx in range(-grow, grow + 1):
                            xx = x + dx
                            if 0 <= yy < 32 and 0 <= xx < 32 and sil[yy, xx]:
                                near = True
                if not (inside or near):
                    continue
                n = noise[i][y][x]
                if near and n < 0.45:
                    continue
                # hotter in the middle and low down
                core = 1.0 - abs(x - cx) / 16.0
                low = (y - top) / float(h)
                heat = flare[j] * (0.35 + 0.45 * core + 0.2 * low) + (n - 0.5) * 0.45
                if near:
                    heat *= 0.75
                if heat < 0.12:
                    continue
                out[y, x] = fire_colour(heat)
        frames.append(out)

    # 8..12: dissolving into scattered specks that drift out and fade
    pts = [(y, x) for y, x in zip(ys, xs)]
    rng.shuffle(pts)
    cy = (top + bottom) / 2.0
    cx = xs.mean()
    specks = []
    for (y, x) in pts:
        ang_dx = (x - cx) + rng.uniform(-3, 3)
        ang_dy = (y - cy) + rng.uniform(-3, 3) - 4
        norm = max(1.0, (ang_dx ** 2 + ang_dy ** 2) ** 0.5)
        speed = rng.uniform(1.0, 3.0)
        specks.append((y, x, ang_dy / norm * speed, ang_dx / norm * speed, rng.random()))
    for j in range(5):
        i = 8 + j
        out = np.zeros((32, 32, 3), np.uint8)
        keep = 0.55 - j * 0.1  # fraction of specks still glowing
        t = j + 1
        for (y, x, vy, vx, r) in specks:
            if r > keep:
                continue
            ny = int(round(y + vy * t))
            nx = int(round(x + vx * t))
            if 1 <= ny <= 30 and 1 <= nx <= 30:
                heat = 0.85 - j * 0.16 + (r - 0.3) * 0.4
                out[ny, nx] = fire_colour(max(0.05, heat))
        frames.append(out)
    return frames


def lift(a):
    """No visible pixel may be darker than 16 in every channel."""
    vis = a.max(axis=2) > 0
    dark = vis & (a.max(axis=2) < 16)
    a[dark] = np.maximum(a[dark], 16)
    return a


def sheet(frames):
    return Image.fromarray(np.concatenate([lift(f) for f in frames], axis=1), "RGB")


def check_margin(frames):
    for f in frames:
        sil = silhouette(f)
        assert not sil[0].any() and not sil[31].any()
        assert not sil[:, 0].any() and not sil[:, 31].any()


def main():
    ducks = duck_frames()
    outl = outline_frames(ducks[0])
    die = die_frames(ducks[0])
    assert len(die) == 13
    for group in (ducks, outl, die):
        check_margin(group)
    sheet(ducks).save(os.path.join(ASSETS, "duck.png"))
    sheet(outl).save(os.path.join(ASSETS, "invunrable.png"))
    sheet(die).save(os.path.join(ASSETS, "duck_die.png"))


if __name__ == "__main__":
    main()
