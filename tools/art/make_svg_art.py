# Makes the two large pictures from hand-written SVG: assets/logo.png and assets/big_duck.png.
"""Rasterises each SVG at 4x with rsvg-convert on a transparent background,
then shrinks it to its size: box filter on premultiplied alpha, a pixel is
opaque in its own colour where coverage is at least 50% and black (see-through)
elsewhere, and no visible pixel is left darker than 16."""
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
SCALE = 4
# source, picture, width, height
PICTURES = [
    ("logo.svg", "logo.png", 376, 76),  # the hand-lettered title
    ("big_duck.svg", "big_duck.png", 247, 275),  # the running duck of the title screen
]


def render(svg, w, h, scale):
    with tempfile.TemporaryDirectory() as tmp:
        big = os.path.join(tmp, "big.png")
        subprocess.run(["rsvg-convert", "-w", str(w * scale), "-h", str(h * scale),
                        "-f", "png", "-o", big, svg], check=True)
        rgba = np.array(Image.open(big).convert("RGBA")).astype(np.float64) / 255.0
    assert rgba.shape[:2] == (h * scale, w * scale), rgba.shape
    return rgba


def finish(rgba, w, h, scale):
    a = rgba[..., 3:4]
    pre = np.concatenate([rgba[..., :3] * a, a], axis=2)
    box = pre.reshape(h, scale, w, scale, 4).mean(axis=(1, 3))
    cov = box[..., 3]
    rgb = np.zeros((h, w, 3))
    vis = cov >= 0.5
    rgb[vis] = box[vis, :3] / cov[vis, None]
    out = np.round(rgb * 255).clip(0, 255).astype(np.uint8)
    out[~vis] = 0
    dark = vis & (out.max(axis=2) < 16)
    out[dark] = np.maximum(out[dark], 16)
    return out


def main():
    for source, picture, w, h in PICTURES:
        rgba = render(os.path.join(HERE, source), w, h, SCALE)
        out = finish(rgba, w, h, SCALE)
        Image.fromarray(out, "RGB").save(os.path.join(ASSETS, picture))


if __name__ == "__main__":
    main()
