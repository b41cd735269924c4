#!/usr/bin/env python3
"""Writes the line-art pictures of the page engine as BMP files, each with its id in the name:

- common/: the pictures of the common resource library (check marks, the denied-entry marker, the information
  icon, the page pictures and the option pictures of the colour-mode list, 4-bit; the layers of the device
  preview in every depth: the printer body 8-bit, the paper tray 24-bit, the output tray 8-bit run-length encoded,
  the finisher 4-bit run-length encoded; the colour sample of the colour-adjustment preview, 8-bit; the
  blank-sheet mark, 4-bit on white);
- language/: the pictures every language resource library carries (the scroll tracks, the orientation pictures
  and the page pictures of the option lists, 4-bit; the sample page of the colour-adjustment preview, 8-bit) and
  the printer icon (printer.ico, 32 x 32, 4-bit with its mask).

The key colour (red 204, green 0, blue 51) is the transparent colour: every 4-bit picture has it in its
bottom-left pixel, and the deeper pictures use it for their background.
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


def bgr(colour):
    r, g, b = colour
    return struct.pack('<BBBB', b, g, r, 0)


def file_of(header_fields, table, rows):
    header = struct.pack('<IiiHHIIiiII', 40, *header_fields)
    offset = 14 + len(header) + len(table)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + header + table + rows


def bmp8(width, height, pixel, palette):
    """An 8-bit picture: pixel(x, y) indexes palette (at most 256 colours)."""
    stride = ((width * 8 + 31) // 32) * 4
    rows = b''.join(bytes(pixel(x, y) for x in range(width)) + bytes(stride - width) for y in range(height - 1, -1, -1))
    table = b''.join(bgr(c) for c in palette)
    return file_of((width, height, 1, 8, 0, len(rows), 2835, 2835, len(palette), 0), table, rows)


def bmp24(width, height, colour):
    """A 24-bit picture: colour(x, y) is (red, green, blue)."""
    stride = ((width * 24 + 31) // 32) * 4
    rows = b''
    for y in range(height - 1, -1, -1):
        row = b''.join(struct.pack('<BBB', c[2], c[1], c[0]) for c in (colour(x, y) for x in range(width)))
        rows += row + bytes(stride - len(row))
    return file_of((width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0), b'', rows)


def runs(values):
    """Runs of equal values along a row: (count, value), at most 255 each."""
    out = []
    for v in values:
        if out and out[-1][1] == v and out[-1][0] < 255:
            out[-1][0] += 1
        else:
            out.append([1, v])
    return out


def bmp_rle8(width, height, pixel, palette):
    """An 8-bit run-length encoded picture: runs where pixels repeat, absolute runs where they do not."""
    data = b''
    for y in range(height - 1, -1, -1):
        row = [pixel(x, y) for x in range(width)]
        single = []

        def flush():
            nonlocal data, single
            while single:
                part, single = single[:255], single[255:]
                if len(part) < 3:
                    data += b''.join(struct.pack('<BB', 1, v) for v in part)
                else:
                    data += struct.pack('<BB', 0, len(part)) + bytes(part) + (b'\0' if len(part) % 2 else b'')
        for count, value in runs(row):
            if count == 1:
                single.append(value)
                continue
            flush()
            data += struct.pack('<BB', count, value)
        flush()
        data += b'\0\0'  # end of line
    data += b'\0\1'  # end of bitmap
    table = b''.join(bgr(c) for c in palette)
    return file_of((width, height, 1, 8, 1, len(data), 2835, 2835, len(palette), 0), table, data)


def bmp_rle4(width, height, pixel):
    """A 4-bit run-length encoded picture in the 16-colour palette: a run repeats one index (the encoder never
    alternates two)."""
    data = b''
    for y in range(height - 1, -1, -1):
        for count, value in runs([pixel(x, y) for x in range(width)]):
            data += struct.pack('<BB', count, value << 4 | value)
        data += b'\0\0'
    data += b'\0\1'
    table = b''.join(bgr(c) for c in PALETTE)
    return file_of((width, height, 1, 4, 2, len(data), 2835, 2835, 16, 0), table, data)


def ico4(size, pixel):
    """An icon of one 4-bit image: the key colour is transparent (mask bit 1, colour black)."""
    stride = ((size * 4 + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    colour, mask = b'', b''
    for y in range(size - 1, -1, -1):
        row, bits = bytearray(stride), bytearray(mask_stride)
        for x in range(size):
            v = pixel(x, y)
            if v == KEY:
                bits[x // 8] |= 0x80 >> (x % 8)
                v = BLACK
            row[x // 2] |= v << (0 if x % 2 else 4)
        colour += bytes(row)
        mask += bytes(bits)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    image = header + b''.join(bgr(c) for c in PALETTE) + colour + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(image), 22) + image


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


def blank_sheet(x, y):
    """The blank-sheet mark, 16 x 16, drawn on white: its bottom-left pixel is white, so white is transparent."""
    if 3 <= x <= 12 and 1 <= y <= 14 and (x in (3, 12) or y in (1, 14)):
        return BLACK
    if 5 <= x <= 10 and y in (4, 7, 10):
        return GREY
    return WHITE


def option(colour):
    return framed(16, 16, BLACK, WHITE, lambda x, y: colour if 3 <= x <= 12 and 3 <= y <= 12 else 0)


def track(x, y):
    return KEY if y in (0, 7) else (GREY if x % 10 == 0 else LIGHT)


def orientation(width, height):
    return framed(width, height, BLACK, WHITE, lambda x, y: BLUE if 3 <= x < width - 3 and y == 4 else 0)


# The option pictures of the picture lists and buttons: each a sheet drawn on the key colour in the list's cell.

def canvas(width, height, *layers):
    """A picture of the key colour with layers drawn over it in order (the later wins); a layer answers a colour or
    0 for none."""
    def pixel(x, y):
        for layer in reversed(layers):
            v = layer(x, y)
            if v:
                return v
        return KEY
    return pixel


def sheet(left, top, width, height, lines=True):
    """A sheet: its black frame and white inside, with grey text lines."""
    def layer(x, y):
        if not (left <= x < left + width and top <= y < top + height):
            return 0
        if x in (left, left + width - 1) or y in (top, top + height - 1):
            return BLACK
        if lines and (y - top) % 4 == 3 and left + 3 <= x < left + width - 3 and top + 3 <= y < top + height - 3:
            return GREY
        return WHITE
    return layer


def box(left, top, width, height, colour):
    return lambda x, y: colour if left <= x < left + width and top <= y < top + height else 0


def centred_sheet(cell_w, cell_h, landscape, scale=1.0):
    """The place of a portrait (3:4) or landscape (4:3) sheet centred in a cell."""
    h = int((cell_h - 8) * scale)
    w = h * 3 // 4
    if landscape:
        w = min(cell_w - 8, h * 4 // 3)
        h = w * 3 // 4
    return (cell_w - w) // 2, (cell_h - h) // 2, w, h


def bound(cell_w, cell_h, landscape, edge):
    """A two-sided sheet bound at its long or short edge: the back sheet behind, the binding edge blue."""
    x, y, w, h = centred_sheet(cell_w, cell_h, landscape, 0.9)
    long_edge = edge == 'long'
    side_binding = long_edge != landscape   # the long edge of a portrait sheet is its side
    back = sheet(x + 4, y - 3, w, h, False)
    front = sheet(x, y, w, h)
    binding = box(x, y, 3, h, BLUE) if side_binding else box(x, y, w, 3, BLUE)
    return canvas(cell_w, cell_h, back, front, binding)


def stapled(cell_w, cell_h, marks):
    """A sheet with its staples: 'left' and 'right' a corner staple, 'two' two staples along the left edge."""
    x, y, w, h = centred_sheet(cell_w, cell_h, False)
    layers = [sheet(x, y, w, h)]
    if marks == 'left':
        layers.append(lambda px, py: BLUE if 3 <= px - x <= 8 and (px - x) + (py - y) in (10, 11) else 0)
    elif marks == 'right':
        layers.append(lambda px, py: BLUE if 3 <= x + w - 1 - px <= 8 and (x + w - 1 - px) + (py - y) in (10, 11)
                      else 0)
    else:
        for k in (1, 3):
            layers.append(box(x + 3, y + k * h // 4 - 3, 2, 7, BLUE))
    return canvas(cell_w, cell_h, *layers)


def punched(cell_w, cell_h, edge):
    """A sheet with two punched holes along its left, top or right edge."""
    x, y, w, h = centred_sheet(cell_w, cell_h, False)
    layers = [sheet(x, y, w, h, False)]
    for k in (1, 2):
        if edge == 'left':
            cx, cy = x + 5, y + k * h // 3
        elif edge == 'right':
            cx, cy = x + w - 6, y + k * h // 3
        else:
            cx, cy = x + k * w // 3, y + 5
        layers.append(lambda px, py, cx=cx, cy=cy: BLUE if (px - cx) ** 2 + (py - cy) ** 2 <= 5 else 0)
    return canvas(cell_w, cell_h, *layers)


def pages_on_sheet(cell_w, cell_h, landscape, n, order):
    """A sheet cut into n pages, the path through them in their order: rows left to right (A) or right to left
    (B), columns down from the left (C) or from the right (D)."""
    x, y, w, h = centred_sheet(cell_w, cell_h, landscape)
    columns = {2: 2, 4: 2, 9: 3, 16: 4}[n]
    rows = n // columns
    if n == 2 and not landscape:
        columns, rows = 1, 2
    cw, ch = (w - 2) // columns, (h - 2) // rows

    def centre(k):
        if order in ('A', 'B'):
            r, c = divmod(k, columns)
            c = c if order == 'A' else columns - 1 - c
        else:
            c, r = divmod(k, rows)
            c = c if order == 'C' else columns - 1 - c
        return x + 1 + c * cw + cw // 2, y + 1 + r * ch + ch // 2

    path = [centre(k) for k in range(n)]

    def on_path(px, py):
        for (ax, ay), (bx, by) in zip(path, path[1:]):
            if min(ax, bx) - 1 <= px <= max(ax, bx) + 1 and min(ay, by) - 1 <= py <= max(ay, by) + 1:
                dx, dy = bx - ax, by - ay
                if abs((px - ax) * dy - (py - ay) * dx) <= max(abs(dx), abs(dy)):
                    return BLUE
        fx, fy = path[0]
        return BLUE if abs(px - fx) <= 2 and abs(py - fy) <= 2 else 0

    def cells(px, py):
        if not (x < px < x + w - 1 and y < py < y + h - 1):
            return 0
        return GREY if ((px - x - 1) % cw == 0 and px > x + 1) or ((py - y - 1) % ch == 0 and py > y + 1) else 0
    return canvas(cell_w, cell_h, sheet(x, y, w, h, False), cells, on_path)


def maintenance(x, y):
    """The preset maintenance button, 16 x 16: a stack of sheets with a list on the front one."""
    return canvas(16, 16, sheet(5, 1, 10, 12, False), sheet(1, 3, 10, 12, False),
                  lambda px, py: BLUE if 3 <= px <= 8 and py in (6, 9, 12) else 0)(x, y)


def save(x, y):
    """The preset-saving button, 16 x 16: a sheet with an arrow down into a tray."""
    arrow = lambda px, py: BLUE if (px in (7, 8) and 1 <= py <= 8) or (abs(px - 7.5) <= 9 - py and 6 <= py <= 9) \
        else 0
    tray = lambda px, py: BLACK if (py == 14 and 2 <= px <= 13) or (px in (2, 13) and 11 <= py <= 14) else 0
    return canvas(16, 16, arrow, tray)(x, y)


COMMON = {
    7001: (13, 13, check(False, False)), 7002: (13, 13, check(False, True)),
    7003: (13, 13, check(True, False)), 7004: (13, 13, check(True, True)),
    7005: (13, 13, disc(13, RED, denied)), 7006: (16, 16, disc(16, BLUE, info)),
    7414: (50, 69, page(50, 69)), 7415: (68, 50, page(68, 50)),
    7445: (16, 16, option(GREY)), 7446: (16, 16, option(BLUE)), 7447: (16, 16, option(GREEN)),
    7448: (16, 16, option(MAGENTA)), 7449: (16, 16, option(LIGHT)), 7450: (16, 16, option(LIGHT)),
    7451: (16, 16, option(LIGHT)), 7452: (16, 16, option(LIGHT)),
    8218: (16, 16, blank_sheet),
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


# The orientation pictures are a text line high, as the tray rows show them.
LANGUAGE = {
    6162: (100, 8, track), 6163: (8, 100, lambda x, y: track(y, x)),
    6193: (10, 12, orientation(10, 12)), 6194: (12, 10, orientation(12, 10)),
    6184: (16, 16, maintenance), 6185: (16, 16, save),
}
# The picture lists' options, each in its list's cell: the binding edge (91 x 51), pages per sheet (77 x 78), staple
# and punch positions (49 x 42); the ids of the language library here, of the common library below.
BINDINGS = {6327: (False, 'long'), 6329: (False, 'short'), 6341: (True, 'long'), 6343: (True, 'short')}
for pid, (landscape, edge) in BINDINGS.items():
    LANGUAGE[pid] = (91, 51, bound(91, 51, landscape, edge))
LAYOUTS = {6245: (False, 2, 'A'), 6246: (False, 2, 'B')}
for n, first_p, first_l in ((4, 6249, 6292), (9, 6257, 6300), (16, 6261, 6287)):
    orders_p = {4: (6249, 6250, 6248, 6247), 9: (6257, 6258, 6256, 6255), 16: (6261, 6262, 6260, 6259)}[n]
    orders_l = {4: (6292, 6293, 6294, 6295), 9: (6300, 6301, 6302, 6303), 16: (6287, 6288, 6289, 6290)}[n]
    for order, pid_p, pid_l in zip('ABCD', orders_p, orders_l):
        LAYOUTS[pid_p] = (False, n, order)
        LAYOUTS[pid_l] = (True, n, order)
for pid, (landscape, n, order) in LAYOUTS.items():
    LANGUAGE[pid] = (77, 78, pages_on_sheet(77, 78, landscape, n, order))
LANGUAGE[6361] = (49, 42, stapled(49, 42, 'two'))
LANGUAGE.update({6395: (49, 42, punched(49, 42, 'left')), 6396: (49, 42, punched(49, 42, 'top')),
                 6397: (49, 42, punched(49, 42, 'right'))})
COMMON.update({6901: (49, 42, stapled(49, 42, 'left')), 6903: (49, 42, stapled(49, 42, 'right'))})
# The user quality sets of the quality page's list (16 x 16): a sheet with the set's number, and its disabled form.
DIGITS = ['111101101101111', '010110010010111', '111001111100111', '111001111001111', '101101111001001',
          '111100111001111', '111100111101111', '111001001010010', '111101111101111']


def user_set(n, grey):
    """User quality set n (1-8): a sheet with the digit n in a 3 x 5 grid of 2-pixel cells."""
    glyph = DIGITS[n]
    ink = GREY if grey else BLUE
    digit = lambda px, py: ink if 5 <= px < 11 and 3 <= py < 13 and glyph[(py - 3) // 2 * 3 + (px - 5) // 2] == '1' \
        else 0
    return canvas(16, 16, sheet(2, 0, 12, 16, False), digit)


for n in range(1, 9):
    LANGUAGE[6136 + n] = (16, 16, user_set(n, False))
    LANGUAGE[6151 + n] = (16, 16, user_set(n, True))
for pid in PORTRAIT_PAGES:
    LANGUAGE[pid] = (50, 69, page_cells(50, 69, PAGE_CELLS.get(pid, 1)))
for pid in LANDSCAPE_PAGES:
    LANGUAGE[pid] = (68, 50, page_cells(68, 50, PAGE_CELLS.get(pid, 1)))


# The 256-colour palette of the 8-bit pictures: the key colour first, then a 6 x 6 x 6 colour cube and greys.
CUBE = [(204, 0, 51)] + [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)] + \
       [(i * 6 + 6, i * 6 + 6, i * 6 + 6) for i in range(39)]
assert len(CUBE) == 256


def cube(r, g, b):
    """The index of a colour-cube colour, each channel 0-5."""
    return 1 + r * 36 + g * 6 + b


def printer_body(x, y):
    """The printer body of the device preview, 96 x 64: a grey box with a dark slot and a green lamp."""
    if y < 8 or x < 4 or x >= 92:
        return 0
    if y in (8, 63) or x in (4, 91):
        return cube(1, 1, 1)
    if 20 <= y <= 23 and 14 <= x < 82:
        return cube(0, 0, 0)
    if 52 <= y <= 55 and 80 <= x < 86:
        return cube(0, 5, 1)
    return cube(4, 4, 4) if y < 40 else cube(3, 3, 3)


def paper_tray(x, y):
    """The paper tray layer, 96 x 64 in 24 bits: a blue drawer under the body, a white sheet edge."""
    if 56 <= y < 62 and 8 <= x < 88:
        return (255, 255, 255) if y == 56 else (40, 80, 170 + (x % 16))
    return (204, 0, 51)


def output_tray(x, y):
    """The output tray layer, 96 x 64 run-length encoded: a grey shelf above the body with a sheet on it."""
    if 2 <= y < 8 and 16 <= x < 80:
        return cube(5, 5, 5) if y < 5 else cube(2, 2, 2)
    return 0


def finisher(x, y):
    """The finisher layer, 96 x 64 4-bit run-length encoded: a box to the right of the body."""
    if x >= 88 and 12 <= y < 60:
        return BLACK if x in (88, 95) or y in (12, 59) else LIGHT
    return KEY


def colour_sample(x, y):
    """The colour sample of the colour-adjustment preview, 64 x 48: bands of hue over a grey ramp."""
    if y >= 40:
        return 217 + min(38, x * 39 // 64)
    band = x // 8
    hues = [(5, 0, 0), (5, 3, 0), (5, 5, 0), (0, 5, 0), (0, 5, 5), (0, 0, 5), (3, 0, 5), (5, 0, 5)]
    r, g, b = hues[band]
    shade = 5 - y // 8
    return cube(r * shade // 5, g * shade // 5, b * shade // 5)


def sample_page(x, y):
    """The sample page of the colour-adjustment preview in every language, 50 x 69: a photo block and text lines."""
    if x in (0, 49) or y in (0, 68):
        return cube(0, 0, 0)
    if 5 <= x < 45 and 5 <= y < 30:
        return cube((x - 5) * 6 // 40, (y - 5) * 6 // 25, 3)
    if y % 5 == 0 and 5 <= x < 45 and 35 <= y < 65:
        return cube(1, 1, 1)
    return cube(5, 5, 5)


def printer_icon(x, y):
    """The printer icon, 32 x 32: the key colour outside the printer."""
    if not (3 <= x < 29 and 8 <= y < 26):
        return KEY
    if x in (3, 28) or y in (8, 25):
        return BLACK
    if 12 <= y <= 13 and 7 <= x < 25:
        return BLACK
    return GREY if y > 18 else LIGHT


DEEP_COMMON = {
    8213: lambda: bmp8(96, 64, printer_body, CUBE),
    8214: lambda: bmp24(96, 64, paper_tray),
    8215: lambda: bmp_rle8(96, 64, output_tray, CUBE),
    8216: lambda: bmp_rle4(96, 64, finisher),
    8217: lambda: bmp8(64, 48, colour_sample, CUBE),
}
DEEP_LANGUAGE = {
    6240: lambda: bmp8(50, 69, sample_page, CUBE),
}


def main():
    for folder, pictures, deep in (('common', COMMON, DEEP_COMMON), ('language', LANGUAGE, DEEP_LANGUAGE)):
        os.makedirs(os.path.join(HERE, folder), exist_ok=True)
        for pid, (w, h, pixel) in pictures.items():
            with open(os.path.join(HERE, folder, '%d.bmp' % pid), 'wb') as f:
                f.write(bmp4(w, h, pixel))
        for pid, make in deep.items():
            with open(os.path.join(HERE, folder, '%d.bmp' % pid), 'wb') as f:
                f.write(make())
    with open(os.path.join(HERE, 'language', 'printer.ico'), 'wb') as f:
        f.write(ico4(32, printer_icon))


if __name__ == '__main__':
    main()
