#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the main icon: three numbered file sheets in a stack, the front one labelled 0001.

One set of shapes on a 32 x 32 grid gives every file, so they always show the same picture:
  data/icons/zorvel.svg      the shapes as vectors
  data/icons/zorvel-N.png    the shapes scaled to N x N and sampled at pixel centres, a 4-bit palette of the
                             classic 16 colours, for each of the sizes desktops look for (SIZES); below 32 the
                             same stack is laid out on the pixel grid itself, so that outlines stay one pixel
                             wide, with lines for the digits, which would not be readable there
Run it from anywhere after changing the picture, and commit the files.
"""

import pathlib
import struct
import zlib

SIZE = 32
# The hicolor theme's usual sizes: panels, menus, Alt+Tab, docks and HiDPI screens each pick one.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# The classic 16-colour palette; the PNG keeps the ones the picture uses, after a transparent index 0.
COLOURS = {
    "black": (0x00, 0x00, 0x00), "maroon": (0x80, 0x00, 0x00), "green": (0x00, 0x80, 0x00),
    "olive": (0x80, 0x80, 0x00), "navy": (0x00, 0x00, 0x80), "purple": (0x80, 0x00, 0x80),
    "teal": (0x00, 0x80, 0x80), "silver": (0xC0, 0xC0, 0xC0), "gray": (0x80, 0x80, 0x80),
    "red": (0xFF, 0x00, 0x00), "lime": (0x00, 0xFF, 0x00), "yellow": (0xFF, 0xFF, 0x00),
    "blue": (0x00, 0x00, 0xFF), "fuchsia": (0xFF, 0x00, 0xFF), "aqua": (0x00, 0xFF, 0xFF),
    "white": (0xFF, 0xFF, 0xFF),
}

DIGITS = {  # 3 x 5 pixel font
    "0": ("111", "101", "101", "101", "111"),
    "1": ("010", "110", "010", "010", "111"),
    "2": ("111", "001", "111", "100", "111"),
    "3": ("111", "001", "111", "001", "111"),
}


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def sheet(x, y, w, h, fold, fill, band):
    """A sheet with a dog-eared top-right corner, a black outline and a coloured band at its top."""
    outer = [(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)]
    inner = [(x + 1, y + 1), (x + w - fold - 0.5, y + 1), (x + w - 1, y + fold + 0.5), (x + w - 1, y + h - 1),
             (x + 1, y + h - 1)]
    flap_outer = [(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)]
    flap_inner = [(x + w - fold + 1, y + 2.5), (x + w - fold + 1, y + fold - 1), (x + w - 2.5, y + fold - 1)]
    return [
        ("gray", [(px + 1, py + 1) for px, py in outer]),  # shadow
        ("black", outer),
        (fill, inner),
        (band, rect(x + 1, y + 1, w - fold - 2, 3)),
        ("black", flap_outer),
        ("silver", flap_inner),
    ]


def small_picture(size):
    """The stack on a grid of size x size pixels: whole-pixel places, one-pixel outlines."""
    step = round(size * 4 / 32)
    width, height = size - 2 * step - 2, size - 2 * step - 1
    fold = max(3, round(size * 6 / 32))
    band = max(1, round(size * 3 / 32))
    shapes = []
    shapes += sheet(1, 0, width, height, fold, "silver", "teal")
    shapes += sheet(1 + step, step, width, height, fold, "silver", "teal")
    x, y = 1 + 2 * step, 2 * step
    shapes += sheet(x, y, width, height, fold, "white", "navy")
    rows = range(y + band + 3, y + height - 1, 2)
    for i, row in enumerate(rows):
        colour = "navy" if i == 0 else "gray"
        shapes.append((colour, rect(x + 2, row, width - 4 - (2 if i == len(rows) - 1 else 0), 1)))
    return shapes


def label(text, x, y, colour):
    shapes = []
    for i, ch in enumerate(text):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    shapes.append((colour, rect(x + 4 * i + col, y + row, 1, 1)))
    return shapes


def picture():
    shapes = []
    shapes += sheet(1, 0, 19, 22, 6, "silver", "teal")
    shapes += sheet(5, 4, 19, 22, 6, "silver", "teal")
    shapes += sheet(9, 8, 20, 23, 6, "white", "navy")
    shapes += label("0001", 11, 14, "navy")
    for row in (22, 25, 28):
        shapes.append(("gray", rect(11, row, 14 if row < 28 else 9, 1)))
    return shapes


def inside(polygon, px, py):
    hit = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def write_png(path, shapes, size, grid_size=SIZE):
    used = {colour for colour, _ in shapes}
    names = [name for name in COLOURS if name in used]
    assert len(names) <= 15, "a 4-bit palette keeps 15 colours next to transparency"
    index = {name: i + 1 for i, name in enumerate(names)}
    scale = grid_size / size
    grid = [[0] * size for _ in range(size)]
    for colour, polygon in shapes:
        for y in range(size):
            for x in range(size):
                if inside(polygon, (x + 0.5) * scale, (y + 0.5) * scale):
                    grid[y][x] = index[colour]
    palette = bytes([0, 0, 0]) + b"".join(bytes(COLOURS[name]) for name in names)
    raw = b"".join(b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in grid)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
                     + chunk(b"PLTE", palette) + chunk(b"tRNS", b"\0") + chunk(b"IDAT", zlib.compress(raw, 9))
                     + chunk(b"IEND", b""))


def write_svg(path, shapes):
    def number(v):
        return f"{v:g}"

    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
             f'viewBox="0 0 {SIZE} {SIZE}">']
    for colour, polygon in shapes:
        points = " ".join(f"{number(x)},{number(y)}" for x, y in polygon)
        lines.append(f'  <polygon fill="#{"%02x%02x%02x" % COLOURS[colour]}" points="{points}"/>')
    lines.append("</svg>")
    path.write_text("\n".join(lines) + "\n")


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    shapes = picture()
    for size in SIZES:
        if size < SIZE:
            write_png(out / f"zorvel-{size}.png", small_picture(size), size, size)
        else:
            write_png(out / f"zorvel-{size}.png", shapes, size)
    write_svg(out / "zorvel.svg", shapes)


if __name__ == "__main__":
    main()
