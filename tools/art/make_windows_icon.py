# Makes assets/plinx.ico, the Windows program's icon, from the duck's first frame in assets/duck.png.
"""The duck at the sizes Windows asks for: the taskbar, the title bar, Explorer's views.

Each size is the 32 x 32 frame enlarged by a whole factor with square pixels, then reduced to the
size by averaging, so the pixel art stays sharp where the size allows it. Black is see-through.
"""
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
SIZES = [16, 24, 32, 48, 64, 128, 256]
FRAME = 32


def duck_frame():
    sheet = np.array(Image.open(os.path.join(ASSETS, "duck.png")).convert("RGB"))
    rgb = sheet[:, :FRAME]
    alpha = np.where(rgb.max(axis=2) > 0, 255, 0).astype(np.uint8)
    return Image.fromarray(np.dstack([rgb, alpha]), "RGBA")


def at_size(frame, size):
    factor = max(1, -(-size // FRAME))
    enlarged = frame.resize((FRAME * factor, FRAME * factor), Image.NEAREST)
    if enlarged.size[0] == size:
        return enlarged
    # Premultiplied while averaging, so see-through black does not darken the outline.
    return enlarged.convert("RGBa").resize((size, size), Image.BOX).convert("RGBA")


def main():
    frame = duck_frame()
    images = [at_size(frame, size) for size in SIZES]
    images[-1].save(os.path.join(ASSETS, "plinx.ico"), format="ICO", sizes=[(s, s) for s in SIZES],
                    append_images=images[:-1])


if __name__ == "__main__":
    main()
