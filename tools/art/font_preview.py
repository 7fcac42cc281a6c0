# Checks the format of assets/font.txt and renders it to a PNG preview (all glyphs + sample text).
"""Usage: /usr/bin/python3 tools/art/font_preview.py [font.txt] [out.png]
Exits non-zero if the file is malformed: 12 bands '@ 32'..'@ 120', each followed by
exactly 16 lines of 71 characters made of '#', '.' and single separating spaces."""
import os
import sys

from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SAMPLES = ["I'M 100% FREEWARE!", "** HIGH SCORES **", "* GAME OVER *", "Final Score: 012345",
           "Press left or right CONTROL key to play.", "ZAPH................ 98760",
           "The quick brown fox jumps over the lazy dog.", "(a+b)*c=[d]/e; {x<y>z} \"#$&@\\^_`|~"]


def load(path):
    """Returns {code: 16 strings of 8 chars}; raises ValueError on any format problem."""
    glyphs = {}
    band = None
    rows = []
    lines = open(path).read().split("\n")
    for n, line in enumerate(lines, 1):
        if line.startswith(";") or line.strip() == "":
            continue
        if line.startswith("@"):
            if band is not None and len(rows) != 16:
                raise ValueError("band @%d has %d lines" % (band, len(rows)))
            band = int(line[1:].strip())
            expect = 32 + 8 * (len(glyphs) // 8)
            if band != expect:
                raise ValueError("line %d: band @%d, expected @%d" % (n, band, expect))
            rows = []
            for k in range(8):
                glyphs[band + k] = []
            continue
        if band is None:
            raise ValueError("line %d: data before first band" % n)
        if len(line) != 71 or set(line) - set("#. ") \
                or any(line[9 * k + 8] != " " for k in range(7)) or " " in line.replace(" ", "", 7)[:64]:
            raise ValueError("line %d: bad glyph row %r" % (n, line))
        if len(rows) >= 16:
            raise ValueError("line %d: band @%d has more than 16 lines" % (n, band))
        rows.append(line)
        for k in range(8):
            glyphs[band + k].append(line[9 * k: 9 * k + 8])
    if band is None or len(rows) != 16:
        raise ValueError("last band incomplete")
    if sorted(glyphs) != list(range(32, 128)):
        raise ValueError("expected codes 32..127, got %d glyphs" % len(glyphs))
    if any("#" in r for r in glyphs[32]):
        raise ValueError("space glyph is not empty")
    return glyphs


def draw_text(img, glyphs, text, x0, y0, scale, ink):
    px = img.load()
    for i, ch in enumerate(text):
        g = glyphs.get(ord(ch), glyphs[127])
        for y in range(16):
            for x in range(8):
                if g[y][x] == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            px[x0 + (i * 8 + x) * scale + dx, y0 + y * scale + dy] = ink


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets", "font.txt")
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/font_preview.png"
    try:
        glyphs = load(src)
    except ValueError as e:
        print("FONT FORMAT ERROR:", e)
        sys.exit(1)
    print("format OK: 96 glyphs")
    W = 720
    H = 6 + 12 * 2 * 18 + 8 + len(SAMPLES) * 18 + 8 + len(SAMPLES) * 50 + 8
    img = Image.new("RGB", (W, H), (40, 44, 60))
    px = img.load()
    # glyph table at scale 2, with a faint cell grid marking baseline row 10
    for band in range(12):
        for k in range(8):
            code = 32 + band * 8 + k
            bx, by = 8 + k * 40, 6 + band * 36
            for y in range(16):
                for x in range(8):
                    c = (70, 76, 100) if y != 10 else (90, 70, 70)
                    if glyphs[code][y][x] == "#":
                        c = (250, 250, 250)
                    for d in range(4):
                        px[bx + 2 * x + d % 2, by + 2 * y + d // 2] = c
    y = 6 + 12 * 36 + 8
    for s in SAMPLES:
        draw_text(img, glyphs, s, 8, y, 1, (255, 230, 120))
        y += 18
    y += 8
    for s in SAMPLES:
        draw_text(img, glyphs, s[:29], 8, y, 3, (140, 230, 255))
        y += 50
    img.save(out)
    print("wrote", out)


if __name__ == "__main__":
    main()
