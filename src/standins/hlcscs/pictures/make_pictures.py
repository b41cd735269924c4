#!/usr/bin/env python3
"""Writes the line-art pictures of the page engine as 4-bit BMP files, each with its id in the name:

- common/: the pictures of the common resource library (check marks, the denied-entry marker, the information
  icon, the page pictures and the option pictures of the colour-mode list);
- language/: the pictures every language resource library carries (the scroll tracks, the orientation pictures
  and the page pictures of the option lists).

Every picture's bottom-left pixel is the key colour, its transparent colour.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

KEY, BLACK, WHITE, GREY, LIGHT, BLUE, RED, GREEN, YELLOW, CYAN, MAGENTA = range(11)
PALETTE = [(204, 0, 51), (0, 0, 0), (255, 255, 255), (128, 128, 128), (208, 208, 208), (0, 64, 192), (208, 0, 0),
           (0, 160, 0), (240, 200, 0), (0, 176, 208), (192, 0, 160)] + [(0, 0, 0)] * 5


def bmp4(width, height, pixel):
    stride = ((width * 4 + 31) // 32) * 4
    rows = b''
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray(stride)
        for x in range(width):
            row[x // 2] |= pixel(x, y) << (0 if x % 2 else 4)
        rows += bytes(row)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    offset = 14 + len(header) + len(table)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + header + table + rows


def framed(width, height, frame, inside, ink=None):
    def pixel(x, y):
        if y == height - 1 and x == 0:
            return KEY
        if x in (0, width - 1) or y in (0, height - 1):
            return frame
        if ink and ink(x, y):
            return ink(x, y)
        return inside
    return pixel


def check(on, greyed):
    ink = GREY if greyed else BLACK
    tick = (lambda x, y: ink if (3 <= x <= 5 and y == x + 3) or (5 <= x <= 9 and y == 13 - x) else 0) if on else None
    return framed(13, 13, ink, LIGHT if greyed else WHITE, tick)


def disc(size, colour, inner):
    c = (size - 1) / 2

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d > c + 0.3:
            return KEY
        return inner(x, y) or colour
    return pixel


def denied(x, y):
    return WHITE if abs(x - y) <= 1 and 2 <= x <= 10 else 0


def info(x, y):
    return WHITE if x in (7, 8) and (y in (3, 4) or 6 <= y <= 12) else 0


def page(width, height):
    return framed(width, height, BLACK, WHITE, lambda x, y: GREY if y % 6 == 0 and 5 <= x < width - 5 and
                  6 <= y < height - 6 else 0)


def option(colour):
    return framed(16, 16, BLACK, WHITE, lambda x, y: colour if 3 <= x <= 12 and 3 <= y <= 12 else 0)


def track(x, y):
    return KEY if y in (0, 7) else (GREY if x % 10 == 0 else LIGHT)


def orientation(width, height):
    return framed(width, height, BLACK, WHITE, lambda x, y: BLUE if 3 <= x < width - 3 and y == 4 else 0)


COMMON = {
    7001: (13, 13, check(False, False)), 7002: (13, 13, check(False, True)),
    7003: (13, 13, check(True, False)), 7004: (13, 13, check(True, True)),
    7005: (13, 13, disc(13, RED, denied)), 7006: (16, 16, disc(16, BLUE, info)),
    7414: (50, 69, page(50, 69)), 7415: (68, 50, page(68, 50)),
    7445: (16, 16, option(GREY)), 7446: (16, 16, option(BLUE)), 7447: (16, 16, option(GREEN)),
    7448: (16, 16, option(MAGENTA)), 7449: (16, 16, option(LIGHT)), 7450: (16, 16, option(LIGHT)),
    7451: (16, 16, option(LIGHT)), 7452: (16, 16, option(LIGHT)),
}
# The page pictures of the option lists, by orientation: a page cut into the cells of its layout (pages a sheet).
PORTRAIT_PAGES = [6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
                  6033, 6037, 6040, 6043, 6046]
LANDSCAPE_PAGES = [6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024, 6026, 6028, 6030, 6032,
                   6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044, 6045]
PAGE_CELLS = {6015: 2, 6016: 2, 6017: 4, 6018: 4, 6019: 9, 6020: 9, 6021: 16, 6022: 16, 6029: 2, 6030: 2,
              6031: 4, 6032: 4, 6033: 9, 6034: 9, 6038: 2, 6039: 2, 6040: 2, 6044: 2, 6045: 2, 6046: 2}


def page_cells(width, height, n):
    """A page cut into n cells, each with its text lines, the first cell's lines blue."""
    columns = 1 if n == 2 and width < height else next(c for c in range(1, 5) if c * c >= n)
    rows = (n + columns - 1) // columns
    cw, ch = (width - 4) // columns, (height - 4) // rows

    def ink(x, y):
        cx, cy = (x - 2) // cw, (y - 2) // ch
        if cx >= columns or cy >= rows or x < 2 or y < 2:
            return 0
        lx, ly = (x - 2) % cw, (y - 2) % ch
        if n > 1 and (lx in (0, cw - 1) or ly in (0, ch - 1)):
            return GREY
        if ly % 4 == 2 and 2 <= lx < cw - 2 and 2 <= ly < ch - 2:
            return BLUE if cx == 0 and cy == 0 else BLACK
        return 0
    return framed(width, height, BLACK, WHITE, ink)


LANGUAGE = {
    6162: (100, 8, track), 6163: (8, 100, lambda x, y: track(y, x)),
    6193: (16, 20, orientation(16, 20)), 6194: (20, 16, orientation(20, 16)),
}
for pid in PORTRAIT_PAGES:
    LANGUAGE[pid] = (50, 69, page_cells(50, 69, PAGE_CELLS.get(pid, 1)))
for pid in LANDSCAPE_PAGES:
    LANGUAGE[pid] = (68, 50, page_cells(68, 50, PAGE_CELLS.get(pid, 1)))


def main():
    for folder, pictures in (('common', COMMON), ('language', LANGUAGE)):
        os.makedirs(os.path.join(HERE, folder), exist_ok=True)
        for pid, (w, h, pixel) in pictures.items():
            with open(os.path.join(HERE, folder, '%d.bmp' % pid), 'wb') as f:
                f.write(bmp4(w, h, pixel))


if __name__ == '__main__':
    main()
