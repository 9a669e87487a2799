#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Quillamet's icon and the drive list's glyphs into resources/.

Every picture is a list of flat shapes in a 16-colour palette, so one drawing
gives the 32 x 32 icon MAINICON (a 4-bit .ico with a 1-bit mask), the larger
hicolor PNGs (drawn again at their own size, not scaled up), the smaller ones
(each pixel the mean of 4 x 4 samples, so that one-unit outlines still show)
and an SVG.
Python 3 alone: no extra modules.

    scripts/make-icons.py [RESOURCES_FOLDER]    (default: resources/ beside scripts/)
"""

import math
import os
import struct
import sys
import zlib

APP_ID = "io.github.quillamet.Quillamet"

# The classic 16-colour palette, in its usual order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = None


# Shapes. Coordinates are in drawing units (the picture is `units` wide); a
# pixel takes the colour of the last shape that holds its centre.

class Rect:
    def __init__(self, x0, y0, x1, y1, colour):
        self.box, self.colour = (x0, y0, x1, y1), colour

    def holds(self, x, y):
        x0, y0, x1, y1 = self.box
        return x0 <= x < x1 and y0 <= y < y1

    def svg(self):
        x0, y0, x1, y1 = self.box
        return f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}"'


class Ring:
    """A filled circle, or a ring when inner > 0 (the hole shows what lies below)."""

    def __init__(self, cx, cy, outer, colour, inner=0.0):
        self.cx, self.cy, self.outer, self.inner, self.colour = cx, cy, outer, inner, colour

    def holds(self, x, y):
        d = math.hypot(x - self.cx, y - self.cy)
        return self.inner <= d < self.outer

    def svg(self):
        def circle(r):
            return (f"M{self.cx - r},{self.cy} a{r},{r} 0 1,0 {2 * r},0 "
                    f"a{r},{r} 0 1,0 {-2 * r},0 ")
        path = circle(self.outer) + (circle(self.inner) if self.inner > 0 else "")
        return f'<path fill-rule="evenodd" d="{path.strip()}"'


class Sector:
    """The part of a ring between two angles (degrees, clockwise from 3 o'clock)."""

    def __init__(self, cx, cy, outer, inner, a0, a1, colour):
        self.ring = Ring(cx, cy, outer, colour, inner)
        self.a0, self.a1, self.colour = a0, a1, colour

    def holds(self, x, y):
        if not self.ring.holds(x, y):
            return False
        a = math.degrees(math.atan2(y - self.ring.cy, x - self.ring.cx)) % 360
        return (a - self.a0) % 360 < (self.a1 - self.a0) % 360

    def svg(self):
        r, cx, cy = self.ring, self.ring.cx, self.ring.cy

        def at(radius, angle):
            t = math.radians(angle)
            return f"{cx + radius * math.cos(t):.3f},{cy + radius * math.sin(t):.3f}"
        large = 1 if (self.a1 - self.a0) % 360 > 180 else 0
        d = (f"M{at(r.outer, self.a0)} A{r.outer},{r.outer} 0 {large},1 {at(r.outer, self.a1)} "
             f"L{at(r.inner, self.a1)} A{r.inner},{r.inner} 0 {large},0 {at(r.inner, self.a0)} Z")
        return f'<path d="{d}"'


class Polygon:
    def __init__(self, points, colour):
        self.points, self.colour = points, colour

    def holds(self, x, y):
        inside = False
        n = len(self.points)
        for i in range(n):
            (x0, y0), (x1, y1) = self.points[i], self.points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
        return inside

    def svg(self):
        return '<polygon points="' + " ".join(f"{x},{y}" for x, y in self.points) + '"'


def framed(x0, y0, x1, y1, edge, fill, width=1):
    """A rectangle with an edge of the given width."""
    return [Rect(x0, y0, x1, y1, edge), Rect(x0 + width, y0 + width, x1 - width, y1 - width, fill)]


def bevelled(x0, y0, x1, y1, fill, light=WHITE, shadow=GREY, outline=BLACK):
    """A raised box: a dark outline, light top and left edges, shaded bottom and right."""
    return [Rect(x0, y0, x1, y1, outline), Rect(x0, y0, x1 - 1, y1 - 1, light),
            Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, shadow), Rect(x0 + 1, y0 + 1, x1 - 2, y1 - 2, fill)]


# The pictures.

def program_icon():
    """A bromide (a portrait card with a picture) and the game disc before it."""
    shapes = []
    # The card, with its white margin and black edge.
    shapes += framed(2, 1, 21, 28, BLACK, WHITE)
    # Its picture: a portrait against the sky, the sun and a hill.
    shapes += [Rect(4, 3, 19, 21, BLUE), Rect(4, 3, 19, 7, NAVY), Ring(16, 7.5, 2.6, YELLOW),
               Polygon([(4, 21), (4, 15), (10, 12), (19, 16), (19, 21)], GREEN),
               Ring(11.5, 11.5, 3.6, BLACK), Ring(11.5, 11.5, 2.7, PURPLE),
               Polygon([(5, 21), (6, 17.5), (8.5, 15.5), (14.5, 15.5), (17, 17.5), (18, 21)], BLACK),
               Polygon([(6, 21), (7, 18), (9, 16.5), (14, 16.5), (16, 18), (17, 21)], PURPLE)]
    # The caption strip under the picture.
    shapes += [Rect(5, 23, 15, 24, GREY), Rect(5, 25, 12, 26, GREY)]
    # The disc: silver, with light and colour in its sheen, and a clear hole.
    cx, cy = 22.5, 21.5
    shapes += [Ring(cx, cy, 9.5, BLACK, 1.6), Ring(cx, cy, 8.6, SILVER, 1.6),
               Sector(cx, cy, 8.6, 3.2, 205, 240, WHITE), Sector(cx, cy, 8.6, 3.2, 25, 60, WHITE),
               Sector(cx, cy, 8.6, 3.2, 240, 254, AQUA), Sector(cx, cy, 8.6, 3.2, 60, 74, FUCHSIA),
               Ring(cx, cy, 3.2, GREY, 1.6), Ring(cx, cy, 2.5, WHITE, 1.6)]
    # The quill that names the program, laid across the top right corner.
    shapes += [Polygon([(30.5, 0.5), (26, 2), (21.5, 6), (19, 10.5), (22, 9), (26.5, 6.5), (29.5, 3)], BLACK),
               Polygon([(29.5, 1.5), (26.2, 2.9), (22.5, 6.2), (20.8, 9.0), (23.5, 7.6), (26.8, 5.4)], WHITE),
               Polygon([(29.8, 1.2), (20.0, 10.2), (19.3, 11.4), (20.6, 10.6)], GREY)]
    return 32, shapes


def removable_glyph():
    """A USB memory stick."""
    shapes = [Rect(1, 6, 5, 11, BLACK), Rect(1, 7, 5, 10, SILVER), Rect(2, 8, 3, 9, GREY),
              Rect(3, 8, 4, 9, GREY)]
    shapes += bevelled(5, 4, 15, 13, BLUE, light=AQUA, shadow=NAVY)
    shapes += [Rect(12, 7, 14, 9, RED), Rect(7, 6, 10, 7, NAVY)]
    return 16, shapes


def fixed_glyph():
    """A hard disk drive seen from the front."""
    shapes = bevelled(0, 4, 16, 12, SILVER)
    shapes += [Rect(2, 7, 10, 8, GREY), Rect(2, 8, 10, 9, WHITE), Rect(12, 8, 14, 9, LIME)]
    return 16, shapes


def network_glyph():
    """A drive with its cable to the network below."""
    shapes = bevelled(1, 1, 15, 8, SILVER)
    shapes += [Rect(3, 4, 9, 5, GREY), Rect(11, 4, 13, 5, LIME),
               Rect(7, 8, 9, 12, BLACK), Rect(0, 12, 16, 14, BLACK), Rect(1, 12, 15, 13, TEAL),
               Rect(6, 11, 10, 15, BLACK), Rect(7, 12, 9, 14, YELLOW)]
    return 16, shapes


def cdrom_glyph():
    """A compact disc."""
    cx = cy = 8
    shapes = [Ring(cx, cy, 7.6, BLACK, 1.3), Ring(cx, cy, 6.7, SILVER, 1.3),
              Sector(cx, cy, 6.7, 2.5, 200, 250, WHITE), Sector(cx, cy, 6.7, 2.5, 20, 70, WHITE),
              Sector(cx, cy, 6.0, 4.4, 250, 268, AQUA), Sector(cx, cy, 6.0, 4.4, 70, 88, FUCHSIA),
              Ring(cx, cy, 2.6, GREY, 1.3)]
    return 16, shapes


def ramdisk_glyph():
    """A memory module: chips on a green board, gold contacts below."""
    shapes = [Rect(0, 3, 16, 13, BLACK), Rect(1, 4, 15, 12, GREEN), Rect(1, 4, 15, 5, LIME)]
    for x in (2, 6, 10):
        shapes += [Rect(x, 6, x + 4 - 1, 10, BLACK), Rect(x, 6, x + 3, 7, GREY)]
    shapes += [Rect(7, 11, 8, 13, BLACK)]
    for x in range(1, 15, 2):
        if x != 7:
            shapes.append(Rect(x, 11, x + 1, 12, YELLOW))
    return 16, shapes


GLYPHS = {"removable": removable_glyph, "fixed": fixed_glyph, "network": network_glyph,
          "cdrom": cdrom_glyph, "ramdisk": ramdisk_glyph}


def render(picture, size):
    """The picture at size x size pixels: rows of palette indices, None where clear."""
    units, shapes = picture
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            x, y = (i + 0.5) * units / size, (j + 0.5) * units / size
            colour = CLEAR
            for shape in shapes:
                if shape.holds(x, y):
                    colour = shape.colour
            row.append(colour)
        rows.append(row)
    return rows


def render_smooth(picture, size, samples=4):
    """The picture at size x size pixels, each the mean of samples x samples
    points: rows of (red, green, blue, alpha), for sizes below the drawing's."""
    units, shapes = picture
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            total = [0, 0, 0, 0]
            for sj in range(samples):
                for si in range(samples):
                    x = (i + (si + 0.5) / samples) * units / size
                    y = (j + (sj + 0.5) / samples) * units / size
                    colour = CLEAR
                    for shape in shapes:
                        if shape.holds(x, y):
                            colour = shape.colour
                    if colour is not CLEAR:
                        for k, v in enumerate(PALETTE[colour]):
                            total[k] += v
                        total[3] += 255
            # Colour averaged over the covered samples only, so edges do not darken.
            covered = total[3] // 255
            rgb = tuple(round(v / covered) for v in total[:3]) if covered else (0, 0, 0)
            row.append(rgb + (round(total[3] / samples ** 2),))
        rows.append(row)
    return rows


# Writers.

def ico_bytes(rows):
    """One 4-bit image with its AND mask, as an .ico file."""
    size = len(rows)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom row first
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for i, colour in enumerate(row):
            index = 0 if colour is CLEAR else colour
            line[i // 2] |= index << (4 if i % 2 == 0 else 0)
            if colour is CLEAR:
                bits[i // 8] |= 0x80 >> (i % 8)
        xor += line
        mask += bits
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes(rows, indexed):
    """A PNG: 4-bit indexed with a clear entry (at most 15 colours), or 8-bit
    RGBA from palette indices or (red, green, blue, alpha) pixels."""
    height, width = len(rows), len(rows[0])
    if indexed:
        used = sorted({c for row in rows for c in row if c is not CLEAR})
        if len(used) > 15:
            raise ValueError("an indexed glyph has room for 15 colours and clear")
        slot = {c: n + 1 for n, c in enumerate(used)}
        plte = b"\0\0\0" + b"".join(bytes(PALETTE[c]) for c in used)
        raw = bytearray()
        for row in rows:
            line = bytearray((width + 1) // 2)
            for i, colour in enumerate(row):
                line[i // 2] |= (0 if colour is CLEAR else slot[colour]) << (4 if i % 2 == 0 else 0)
            raw += b"\0" + line
        ihdr = struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0)
        extra = png_chunk(b"PLTE", plte) + png_chunk(b"tRNS", b"\0")
    else:
        raw = bytearray()
        for row in rows:
            raw += b"\0"
            for colour in row:
                if isinstance(colour, tuple):
                    raw += bytes(colour)
                else:
                    raw += b"\0\0\0\0" if colour is CLEAR else bytes(PALETTE[colour]) + b"\xff"
        ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
        extra = b""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def svg_text(picture):
    units, shapes = picture
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{units}" height="{units}" '
             f'viewBox="0 0 {units} {units}">']
    for shape in shapes:
        r, g, b = PALETTE[shape.colour]
        lines.append(f'  {shape.svg()} fill="#{r:02x}{g:02x}{b:02x}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "w" if isinstance(data, str) else "wb"
    with open(path, mode, **({"encoding": "utf-8", "newline": "\n"} if mode == "w" else {})) as f:
        f.write(data)
    print(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    out = os.path.normpath(out)
    icon = program_icon()
    write(os.path.join(out, "MAINICON.ico"), ico_bytes(render(icon, 32)))
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        rows = render_smooth(icon, size) if size < icon[0] else render(icon, size)
        write(os.path.join(out, "hicolor", f"{size}x{size}", "apps", APP_ID + ".png"),
              png_bytes(rows, indexed=False))
    write(os.path.join(out, "hicolor", "scalable", "apps", APP_ID + ".svg"), svg_text(icon))
    for name, draw in GLYPHS.items():
        write(os.path.join(out, "glyphs", name + ".png"), png_bytes(render(draw(), 16), indexed=True))


if __name__ == "__main__":
    main()
