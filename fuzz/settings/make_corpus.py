#!/usr/bin/env python3
"""Writes the seeds of fuzz_printer_data: the fixed-name values as a first open of the sample printer stores them
(counts, font records, substitution halves, lock groups), each a 16-bit little-endian length and its bytes, in the
order of the target's name table; and the same with the substitution count at its most (32,767 pairs), which must
load in one pass over the printer's data."""
import os
import struct


def font(ident, name):  # one 68-byte font record: a 32-bit id, then a 32-character UTF-16 name
    return struct.pack('<i', ident) + name.encode('utf-16-le').ljust(64, b'\0')


values = [
    struct.pack('<H', 2),                     # DeviceFontNum
    font(1, 'Sans10') + font(2, 'Sans12'),          # DeviceFont
    struct.pack('<H', 1),                     # OptionFontNum
    font(3, 'Mono10'),                           # OptionFont
    struct.pack('<H', 1),                     # FontTableNum
    struct.pack('<H', 1),                     # LastFontTableNum
    'Arial'.encode('utf-16-le').ljust(64, b'\0'),   # TTFontTable0
    'Sans12'.encode('utf-16-le').ljust(64, b'\0'),  # DevFontTable0
    struct.pack('<H', 1),                     # CustomMediaDataNum
    struct.pack('<II', 5, 0) + b'Karton'.ljust(260, b'\0'),  # CustomMediaData
    struct.pack('<I', 1),                     # pdmLockInfo
    bytes([0x02]),                            # pdmLock000InfoBit: the tray lock
    bytes([0x01]),                            # pdmLock001InfoBit: the colour lock
    b'',                                      # LockDefaultData
    struct.pack('<I', 7),                     # LockTrayData
    struct.pack('<I', 1),                     # LockMediaData
    struct.pack('<I', 1),                     # LockPrnMethodData
    struct.pack('<I', 1),                     # LockColorData
    struct.pack('<I', 1),                     # LockNUPPOSTKindData
    struct.pack('<I', 1),                     # LockDuplexTypeData
    struct.pack('<H', 3),                     # Tray1Paper
]


def write(name, values):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus_data')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(b''.join(struct.pack('<H', len(v)) + v for v in values))


write('first_open.bin', values)
write('full_substitution_count.bin', values[:4] + [struct.pack('<H', 0x7fff)] + values[5:])
