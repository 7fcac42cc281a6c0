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
    "p": (255, 178, 178),  # cheek blush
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
......kwppwwOOOO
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
......kwppwwOOOO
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
.kygyykwppwwOOOO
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
    """Heat 0..1 to a flame colour: deep red, red, orange, yellow, pale yellow."""
    stops = [
        (0.0, (110, 18, 12)),
        (0.3, (214, 40, 14)),
        (0.55, (255, 118, 14)),
        (0.8, (255, 206, 44)),
        (1.0, (255, 250, 200)),
    ]
    v = min(max(v, 0.0), 1.0)
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if v <= b:
            t = (v - a) / (b - a)
            return tuple(int(round(ca[i] + (cb[i] - ca[i]) * t)) for i in range(3))
    return stops[-1][1]


def value_noise(rng, cell):
    """Smooth 32 x 32 noise in 0..1: random values on a coarse lattice, bilinearly blended."""
    n = 32 // cell + 2
    lat = np.array([[rng.random() for _ in range(n)] for _ in range(n)])
    out = np.zeros((32, 32))
    for y in range(32):
        for x in range(32):
            fy, fx = y / float(cell), x / float(cell)
            iy, ix = int(fy), int(fx)
            ty, tx = fy - iy, fx - ix
            ty, tx = ty * ty * (3 - 2 * ty), tx * tx * (3 - 2 * tx)
            a = lat[iy, ix] * (1 - tx) + lat[iy, ix + 1] * tx
            b = lat[iy + 1, ix] * (1 - tx) + lat[iy + 1, ix + 1] * tx
            out[y, x] = a * (1 - ty) + b * ty
    return out


def flames(source, rng, reach, strength):
    """Flames rising from the pixels of `source`: heat is fed in at the source and
    carried upwards row by row, cooling by a random amount each row, so ragged
    tongues rise above it. `reach` (0..1) sets how slowly the flames cool.
    Returns (mask, colours): red at the edges, orange, a yellow core."""
    feed = value_noise(rng, 3)
    heat = np.zeros((33, 34))
    inner = erode(source)
    for y in range(31, -1, -1):
        for x in range(32):
            below = heat[y + 1, x:x + 3]  # columns x-1, x, x+1 (padded by one)
            carried = (below[0] + 2 * below[1] + below[2]) / 4.0
            carried *= reach * (0.78 + 0.3 * rng.random())
            fed = 0.0
            if source[y, x]:
                fed = (0.55 + 0.45 * feed[y, x]) * (1.0 if inner[y, x] else 0.62)
            heat[y, x + 1] = max(fed, carried)
    heat = heat[:32, 1:33] * strength
    mask = heat > 0.2
    mask[0, :] = mask[31, :] = mask[:, 0] = mask[:, 31] = False
    colours = np.zeros((32, 32, 3), np.uint8)
    for y in range(32):
        for x in range(32):
            if mask[y, x]:
                colours[y, x] = fire_colour((heat[y, x] - 0.2) / 0.8)
    return mask, colours


def char(a, amount):
    """Scorch the duck's colours towards soot by `amount` 0..1; eyes turn to white rings."""
    out = a.astype(np.float32)
    lum = out.mean(axis=2, keepdims=True)
    soot = np.concatenate([lum * 0.22 + 38, lum * 0.18 + 32, lum * 0.16 + 30], axis=2)
    out = out * (1 - amount) + soot * amount
    out = out.clip(0, 255).astype(np.uint8)
    out[~silhouette(a)] = 0
    eye = np.all(a == PALETTE["e"], axis=2)
    if amount > 0.5:
        out[eye] = (236, 236, 236)
    return out


def die_frames(f0, seed=1977):
    rng = random.Random(seed)
    sil = silhouette(f0)
    ys, xs = np.nonzero(sil)
    top, bottom = ys.min(), ys.max()
    h = bottom - top
    frames = []

    # 0..2: the duck catches fire; flames climb from the feet as it scorches
    for i, (front, scorch, reach) in enumerate(((0.8, 0.15, 0.8), (0.55, 0.45, 0.86), (0.3, 0.8, 0.9))):
        src = sil.copy()
        src[: int(top + front * h)] = False
        out = char(f0, scorch)
        fire, col = flames(src, rng, reach, 1.0)
        out[fire] = col[fire]
        frames.append(out)

    # 3..6: bursting into a ball of flame that swells and then sinks
    grow_steps = (1, 1, 1, 0)
    cut = (0.25, 0.4, 0.55, 0.6)        # the flames are fed below this height
    reach = (0.93, 0.94, 0.9, 0.84)
    strength = (1.1, 1.15, 1.0, 0.9)
    for j in range(4):
        src = sil.copy()
        for _ in range(grow_steps[j]):
            p = np.pad(src, 1)
            src = src | p[:-2, 1:-1] | p[2:, 1:-1] | p[1:-1, :-2] | p[1:-1, 2:]
        out = char(f0, 1.0) if j >= 2 else np.zeros((32, 32, 3), np.uint8)
        src[: int(top + cut[j] * h)] = False
        src[0, :] = src[31, :] = src[:, 0] = src[:, 31] = False
        fire, col = flames(src, rng, reach[j], strength[j])
        out[fire] = col[fire]
        frames.append(out)

    # 7: a charred duck with glowing embers and a last lick of flame
    out = char(f0, 1.0)
    glow = value_noise(rng, 3)
    for y in range(32):
        for x in range(32):
            if sil[y, x] and glow[y, x] > 0.68 and not np.all(out[y, x] == (236, 236, 236)):
                out[y, x] = fire_colour(0.3 + (glow[y, x] - 0.68) * 2.0)
    src = sil.copy()
    src[: int(top + 0.8 * h)] = False
    fire, col = flames(src, rng, 0.7, 0.8)
    out[fire] = col[fire]
    frames.append(out)

    # 8..12: the ashes crumble into specks that drift apart, glow and fade
    base = out.copy()
    pts = [(y, x) for y, x in zip(ys, xs)]
    rng.shuffle(pts)
    cy = (top + bottom) / 2.0
    cx = xs.mean()
    specks = []
    for (y, x) in pts:
        dx = (x - cx) * 0.9 + rng.uniform(-2.5, 2.5)
        dy = (y - cy) * 0.7 + rng.uniform(-2.5, 2.5) - 3.0
        norm = max(1.0, (dx * dx + dy * dy) ** 0.5)
        speed = rng.uniform(0.8, 2.6)
        specks.append((y, x, dy / norm * speed, dx / norm * speed, rng.random(), rng.random()))
    for j in range(5):
        out = np.zeros((32, 32, 3), np.uint8)
        keep = (0.8, 0.5, 0.3, 0.17, 0.08)[j]  # share of specks still visible
        t = (0.5, 1.6, 2.8, 4.0, 5.2)[j]
        for (y, x, vy, vx, r, hot) in specks:
            if r > keep:
                continue
            ny = int(round(y + vy * t + 0.12 * t * t * (hot - 0.6)))
            nx = int(round(x + vx * t))
            if 1 <= ny <= 30 and 1 <= nx <= 30:
                if hot > 0.62 + 0.04 * j:
                    out[ny, nx] = fire_colour(0.85 - 0.12 * j - 0.3 * (1 - hot))
                elif j == 0 and hot > 0.25:
                    out[ny, nx] = base[y, x]
                else:
                    g = int(120 - 10 * j + 50 * hot)
                    out[ny, nx] = (g, int(g * 0.92), int(g * 0.85))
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
