# Makes the game's icons from the duck: the desktop's in desktop/icons/ (PNGs at 16..256 px and an SVG)
# and the web app's in web/icons/ (192 and 512 px, and a 512 px one for masked shapes).
"""The icon is the duck of the game, seen from the front.

From 32 px up it is the game's own duck sprite (frame 0 of make_duck.py),
enlarged by whole pixel multiples so it stays crisp. At 16 and 48 px a
halved duck, drawn here as its own grid, keeps the eyes, beak and wings
readable where shrinking the big one would blur them. The SVG draws the
32 px sprite as squares, so it scales to any size without blurring.
Transparent pixels stay transparent: an icon sits on any background.

A phone may cut an installed web app's icon to a circle or a rounded
square: the masked icon stands the duck, smaller, on the title panel's
blue, inside the middle 80 % that every such shape keeps.
"""
import os

import numpy as np
from PIL import Image

import make_duck

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "..", "desktop", "icons")
WEB_ICONS = os.path.join(HERE, "..", "..", "web", "icons")

# Left 8 columns of the 16 px duck; the right half is the mirror image. Colours as in make_duck.
SMALL_DUCK = """
........
.....kkk
....kwww
...kwwew
...kwpwO
...kwwOo
...kwwwO
..kkwwww
.kyswwww
kyygswww
kyyyswww
kyygswww
.ksyyyww
..kksyyy
....kffk
........
"""

# Icon size: (grid, whole-pixel enlargement).
SIZES = {16: ("small", 1), 32: ("big", 1), 48: ("small", 3), 64: ("big", 2), 128: ("big", 4), 256: ("big", 8)}
# The web app's icons, of the big duck: the sizes browsers ask of an installable page.
WEB_SIZES = {192: 6, 512: 16}
# The masked icon: 512 px of the title panel's colour with the duck at 10x (320 px) in its middle.
MASKED_SIZE, MASKED_FACTOR, PANEL = 512, 10, (30, 30, 80)


def small_duck():
    rows = [r for r in SMALL_DUCK.strip("\n").split("\n")]
    assert len(rows) == 16
    for i, r in enumerate(rows):
        assert len(r) == 8, "row %d has width %d: %r" % (i, len(r), r)
    return grid_to_rgba([r + r[::-1] for r in rows])


def big_duck():
    rows = make_duck.mirror(make_duck.parse(make_duck.DUCK0))
    return grid_to_rgba(rows)


def grid_to_rgba(rows):
    a = np.zeros((len(rows), len(rows[0]), 4), np.uint8)
    for y, r in enumerate(rows):
        for x, ch in enumerate(r):
            if ch != ".":
                a[y, x] = make_duck.PALETTE[ch] + (255,)
    return a


def enlarge(a, factor):
    return a.repeat(factor, axis=0).repeat(factor, axis=1)


def on_panel(a, size):
    """The picture in the middle of a square of the panel's colour, its see-through pixels showing the panel."""
    square = np.zeros((size, size, 4), np.uint8)
    square[:, :] = PANEL + (255,)
    top = (size - a.shape[0]) // 2
    left = (size - a.shape[1]) // 2
    opaque = a[:, :, 3] > 0
    square[top:top + a.shape[0], left:left + a.shape[1]][opaque] = a[opaque]
    return square


def save(picture, folder, name):
    Image.fromarray(picture, "RGBA").save(os.path.join(folder, name), optimize=True)


def svg(a):
    """One square per pixel, neighbours of one colour on a row merged into one rectangle."""
    h, w = a.shape[:2]
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- The Plinx duck: the game\'s 32 x 32 sprite, pixel for pixel. -->',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
        'shape-rendering="crispEdges">' % (w * 8, h * 8, w, h),
    ]
    for y in range(h):
        x = 0
        while x < w:
            if a[y, x, 3] == 0:
                x += 1
                continue
            end = x
            while end < w and np.array_equal(a[y, end], a[y, x]):
                end += 1
            r, g, b = (int(v) for v in a[y, x, :3])
            parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>' % (x, y, end - x, r, g, b))
            x = end
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    os.makedirs(ICONS, exist_ok=True)
    grids = {"small": small_duck(), "big": big_duck()}
    for size, (grid, factor) in SIZES.items():
        picture = enlarge(grids[grid], factor)
        assert picture.shape[:2] == (size, size), (size, picture.shape)
        save(picture, ICONS, "plinx-%d.png" % size)
    with open(os.path.join(ICONS, "plinx.svg"), "w") as f:
        f.write(svg(grids["big"]))

    os.makedirs(WEB_ICONS, exist_ok=True)
    for size, factor in WEB_SIZES.items():
        picture = enlarge(grids["big"], factor)
        assert picture.shape[:2] == (size, size), (size, picture.shape)
        save(picture, WEB_ICONS, "plinx-%d.png" % size)
    save(on_panel(enlarge(grids["big"], MASKED_FACTOR), MASKED_SIZE), WEB_ICONS, "plinx-masked-%d.png" % MASKED_SIZE)


if __name__ == "__main__":
    main()
