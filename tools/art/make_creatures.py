# Makes assets/baddies.png, assets/bonuses.png and assets/arrows.png from the text pixel grids in tools/art/grids/.
"""
Grid files (tools/art/grids/*.txt):

    # comment
    = NAME [mirror] [outline=C] [from=BASE] [flipx] [flipy] [swap=abc:xyz]
    ...30 rows...

Each sprite is typed as the 30 x 30 inside of its 32 x 32 frame; the script adds the
1-pixel empty margin around it.  One character per pixel, '.' is see-through, other
letters come from PALETTE below.  With `mirror` only the left 15 columns are typed and
the right half is their mirror image.  `outline=C` draws a 1-pixel outline in colour C
around every filled area (4-neighbourhood), so the grids only hold the fills and the
inner lines; colours listed in `bare=...` get no outline (thin legs).  `from=BASE`
starts from another sprite's grid (before its outline) and then takes lines of the
form `NN ROW` that replace row NN (half rows if the base was mirrored), then optional
flips and a letter swap.
"""
import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GRIDS = os.path.join(HERE, "grids")
ASSETS = os.path.join(ROOT, "assets")

INNER = 30   # typed pixels per side
CELL = 32    # frame size

PALETTE = {
    "k": (20, 20, 20),      # outline
    "w": (255, 255, 255),   # white
    "W": (205, 210, 222),   # light grey
    "g": (150, 153, 168),   # grey
    "G": (102, 104, 120),   # dark grey
    "h": (58, 58, 70),      # very dark grey
    "r": (235, 48, 48),     # red
    "R": (160, 22, 38),     # dark red
    "p": (255, 150, 135),   # light red
    "m": (245, 100, 165),   # pink
    "o": (255, 150, 30),    # orange
    "O": (205, 92, 18),     # dark orange
    "q": (255, 208, 120),   # light orange
    "y": (255, 226, 52),    # yellow
    "Y": (212, 160, 20),    # dark yellow
    "l": (255, 250, 180),   # light yellow
    "e": (72, 196, 62),     # green
    "E": (30, 126, 48),     # dark green
    "f": (168, 242, 122),   # light green
    "P": (206, 222, 74),    # pear yellow-green
    "Q": (146, 164, 36),    # dark pear
    "b": (64, 128, 238),    # blue
    "B": (36, 66, 168),     # dark blue
    "c": (160, 214, 255),   # light blue
    "n": (156, 94, 46),     # brown
    "N": (98, 56, 26),      # dark brown
    "v": (40, 28, 58),      # near-black purple
    "V": (86, 62, 120),     # dark purple
    "u": (158, 132, 205),   # lavender (outline of the dark creatures)
    "t": (36, 48, 54),      # near-black teal
    "T": (74, 96, 104),     # dark teal
    "s": (128, 200, 188),   # light teal (outline of the stalk creature)
    "U": (158, 132, 205),   # lavender, for lines drawn without an outline
    "j": (40, 28, 58),      # near-black purple, for lines drawn without an outline
    # swappable duck colours (the power ducks): main, dark, light
    "a": (72, 196, 62),
    "A": (30, 126, 48),
    "z": (168, 242, 122),
}

DUCK_COLOURS = {
    "green": {"a": (72, 200, 64), "A": (28, 124, 46), "z": (170, 245, 125)},
    "blue": {"a": (66, 132, 240), "A": (34, 62, 165), "z": (160, 214, 255)},
    "yellow": {"a": (255, 222, 48), "A": (205, 150, 18), "z": (255, 250, 185)},
}


def fail(msg):
    sys.exit("make_creatures: " + msg)


def parse_file(path, sprites):
    """Reads one grid file into sprites: name -> dict(grid=[30 strings], outline=char|None)."""
    name = None
    opts = {}
    rows = []

    def finish():
        if name is None:
            return
        sprites[name] = build(name, opts, rows, sprites, path)

    with open(path) as fh:
        for lineno, raw in enumerate(fh, 1):
            line = raw.rstrip("\n").rstrip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("="):
                finish()
                parts = line[1:].split()
                name = parts[0]
                opts = {"where": "%s:%d" % (os.path.basename(path), lineno)}
                for p in parts[1:]:
                    if "=" in p:
                        key, val = p.split("=", 1)
                        opts[key] = val
                    else:
                        opts[p] = True
                rows = []
            else:
                if name is None:
                    fail("%s:%d: row before any sprite header" % (path, lineno))
                rows.append((lineno, line.split()[0] if not opts.get("from") else line))
    finish()


def build(name, opts, rows, sprites, path):
    where = opts["where"]
    mirror = bool(opts.get("mirror"))
    if "from" in opts:
        base = sprites.get(opts["from"])
        if base is None:
            fail("%s: unknown base sprite %s" % (where, opts["from"]))
        grid = list(base["grid"])
        mirror = base["mirror"]
        outline = opts.get("outline", base["outline"])
        for lineno, line in rows:
            num, text = line.split()
            r = int(num)
            want = INNER // 2 if mirror else INNER
            if len(text) != want:
                fail("%s:%d: row %d of %s has %d pixels, expected %d" % (path, lineno, r, name, len(text), want))
            grid[r] = text + text[::-1] if mirror else text
    else:
        outline = opts.get("outline")
        want = INNER // 2 if mirror else INNER
        if len(rows) != INNER:
            fail("%s: %s has %d rows, expected %d" % (where, name, len(rows), INNER))
        grid = []
        for lineno, text in rows:
            if len(text) != want:
                fail("%s:%d: a row of %s has %d pixels, expected %d" % (path, lineno, name, len(text), want))
            grid.append(text + text[::-1] if mirror else text)
    if opts.get("flipx"):
        grid = [row[::-1] for row in grid]
    if opts.get("flipy"):
        grid = grid[::-1]
    if "swap" in opts:
        src, dst = opts["swap"].split(":")
        table = str.maketrans(src, dst)
        grid = [row.translate(table) for row in grid]
    for row in grid:
        for ch in row:
            if ch != "." and ch not in PALETTE:
                fail("%s: %s uses unknown colour %r" % (where, name, ch))
    bare = opts.get("bare", base["bare"] if "from" in opts else "")
    return {"grid": grid, "outline": outline, "mirror": mirror, "bare": bare}


def render(sprite, palette=PALETTE):
    """Returns a 32 x 32 RGB image of one sprite with its outline and margin."""
    grid = [list(row) for row in sprite["grid"]]
    oc = sprite["outline"]
    if oc:
        out = [row[:] for row in grid]
        for y in range(INNER):
            for x in range(INNER):
                if grid[y][x] != ".":
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < INNER and 0 <= ny < INNER and grid[ny][nx] not in "." + sprite["bare"]:
                        out[y][x] = oc
                        break
        # a fill on the edge of the typed area would lose its outline: refuse it
        for y in range(INNER):
            for x in (0, INNER - 1):
                if grid[y][x] not in "." + sprite["bare"] or grid[x][y] not in "." + sprite["bare"]:
                    fail("a sprite with outline has a fill on its edge at %d,%d" % (x, y))
        grid = out
    img = Image.new("RGB", (CELL, CELL), (0, 0, 0))
    px = img.load()
    for y in range(INNER):
        for x in range(INNER):
            ch = grid[y][x]
            if ch != ".":
                px[x + 1, y + 1] = palette[ch]
    return img


def sheet(frames, cols):
    rows = (len(frames) + cols - 1) // cols
    img = Image.new("RGB", (cols * CELL, rows * CELL), (0, 0, 0))
    for i, f in enumerate(frames):
        img.paste(f, ((i % cols) * CELL, (i // cols) * CELL))
    return img


def check(img, path):
    px = img.load()
    for y in range(img.height):
        for x in range(img.width):
            c = px[x, y]
            if c != (0, 0, 0) and max(c) < 16:
                fail("%s: visible pixel too dark at %d,%d" % (path, x, y))
    for fy in range(img.height // CELL):
        for fx in range(img.width // CELL):
            for i in range(CELL):
                for (x, y) in ((i, 0), (i, CELL - 1), (0, i), (CELL - 1, i)):
                    if px[fx * CELL + x, fy * CELL + y] != (0, 0, 0):
                        fail("%s: frame margin not empty" % path)


def save(img, name, size):
    if img.size != size:
        fail("%s is %dx%d, expected %dx%d" % (name, img.width, img.height, size[0], size[1]))
    path = os.path.join(ASSETS, name)
    check(img, path)
    img.save(path, "PNG", optimize=False)
    print("wrote", os.path.relpath(path, ROOT))


BADDIES = [
    "spider0", "spider1", "diamond0", "diamond1", "stalk0", "stalk1",
    "eyeball0", "eyeball1", "knife0", "knife1", "fangs0", "fangs1",
    "frog0", "frog1", "pincer0", "pincer1", "fox0", "fox1", "bee0", "bee1",
]
FRUIT = ["cherry", "orange", "apple", "banana", "pear"]


def main():
    sprites = {}
    for fname in ("baddies.txt", "bonuses.txt", "arrows.txt"):
        parse_file(os.path.join(GRIDS, fname), sprites)
    os.makedirs(ASSETS, exist_ok=True)

    save(sheet([render(sprites[n]) for n in BADDIES], 4), "baddies.png", (128, 160))

    bonus = [render(sprites[n]) for n in FRUIT]
    for colour in ("green", "blue", "yellow"):
        pal = dict(PALETTE)
        pal.update(DUCK_COLOURS[colour])
        bonus.append(render(sprites["duck"], pal))
    bonus.append(render(sprites["flag"]))
    save(sheet(bonus, 9), "bonuses.png", (288, 32))

    # one arrow pointing up-right, the other three are its mirror images
    up_right = render(sprites["arrow"])
    up_left = up_right.transpose(Image.FLIP_LEFT_RIGHT)
    down_right = up_right.transpose(Image.FLIP_TOP_BOTTOM)
    down_left = up_left.transpose(Image.FLIP_TOP_BOTTOM)
    save(sheet([down_left, down_right, up_left, up_right], 4), "arrows.png", (128, 32))


if __name__ == "__main__":
    main()
