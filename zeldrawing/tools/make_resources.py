#!/usr/bin/env python3
"""Draws the icon store of zeldrawing into ../res (pal resource layout).

    icon/<id>.ico     icon groups: 1-396, 401, 402, 408, 414-422 (light look) and 192 ids
                      from 1001 up (dark look: 1001-1178, 1301, 1401, 1402, 1408, 1411,
                      1414-1422; 1411, the grids' Change button, reads on either look);
                      groups 1-50 hold a 16 x 16 and a 32 x 32 image, the others 16 x 16
    bitmap/<id>.bmp   bitmaps 1001-1015 (14 pixels wide, except 1003 and the drag strip 1015)
    png/9000.png      the 12 x 18 caption logo

Everything is drawn here from simple shapes; run it again after changing it:
    python3 zeldrawing/tools/make_resources.py
Only the standard library is used.
"""

import colorsys
import os
import shutil
import struct
import sys
import zlib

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


LIGHT_INK = (23, 43, 77)
DARK_INK = (238, 238, 238)
DARK_TILE = (44, 48, 74)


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


# --- glyphs for the ids whose use is known -------------------------------------------------


def g_close(cv, ink):
    w, h = cv.w, cv.h
    m = 3 if w >= 15 else 2
    span = min(w, h) - 2 * m - 1
    x0, y0 = (w - span - 1) // 2, (h - span - 1) // 2
    cv.line(x0, y0, x0 + span - 1, y0 + span - 1, ink, 2)
    cv.line(x0, y0 + span - 1, x0 + span - 1, y0, ink, 2)


def g_arrow_up(cv, ink):
    cv.polygon([(8, 2), (14, 9), (10, 9), (10, 14), (6, 14), (6, 9), (2, 9)], ink)


def g_chevron(cv, ink, up):
    for i in range(4):
        y = (9 - i) if up else (6 + i)
        cv.rect(4 + i, y, 6 + i, y + 2, ink)
        cv.rect(10 - i, y, 12 - i, y + 2, ink)


def g_search(cv, ink):
    cv.ring(6.5, 6.5, 5, 1.6, ink)
    cv.line(10, 10, 13, 13, ink, 2)


def g_refresh(cv, ink):
    cv.ring(8, 8, 6, 1.6, ink)
    cv.rect(8, 0, 16, 6, CLEAR)
    cv.polygon([(8, 1), (13, 4.5), (8, 8)], ink)


def g_export(cv, ink):
    for x in range(2, 12):
        cv.set(x, 14, ink)
    for y in range(6, 15):
        cv.set(2, y, ink)
        cv.set(11, y, ink)
    cv.line(6, 9, 12, 3, ink, 2)
    cv.polygon([(9, 1), (15, 1), (15, 7)], ink)


def g_lock(cv, ink, fill):
    cv.ring(8, 6, 4.5, 1.6, ink)
    cv.rect(3, 7, 13, 15, ink)
    cv.rect(4, 8, 12, 14, fill)
    cv.rect(7, 9, 9, 13, ink)


def g_cloud(cv, ink, fill):
    for c, grow in ((ink, 1.0), (fill, 0.0)):
        cv.disc(5.5, 9.5, 3.5 + grow, c)
        cv.disc(9, 7, 4.2 + grow, c)
        cv.disc(12, 10, 3 + grow, c)
        cv.rect(5, 9, 13, 13 + int(grow), c)


def g_clock(cv, ink, fill):
    cv.disc(8, 8, 7, ink)
    cv.disc(8, 8, 5.6, fill)
    cv.rect(7, 4, 9, 9, ink)
    cv.rect(8, 7, 12, 9, ink)


def g_menu(cv, ink):
    for y in (4, 7, 10):
        cv.rect(3, y, 13, y + 2, ink)


def g_check(cv, ink):
    cv.line(3, 8, 6, 11, ink, 2)
    cv.line(6, 11, 12, 4, ink, 2)


def g_dots(cv, first, second):
    if first:
        cv.disc(5, 8, 3.2, (214, 40, 88))
    if second:
        cv.disc(11, 8, 3.2, (7, 119, 204))


def g_change(cv):
    """The Change button of the order grids: a blue key with a white pencil, drawn on light and
    dark rows alike."""
    rounded_tile(cv, (7, 119, 204), (4, 84, 150))
    white = (255, 255, 255)
    cv.line(4, 10, 9, 5, white, 2)
    cv.polygon([(3, 11), (5, 13), (2.5, 13.5)], white)
    cv.rect(10, 3, 12, 5, white)
    cv.set(12, 5, white)
    cv.set(10, 2, white)


def g_price(cv, ink):
    for i, hgt in enumerate((4, 7, 10, 6, 12)):
        cv.rect(2 + i * 3, 14 - hgt, 4 + i * 3, 14, ink)


SPECIAL = {
    2: lambda cv, ink, fill: g_chevron(cv, ink, True),
    3: lambda cv, ink, fill: g_chevron(cv, ink, False),
    11: lambda cv, ink, fill: g_close(cv, ink),
    14: lambda cv, ink, fill: g_search(cv, ink),
    26: lambda cv, ink, fill: g_check(cv, ink),
    85: lambda cv, ink, fill: g_refresh(cv, ink),
    133: lambda cv, ink, fill: g_export(cv, ink),
    144: g_clock,
    185: lambda cv, ink, fill: g_menu(cv, ink),
    229: lambda cv, ink, fill: g_dots(cv, True, False),
    230: lambda cv, ink, fill: g_dots(cv, False, True),
    231: lambda cv, ink, fill: g_dots(cv, True, True),
    301: lambda cv, ink, fill: g_arrow_up(cv, ink),
    382: g_lock,
    389: g_cloud,
    391: lambda cv, ink, fill: g_close(cv, ink),
    408: lambda cv, ink, fill: g_price(cv, ink),
    411: lambda cv, ink, fill: g_change(cv),
}

# Icons drawn at a size other than 16 x 16.
SIZES = {391: (15, 13)}


def draw_icon(icon_id):
    dark = icon_id > 1000
    base = icon_id - 1000 if dark else icon_id
    w, h = SIZES.get(base, (16, 16))
    cv = Canvas(w, h)
    if dark:
        ink, fill = DARK_INK, (25, 27, 31)
    else:
        ink, fill = LIGHT_INK, (255, 255, 255)
    if base in SPECIAL:
        SPECIAL[base](cv, ink, fill)
        return cv
    tile = DARK_TILE if dark else hue_colour(base, 0.82, 0.7)
    border = hue_colour(base, 0.6, 0.65) if dark else hue_colour(base, 0.42, 0.6)
    rounded_tile(cv, tile, border)
    digits = str(base)
    text(cv, digits, (w - text_width(digits)) // 2, (h - 5) // 2, hue_colour(base, 0.75, 0.8) if dark else ink)
    return cv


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

LIGHT_IDS = list(range(1, 397)) + [401, 402, 408] + list(range(414, 423))
DARK_IDS = list(range(1001, 1179)) + [1301, 1401, 1402, 1408, 1411] + list(range(1414, 1423))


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
    for sub in ("icon", "bitmap", "png"):
        shutil.rmtree(os.path.join(OUT, sub), ignore_errors=True)
    for icon_id in LIGHT_IDS + DARK_IDS:
        cv = draw_icon(icon_id)
        canvases = [cv, cv.scaled(2)] if icon_id <= 50 else [cv]
        write(os.path.join(OUT, "icon", "%d.ico" % icon_id), ico_bytes(canvases))
    for bitmap_id in range(1001, 1016):
        cv, background = bitmap(bitmap_id)
        write(os.path.join(OUT, "bitmap", "%d.bmp" % bitmap_id), bmp_bytes(cv, background))
    write(os.path.join(OUT, "png", "9000.png"), png_bytes(logo()))
    groups = len(LIGHT_IDS) + len(DARK_IDS)
    print("%d icon groups, %d icon images, 15 bitmaps, 1 PNG in %s" %
          (groups, groups + 50, OUT))


if __name__ == "__main__":
    sys.exit(main())
