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
    # 7: a crack from the lower left corner forking in two towards the top and the right edge,
    # with a wedge chipped out of the floor where the two arms part
    [
        [(2, 29), (5, 26), (7, 26), (9, 22), (12, 20), (14, 20), (16, 16)],
        [(16, 16), (16, 12), (18, 10), (18, 7), (21, 4), (22, 2)],
        [(16, 16), (20, 16), (22, 14), (25, 15), (27, 13), (29, 13)],
        [(9, 22), (6, 20), (5, 17)],
        [(18, 10), (14, 8), (12, 9)],
    ],
]

# Chipped-out pieces (filled polygons) per crack pattern, in the same order as CRACKS.
CHIPS = [[], [], [], [[(16, 16), (16, 12), (18, 10), (20, 12), (22, 14), (20, 16)]]]

CRACK_DARK = (26, 24, 28)
CRACK_LIGHT = (150, 148, 156)
CHIP_FACE = (92, 90, 98)   # the rough broken face inside a chipped-out piece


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


def crack_frame(lines, chips):
    """A crack drawn as a bevelled fracture: a dark 1-pixel core, with a light 1-pixel chipped
    edge below a flat stretch or right of a steep one, so it reads on dark and bright floors."""
    core = Image.new("L", (32, 32))
    lip = Image.new("L", (32, 32))
    dc, dl = ImageDraw.Draw(core), ImageDraw.Draw(lip)
    for pl in lines:
        dc.line(pl, fill=255)
        for (x0, y0), (x1, y1) in zip(pl, pl[1:]):
            ox, oy = (0, 1) if abs(x1 - x0) >= abs(y1 - y0) else (1, 0)
            dl.line([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy)], fill=255)
    chip = Image.new("L", (32, 32))
    dh = ImageDraw.Draw(chip)
    for poly in chips:
        dh.polygon(poly, fill=255)
        dl.polygon([(x + 1, y + 1) for x, y in poly], fill=255)
    chip = np.array(chip) > 0
    # the chip's face: its inside, one pixel in from the dark rim on every side
    p = np.pad(chip, 1)
    face = chip & p[:-2, 1:-1] & p[2:, 1:-1] & p[1:-1, :-2] & p[1:-1, 2:]
    core = (np.array(core) > 0) | chip
    lip = (np.array(lip) > 0) & ~core
    a = np.zeros((32, 32, 3), np.uint8)
    a[lip] = CRACK_LIGHT
    a[core] = CRACK_DARK
    a[face] = CHIP_FACE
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
    ] + [crack_frame(c, h) for c, h in zip(CRACKS, CHIPS)]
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
