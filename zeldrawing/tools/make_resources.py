#!/usr/bin/env python3
"""Makes the icon store of zeldrawing in ../res (pal resource layout).

    icon/<id>.ico     the icon groups of icons.table: the light look (1-396, 401, 402, 408,
                      414-422) and the dark look (the id + 1000, for the ids the table lists);
                      groups 1-50 hold a 16 x 16 and a 32 x 32 image, 391 one of 15 x 13, the
                      others one of 16 x 16
    bitmap/<id>.bmp   bitmaps 1001-1015 (14 pixels wide, except 1003 and the drag strip 1015)
    png/9000.png      the 12 x 18 caption logo

Each icon is the image icons.table names for its id: an icon of the Breeze theme (the light look
from "breeze", the dark look from "breeze-dark", both in /usr/share/icons, package
breeze-icon-theme), rasterised by rsvg-convert (package librsvg2-bin); or one of the few pictures
drawn here where no theme icon fits. scripts/setup.sh installs both packages. Run it again after
changing it or the table:
    python3 zeldrawing/tools/make_resources.py
"""

import colorsys
import os
import shutil
import struct
import subprocess
import sys
import zlib

import icon_uses

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "res"))

CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c if len(c) == 4 else (*c, 255))

    def get(self, x, y):
        return tuple(self.px[y * self.w + x])

    def rect(self, x0, y0, x1, y1, c):
        """Fills x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, thick=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.rect(x0, y0, x0 + thick, y0 + thick, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, width, c):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - width <= d <= r:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        """Fills the pixels whose centre lies inside the polygon."""
        n = len(pts)
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(n):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(self.w):
                    if xs[i] <= x + 0.5 < xs[i + 1]:
                        self.set(x, y, c)

    def scaled(self, k):
        out = Canvas(self.w * k, self.h * k)
        for y in range(out.h):
            for x in range(out.w):
                out.px[y * out.w + x] = list(self.get(x // k, y // k))
        return out


# --- digits, 3 x 5 -------------------------------------------------------------------------

DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
}


def text(cv, s, x, y, c):
    for ch in s:
        for row, bits in enumerate(DIGITS[ch]):
            for col, b in enumerate(bits):
                if b == "#":
                    cv.set(x + col, y + row, c)
        x += 4


def text_width(s):
    return len(s) * 4 - 1


# --- colours -------------------------------------------------------------------------------


def hue_colour(n, light, sat):
    h = (n * 0.618033988749895) % 1.0
    r, g, b = colorsys.hls_to_rgb(h, light, sat)
    return (round(r * 255), round(g * 255), round(b * 255))


def rounded_tile(cv, fill, border):
    w, h = cv.w, cv.h
    cv.rect(1, 1, w - 1, h - 1, fill)
    for x in range(2, w - 2):
        cv.set(x, 0, border)
        cv.set(x, h - 1, border)
    for y in range(2, h - 2):
        cv.set(0, y, border)
        cv.set(w - 1, y, border)
    for x, y in ((1, 1), (w - 2, 1), (1, h - 2), (w - 2, h - 2)):
        cv.set(x, y, border)


# --- pictures drawn here, where no theme icon fits ------------------------------------------

LIGHT_INK = (23, 43, 77)
DARK_INK = (238, 238, 238)

# Bold capitals, 9 pixels high, for the language buttons.
LETTERS = {
    "E": ["#####", "#####", "##...", "##...", "####.", "##...", "##...", "#####", "#####"],
    "N": ["##...##", "##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##",
          "##...##"],
    "T": ["######", "######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "H": ["##..##", "##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##", "##..##"],
}


def d_letters(cv, word, ink):
    """A short word in the capitals above, one pixel apart, in the middle."""
    width = sum(len(LETTERS[ch][0]) for ch in word) + len(word) - 1
    x, y0 = (cv.w - width) // 2, (cv.h - 9) // 2
    for ch in word:
        for row, bits in enumerate(LETTERS[ch]):
            for col, b in enumerate(bits):
                if b == "#":
                    cv.set(x + col, y0 + row, ink)
        x += len(LETTERS[ch][0]) + 1


def d_dots(cv, first, second):
    if first:
        cv.disc(5, 8, 3.2, (214, 40, 88))
    if second:
        cv.disc(11, 8, 3.2, (7, 119, 204))


def d_change(cv, ink):
    """The Change button of the order grids: a blue key with a white pencil, drawn on light and
    dark rows alike."""
    rounded_tile(cv, (7, 119, 204), (4, 84, 150))
    white = (255, 255, 255)
    cv.line(4, 10, 9, 5, white, 2)
    cv.polygon([(3, 11), (5, 13), (2.5, 13.5)], white)
    cv.rect(10, 3, 12, 5, white)
    cv.set(12, 5, white)
    cv.set(10, 2, white)


DRAWN = {
    "screen-flag-first": lambda cv, ink: d_dots(cv, True, False),
    "screen-flag-second": lambda cv, ink: d_dots(cv, False, True),
    "screen-flag-both": lambda cv, ink: d_dots(cv, True, True),
    "letters-en": lambda cv, ink: d_letters(cv, "EN", ink),
    "letters-th": lambda cv, ink: d_letters(cv, "TH", ink),
    "change": d_change,
}

# --- theme icons -----------------------------------------------------------------------------

ICON_ROOT = "/usr/share/icons"
LIGHT_THEME, DARK_THEME = "breeze", "breeze-dark"
CATEGORIES = ("actions", "status", "places", "devices", "mimetypes", "apps", "emblems", "categories")


def theme_file(theme, name, size):
    """The theme's SVG of the icon drawn for `size` pixels, or the nearest size it has."""
    sizes = sorted((16, 22, 32, 48, 64), key=lambda s: (abs(s - size), s))
    for category in CATEGORIES:
        for s in sizes:
            path = os.path.join(ICON_ROOT, theme, category, str(s), name + ".svg")
            if os.path.exists(path):
                return path
    raise SystemExit("no icon %r in the theme %r (is breeze-icon-theme installed?)" % (name, theme))


def png_canvas(data):
    """Decodes an 8-bit RGBA, non-interlaced PNG (as rsvg-convert writes them)."""
    pos, chunks = 8, []
    width = height = 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise SystemExit("unexpected PNG from rsvg-convert")
        elif tag == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * 4
    cv = Canvas(width, height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        for x in range(width):
            cv.px[y * width + x] = list(line[x * 4:x * 4 + 4])
        prev = line
    return cv


def theme_canvas(theme, name, w, h):
    """The theme icon rasterised to fit w x h, centred on a clear canvas of that size."""
    side = min(w, h)
    path = theme_file(theme, name, side)
    data = subprocess.run(["rsvg-convert", "-w", str(side), "-h", str(side), path], check=True,
                          stdout=subprocess.PIPE).stdout
    icon = png_canvas(data)
    cv = Canvas(w, h)
    x0, y0 = (w - side) // 2, (h - side) // 2
    for y in range(side):
        for x in range(side):
            cv.px[(y0 + y) * w + x0 + x] = icon.px[y * side + x]
    return cv


# Icons drawn at a size other than 16 x 16.
SIZES = {391: (15, 13)}


def draw_icon(icon_id, image, w, h):
    """One image of an icon: `image` as the table gives it, drawn w x h in the icon's look (ids
    above 1000 are the dark look)."""
    dark = icon_id > 1000
    if image.startswith("draw:"):
        cv = Canvas(w, h)
        DRAWN[image[5:]](cv, DARK_INK if dark else LIGHT_INK)
        return cv if (w, h) == (16, 16) else cv.scaled(w // 16)
    theme, _, name = image.rpartition(":")
    return theme_canvas(theme or (DARK_THEME if dark else LIGHT_THEME), name, w, h)


# --- file formats --------------------------------------------------------------------------


def png_bytes(cv):
    raw = b"".join(b"\x00" + bytes(v for p in cv.px[y * cv.w:(y + 1) * cv.w] for v in p) for y in range(cv.h))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w, cv.h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bytes(canvases):
    images = [png_bytes(c) for c in canvases]
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for cv, data in zip(canvases, images):
        entries += struct.pack("<BBBBHHII", cv.w % 256, cv.h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return head + entries + b"".join(images)


def bmp_bytes(cv, background):
    row = (cv.w * 3 + 3) & ~3
    size = 54 + row * cv.h
    out = bytearray(b"BM" + struct.pack("<IHHI", size, 0, 0, 54))
    out += struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 24, 0, row * cv.h, 2835, 2835, 0, 0)
    for y in range(cv.h - 1, -1, -1):
        line = bytearray()
        for x in range(cv.w):
            r, g, b, a = cv.get(x, y)
            if a == 0:
                r, g, b = background
            line += bytes((b, g, r))
        out += line + b"\x00" * (row - len(line))
    return bytes(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# --- the store -----------------------------------------------------------------------------


def bitmap(bitmap_id):
    n = bitmap_id - 1000
    if bitmap_id == 1015:
        # Drag images for an image list: four 27-pixel frames on the mask colour.
        cv = Canvas(108, 18)
        for i in range(4):
            x = i * 27
            cv.rect(x + 3, 2, x + 24, 16, hue_colour(i + 3, 0.85, 0.6))
            for yy in (5, 9, 13):
                cv.rect(x + 6, yy, x + 6 + 4 * (i + 2), yy + 1, LIGHT_INK)
        return cv, (255, 0, 255)
    w = 28 if bitmap_id == 1003 else 14
    cv = Canvas(w, 14)
    for frame in range(w // 14):
        x = frame * 14
        cv.rect(x, 0, x + 14, 14, hue_colour(n, 0.88, 0.5))
        cv.rect(x + 1, 1, x + 13, 13, hue_colour(n + frame, 0.55, 0.55))
        text(cv, "%02d" % n, x + 3, 5, (255, 255, 255))
    return cv, (255, 255, 255)


def logo():
    cv = Canvas(12, 18)
    cv.polygon([(11, 0), (3, 12), (5, 13), (12, 3)], (238, 238, 238))
    cv.polygon([(11, 0), (7, 4), (8, 6), (12, 3)], (20, 151, 245))
    cv.line(3, 12, 1, 17, (238, 238, 238))
    return cv


def main():
    table = icon_uses.read_table()
    for sub in ("icon", "bitmap", "png"):
        shutil.rmtree(os.path.join(OUT, sub), ignore_errors=True)
    images = 0
    for icon_id, (image, _) in sorted(table.items()):
        w, h = SIZES.get(icon_id % 1000, (16, 16))
        sizes = [(w, h), (2 * w, 2 * h)] if icon_id <= 50 else [(w, h)]
        canvases = [draw_icon(icon_id, image, sw, sh) for sw, sh in sizes]
        images += len(canvases)
        write(os.path.join(OUT, "icon", "%d.ico" % icon_id), ico_bytes(canvases))
    for bitmap_id in range(1001, 1016):
        cv, background = bitmap(bitmap_id)
        write(os.path.join(OUT, "bitmap", "%d.bmp" % bitmap_id), bmp_bytes(cv, background))
    write(os.path.join(OUT, "png", "9000.png"), png_bytes(logo()))
    print("%d icon groups, %d icon images, 15 bitmaps, 1 PNG in %s" % (len(table), images, OUT))


if __name__ == "__main__":
    sys.exit(main())
