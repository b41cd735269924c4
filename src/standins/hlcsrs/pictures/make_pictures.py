#!/usr/bin/env python3
"""Writes the pictures of the resource library and hlcsui's sheet icon:

- hand.cur, hand_pressed.cur: the hand cursors (32 x 32, monochrome, hot spot at the finger tip);
- printer.bmp: the printer preview (165 x 111, 24-bit), its trays drawn where the sheet's preview
  hit-tests them: the source trays and the output bins, each region in its own colour;
- ../../../code64/ui64/resources/hlcsui.ico: the icon of hlcsui's sheets (32 x 32 and 16 x 16).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The hit regions of the preview, in picture pixels (left, top, right, bottom; right and bottom
# excluded): source trays, then output bins.
SOURCE_REGIONS = [(142, 53, 161, 71), (83, 74, 129, 84), (83, 84, 129, 91), (83, 92, 129, 99), (83, 100, 129, 108),
                  (142, 66, 164, 110)]
OUTPUT_REGIONS = [(62, 48, 84, 67), (54, 46, 76, 69), (36, 25, 54, 44), (36, 44, 54, 63), (36, 63, 54, 85)] + \
                 [(42, 1 + 4 * k, 61, 5 + 4 * k) for k in range(9)]


def bmp24(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b''
    for y in range(height - 1, -1, -1):  # bottom-up
        row = b''.join(struct.pack('<BBB', *reversed(pixel(x, y))) for x in range(width))
        rows += row + b'\0' * (stride - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows


def printer_pixel(x, y):
    for i, (l, t, r, b) in enumerate(OUTPUT_REGIONS):
        if l <= x < r and t <= y < b:
            return (40 + 12 * i, 160, 220 - 8 * i)
    for i, (l, t, r, b) in enumerate(SOURCE_REGIONS):
        if l <= x < r and t <= y < b:
            return (220 - 20 * i, 120 + 10 * i, 40)
    if 30 <= x < 164 and 20 <= y < 110:
        return (200, 200, 200)  # the printer's body
    return (255, 255, 255)


def mono_image(width, height, ink):
    """A 1-bit image for icon and cursor files: colour rows then mask rows (1 = transparent)."""
    stride = ((width + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    colour = mask = b''
    for y in range(height - 1, -1, -1):
        c = m = 0
        for x in range(width):
            on = ink(x, y)
            c <<= 1  # ink is black; a transparent pixel is 0 in the colour image, 1 in the mask
            m = (m << 1) | (0 if on else 1)
        c <<= stride * 8 - width
        m <<= stride * 8 - width
        colour += c.to_bytes(stride, 'big')
        mask += m.to_bytes(stride, 'big')
    return header + palette + colour + mask


def directory(kind, images):
    out = struct.pack('<HHH', 0, kind, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for width, height, a, b, data in images:
        out += struct.pack('<BBBBHHII', width % 256, height % 256, 2, 0, a, b, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def hand(pressed):
    def ink(x, y):
        finger = 8 <= x < 12 and 1 <= y < 14
        palm = 6 <= x < 20 and (12 if pressed else 10) <= y < 24
        return finger or palm
    return directory(2, [(32, 32, 9, 1, mono_image(32, 32, ink))])


def icon():
    def ink(size):
        return lambda x, y: x in (size // 8, size - 1 - size // 8) or y in (size // 8, size - 1 - size // 8) or x == y
    return directory(1, [(32, 32, 1, 1, mono_image(32, 32, ink(32))), (16, 16, 1, 1, mono_image(16, 16, ink(16)))])


def main():
    with open(os.path.join(HERE, 'hand.cur'), 'wb') as f:
        f.write(hand(False))
    with open(os.path.join(HERE, 'hand_pressed.cur'), 'wb') as f:
        f.write(hand(True))
    with open(os.path.join(HERE, 'printer.bmp'), 'wb') as f:
        f.write(bmp24(165, 111, printer_pixel))
    with open(os.path.join(HERE, '..', '..', '..', 'code64', 'ui64', 'resources', 'hlcsui.ico'), 'wb') as f:
        f.write(icon())


if __name__ == '__main__':
    main()
