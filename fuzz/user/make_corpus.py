#!/usr/bin/env python3
"""Writes seed templates for the dialog-template fuzz target: an extended template with a font and
controls of the standard classes by ordinal and by name, and a classic one with creation data."""
import struct
import sys


def text(s):
    return s.encode('utf-16-le') + b'\0\0'


def pad(b):
    return b + b'\0' * (-len(b) % 4)


def extended():
    items = [(0x80, 1, 0x50010000, u'OK'), (0x85, 2007, 0x50010003, u''), (u'SysTreeView32', 2166, 0x50000000, u'x')]
    b = struct.pack('<HHIIIHhhhh', 1, 0xFFFF, 0, 0, 0x80C000C0, len(items), 0, 0, 200, 100)
    b += b'\0\0' + b'\0\0' + text(u'Basic') + struct.pack('<HHBB', 8, 400, 0, 1) + text(u'MS Shell Dlg')
    for cls, ident, style, title in items:
        b = pad(b) + struct.pack('<IIIhhhhI', 0, 0, style, 5, 5, 50, 14, ident)
        b += struct.pack('<HH', 0xFFFF, cls) if isinstance(cls, int) else text(cls)
        b += text(title) + b'\0\0'
    return b


def classic():
    b = struct.pack('<IIHhhhh', 0x80000000, 0, 1, 0, 0, 50, 20) + b'\0\0' + b'\0\0' + text(u'A')
    b = pad(b) + struct.pack('<IIhhhhH', 0x50000000, 0, 1, 2, 10, 10, 9)
    return b + struct.pack('<HHHH', 0xFFFF, 0x82, 0xFFFF, 800) + struct.pack('<H', 6) + b'\xaa\xbb\xcc\xdd'


def main(folder):
    with open(folder + '/extended.dlg', 'wb') as f:
        f.write(extended())
    with open(folder + '/classic.dlg', 'wb') as f:
        f.write(classic())


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'corpus')
