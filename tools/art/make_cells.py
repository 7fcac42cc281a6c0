# Makes assets/egg_web_cracks.png (the eight cell pictures) and assets/floor_tile.png.
"""Cell pictures, one 32 x 32 frame per cell code:

0 empty, 1 egg, 2 web, 3 feather, 4..7 four crack patterns.

The egg is a text pixel grid (left 16 columns typed, mirrored); the feather is
drawn pixel by pixel; the web and the cracks are hand-placed lines drawn at 1x.
Black (0,0,0) is see-through; every frame keeps a 1-pixel empty margin.
The floor tile is white so the game can tint it; it has no black pixel.
"""
import os

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")

PALETTE = {
    ".": (0, 0, 0),
    "k": (34, 30, 40),     # outline
    "W": (255, 255, 255),  # shine
    "w": (246, 238, 214),  # egg shell
    "c": (226, 210, 174),  # shell, shaded
    "d": (194, 172, 128),  # shell, deep shade
    "p": (206, 176, 128),  # speckle
}

EGG = """
................
................
................
................
.............kkk
...........kkwww
..........kwwwww
.........kwwwwww
........kwwwwwww
........kwwWWwww
.......kwwWWWwww
.......kwwWWwwww
......kcwwWwwwww
......kcwwwwwwww
......kcwwwwwwww
.....kccwwwwwwww
.....kcwwwwwwwww
.....kcwwwwwwwww
.....kccwwwwwwww
.....kccwwwwwwww
.....kdccwwwwwww
.....kdccwwwwwww
.....kdcccwwwwww
......kdccwwwwww
......kdcccwwwww
.......kddcccccc
.......kkddccccc
........kkdddddd
..........kkkddd
.............kkk
................
................
"""

# Speckles on the shell, placed by hand so they do not mirror.
EGG_SPECKLES = [(18, 9), (21, 13), (13, 17), (19, 19), (23, 21), (16, 24), (11, 22)]

# Cracks: each a list of jagged polylines, hand-placed in a 32 x 32 frame.
CRACKS = [
    # 4: one long crack corner to corner with two short branches
    [
        [(3, 5), (7, 8), (9, 7), (12, 12), (15, 13), (17, 17), (21, 19), (23, 24), (28, 27)],
        [(12, 12), (11, 16), (13, 19)],
        [(21, 19), (25, 17), (27, 18)],
    ],
    # 5: a star burst from an impact point
    [
        [(16, 15), (14, 11), (15, 8), (13, 4)],
        [(16, 15), (20, 12), (23, 12), (27, 8)],
        [(16, 15), (20, 18), (21, 22), (25, 25)],
        [(16, 15), (12, 18), (10, 17), (5, 21)],
        [(16, 15), (15, 20), (16, 24), (14, 28)],
        [(16, 15), (11, 13), (6, 12)],
    ],
    # 6: two separate cracks running across the tile
    [
        [(2, 9), (6, 10), (8, 8), (12, 9), (15, 12), (19, 11), (22, 13)],
        [(15, 12), (16, 15)],
        [(10, 22), (13, 21), (16, 23), (19, 22), (22, 25), (25, 24), (29, 26)],
        [(19, 22), (20, 19)],
    ],
    # 7: a broken ring with short radial cracks (a heavy blow)
    [
        [(9, 10), (13, 7), (18, 7), (22, 9), (24, 14), (23, 19), (20, 23), (15, 24), (10, 22), (8, 17), (9, 13)],
        [(13, 7), (11, 3)],
        [(24, 14), (29, 13)],
        [(20, 23), (23, 28)],
        [(8, 17), (3, 19)],
        [(18, 7), (21, 4)],
        [(15, 24), (14, 29)],
        [(16, 15), (18, 13), (17, 11)],
        [(16, 15), (14, 17)],
    ],
]

CRACK_DARK = (26, 24, 28)
CRACK_LIGHT = (128, 128, 134)


def parse(text, width):
    rows = text.strip("\n").split("\n")
    assert len(rows) == 32, len(rows)
    for i, r in enumerate(rows):
        assert len(r) == width, "row %d has width %d" % (i, len(r))
    return rows


def grid_frame(text, mirror):
    rows = parse(text, 16 if mirror else 32)
    if mirror:
        rows = [r + r[::-1] for r in rows]
    a = np.zeros((32, 32, 3), np.uint8)
    for y, r in enumerate(rows):
        for x, ch in enumerate(r):
            a[y, x] = PALETTE[ch]
    return a


def egg_frame():
    a = grid_frame(EGG, True)
    # the shine sits on the upper left only
    right = a[:, 16:]
    right[np.all(right == PALETTE["W"], axis=2)] = PALETTE["w"]
    for (x, y) in EGG_SPECKLES:
        a[y, x] = PALETTE["p"]
    return a


def feather_frame():
    """A soft white feather lying diagonally: vane, quill and angled barbs,
    with two small splits in the vane. Drawn pixel by pixel, then outlined."""
    import math
    bx, by, tx, ty = 7.0, 27.0, 26.0, 4.0          # base of the vane, tip
    L = math.hypot(tx - bx, ty - by)
    ux, uy = (tx - bx) / L, (ty - by) / L            # along the quill
    nx, ny = -uy, ux                                 # across it
    vane = np.zeros((32, 32), bool)
    colour = np.zeros((32, 32, 3), np.uint8)
    for y in range(1, 31):
        for x in range(1, 31):
            px, py = x + 0.5 - bx, y + 0.5 - by
            u = (px * ux + py * uy) / L              # 0 at the base, 1 at the tip
            v = px * nx + py * ny                    # signed distance from the quill
            if u < -0.28 or u > 1.0:
                continue
            if u < 0.0:                              # the bare quill below the vane
                if abs(v) < 0.75:
                    vane[y, x] = True
                    colour[y, x] = (150, 128, 104)
                continue
            half = (6.6 if v > 0 else 5.4) * math.sin(math.pi * min(1.0, u * 1.05)) ** 0.7
            if v > 0 and 0.38 < u < 0.45 and v > half - 2.2:
                continue                             # a split in the vane
            if v < 0 and 0.62 < u < 0.68 and -v > half - 1.8:
                continue
            if abs(v) > half:
                continue
            vane[y, x] = True
            if abs(v) < 0.7 and u < 0.93:
                colour[y, x] = (214, 202, 182)       # quill
            elif (u * L - abs(v) * 0.9) % 3.2 < 0.9:
                colour[y, x] = (188, 204, 236)       # barb line
            elif v < 0:
                colour[y, x] = (226, 234, 250)       # shaded half
            else:
                colour[y, x] = (252, 253, 255)
    p = np.pad(vane, 1)
    near = p[:-2, 1:-1] | p[2:, 1:-1] | p[1:-1, :-2] | p[1:-1, 2:]
    edge = near & ~vane
    edge[0, :] = edge[31, :] = edge[:, 0] = edge[:, 31] = False
    colour[edge] = PALETTE["k"]
    return colour


def web_frame():
    """A cobweb: eight spokes and sagging rings, mid-grey so it shows on a bright floor."""
    img = Image.new("RGB", (32, 32))
    d = ImageDraw.Draw(img)
    c = (140, 145, 156)
    hi = (196, 200, 210)
    cx, cy = 15.5, 15.5
    import math
    angles = [math.radians(a) for a in (8, 52, 95, 137, 184, 226, 272, 318)]
    spokes = []
    for a in angles:
        spokes.append((math.cos(a), math.sin(a)))
    for (dx, dy) in spokes:
        d.line([(cx, cy), (cx + dx * 15, cy + dy * 15)], fill=c)
    for r in (4.0, 7.5, 11.0, 14.0):
        pts = []
        for i, (dx, dy) in enumerate(spokes + spokes[:1]):
            pts.append((cx + dx * r, cy + dy * r))
        # each strand sags a little towards the centre between spokes
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            mx, my = (x0 + x1) / 2.0, (y0 + y1) / 2.0
            mx += (cx - mx) * 0.18
            my += (cy - my) * 0.18
            d.line([(x0, y0), (mx, my), (x1, y1)], fill=c)
    a = np.array(img)
    # a few dew-drop glints where strands cross
    for (x, y) in ((20, 12), (11, 20), (24, 22), (9, 9)):
        if a[y, x].max() > 0:
            a[y, x] = hi
    a[0, :] = 0
    a[31, :] = 0
    a[:, 0] = 0
    a[:, 31] = 0
    return a


def crack_frame(lines):
    img = Image.new("RGB", (32, 32))
    d = ImageDraw.Draw(img)
    # a light lip below/right of each crack, like a chipped edge catching the light
    for pl in lines:
        d.line([(x, y + 1) for x, y in pl], fill=CRACK_LIGHT)
    for pl in lines:
        d.line(pl, fill=CRACK_DARK)
    a = np.array(img)
    a[0, :] = 0
    a[31, :] = 0
    a[:, 0] = 0
    a[:, 31] = 0
    return a


def floor_tile():
    a = np.full((32, 32, 3), 255, np.uint8)
    a[31, :] = (150, 150, 150)   # bevel, bottom
    a[:, 31] = (150, 150, 150)   # bevel, right
    a[30, 1:31] = (206, 206, 206)
    a[1:31, 30] = (206, 206, 206)
    # small mark in the top-left corner
    for (x, y) in ((2, 2), (3, 2), (4, 2), (2, 3), (2, 4)):
        a[y, x] = (170, 170, 170)
    return a


def lift(a):
    vis = a.max(axis=2) > 0
    dark = vis & (a.max(axis=2) < 16)
    a[dark] = np.maximum(a[dark], 16)
    return a


def main():
    frames = [
        np.zeros((32, 32, 3), np.uint8),
        egg_frame(),
        web_frame(),
        feather_frame(),
    ] + [crack_frame(c) for c in CRACKS]
    for f in frames:
        vis = f.max(axis=2) > 0
        assert not vis[0].any() and not vis[31].any()
        assert not vis[:, 0].any() and not vis[:, 31].any()
    sheet = np.concatenate([lift(f) for f in frames], axis=1)
    Image.fromarray(sheet, "RGB").save(os.path.join(ASSETS, "egg_web_cracks.png"))
    tile = floor_tile()
    assert tile.max(axis=2).min() > 16
    Image.fromarray(tile, "RGB").save(os.path.join(ASSETS, "floor_tile.png"))


if __name__ == "__main__":
    main()
