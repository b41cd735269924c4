#!/usr/bin/env python3
"""Writes the test module's cursor and icon files: a 16x16 monochrome cursor with its hot spot at
(3, 5) and a 32x32 icon with two 4-bit images (32x32 and 16x16)."""
import struct
import sys


def dib(width, height, bits, colours):
    """A DIB as icon files keep it: the header's height counts the colour and the mask image."""
    stride = ((width * bits + 31) // 32) * 4
    mask_stride = ((width + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bits, 0, 0, 0, 0, len(colours), 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in colours)
    pixels = bytes((y * 7 + x) % 256 for y in range(height) for x in range(stride))
    return header + palette + pixels + bytes(mask_stride * height)


def directory(kind, images):
    """An .ico (kind 1) or .cur (kind 2) file: header, entries, then the images."""
    out = struct.pack('<HHH', 0, kind, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for width, height, colours, a, b, data in images:
        out += struct.pack('<BBBBHHII', width % 256, height % 256, colours, 0, a, b, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def main(folder):
    cursor = dib(16, 16, 1, [(0, 0, 0), (255, 255, 255)])
    with open(folder + '/pointer.cur', 'wb') as f:
        f.write(directory(2, [(16, 16, 2, 3, 5, cursor)]))
    grey = [(i * 16, i * 16, i * 16) for i in range(16)]
    big, small = dib(32, 32, 4, grey), dib(16, 16, 4, grey)
    with open(folder + '/app.ico', 'wb') as f:
        f.write(directory(1, [(32, 32, 16, 1, 4, big), (16, 16, 16, 1, 4, small)]))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else '.')
