#!/usr/bin/env python3
"""Writes strings/ui.txt: the display strings the property sheets ask the resource library for, in
English, added to every language module beside its own strings.

    make_ui_strings.py [core tables folder]

- every option value (a value code is the id of its display string), its text made from the
  value's symbol (IDS_PAPERSIZE_A4 -> "A4");
- the text of every row of the message table;
- the ids the sheets name: captions, titles, filters, messages, tooltips, information texts;
- the strings of the value string table (list values the summaries show by a string of their own).
Ids the language files already hold keep their translated text and are left out here.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORE_TABLES = os.path.join(HERE, '..', '..', '..', 'code64', 'common', 'record', 'tables')
VALUE_STRINGS = os.path.join(HERE, '..', '..', '..', 'code64', 'ui64', 'setup', 'tables', 'value_strings.def')

NAMED = {
    264: 'The pages are enlarged or reduced to fit.',
    265: 'The paper the document is printed on.',
    372: 'Save and OK',
    373: 'Save preset',
    374: 'The preset file is read-only and cannot be replaced.',
    375: 'The file %s is used by a preset or a quality set and cannot be deleted.',
    376: 'Settings files (*.rst)',
    377: 'Bitmap files (*.bmp)',
    433: 'Overlay files (*.rpo)',
    563: 'Stamp',
    564: 'Copy of ',
    917: 'Open Colour Profile',
    918: 'Colour profiles (*.rcm)',
    920: 'All files (*.*)',
    2001: 'Duplex printing needs the duplex unit.',
    2002: 'Stapling needs the stapling finisher.',
    2003: 'Punching needs the punch unit.',
    2004: 'The trays the printer has installed.',
    2005: 'The image is centred on the paper.',
    2006: 'These settings are kept by the printer.',
    2007: 'How the first page of the sheet is shown.',
    2008: 'Covers are fed from the cover tray.',
    5001: 'Printing Preferences',
    5002: 'Open Settings Files',
    5003: 'Save, Load or Delete Settings',
    5004: 'Open Bitmap',
    5005: 'Modify Text Stamp',
    5006: 'Modify Image Stamp',
    5007: 'Modify Overlay',
    5008: 'Overlay File to Write',
    5009: 'Open Overlay File',
    5010: 'Save Settings File',
    7004: 'The presets of the printer installation are taken over. Check the device options.',
    10011: 'This print method needs a user ID.',
    10012: 'This print method needs a password.',
    10024: 'The name %s cannot be used.',
    10025: 'The file %s does not have the extension of this dialog. Change its extension?',
    10026: 'The file %s exists. Replace it?',
    10027: 'The file %s does not exist and cannot be deleted.',
    10028: 'Delete the file %s?',
    10029: 'Delete the selected stamp?',
    10031: 'Enter a name for the preset.',
    10032: 'A preset named %s exists. Replace it?',
    10041: 'The built-in stamps cannot be deleted.',
    10043: 'The file %s cannot be used: it is missing or not of the right kind.',
    10049: 'The preset list holds at most 16 presets.',
    10052: 'Another preset has this name. Choose another name.',
    10060: 'The file name needs the extension .rpo.',
    10070: 'Chapters start on a new sheet.',
    10072: 'A back cover is added after the last page.',
    10077: 'The file is not a colour profile of this printer.',
    10079: 'No more colour profiles can be added.',
    12061: 'This print method is not available with these settings.',
    13187: 'Change...',
    13189: '<',             # the maintenance list's move back and forward (drawn as arrows)
    13190: '>',
    13191: 'Delete',
    13192: '<',             # the colour balance's less and more
    13193: '>',
    13194: 'Add',           # the chapter list's add, delete and delete all
    13195: 'Delete',
    13196: 'Delete All',
    13500: 'Layout',
    13724: 'Short edge first',
    13725: 'Long edge first',
}
# Function limitation.
NAMED.update({
    12034: 'The chosen settings will be locked for every user of this printer. Continue?',
})
# Job type, authentication and the printer set-up pages.
NAMED.update({
    7002: 'The installed options could not be read from the printer. Check its connection, or set the options by hand.',
    10034: 'The passwords do not match. Enter the password again.',
    10048: 'The password needs 4 to 8 digits.',
    10050: 'A job-merge file of this name exists already. Enter another name.',
    10051: 'A file name cannot contain any of these characters: \\ / : ; , * ? " < > |',
    10056: 'A different print area changes where the pages are placed on the paper.',
    10100: 'Fit to A4',
    10101: 'Fit to Letter',
    12013: 'The authentication passwords do not match. Enter the password again.',
    12014: 'The network keys do not match. Enter the network key again.',
})
# The preset list's option texts are the INI keys of its entries.
NAMED.update({119 + i: 'PresetList%d' % i for i in range(16)})
# Colour matching: the user quality list's option texts are the INI keys of its sets.
NAMED.update({135 + i: 'QualityList%d' % i for i in range(8)})
# Device options: the tray list's column headings.
NAMED.update({6001: 'Tray', 6002: 'Paper size', 6003: 'Feed', 6004: 'Media'})
NAMED.update({
    2501: 'Manage the stored presets.',
    2502: 'Back to the default settings.',
    2503: 'Change the preset\'s settings.',
    2504: 'The paper size and orientation of the document.',
    2505: 'Read the stored presets again.',
    2506: 'The page the sheet opens with.',
    2507: 'How landscape pages are turned.',
    2508: 'What the printer does with the job.',
    2509: 'The paper trays and what each holds.',
    2510: 'The printer font printed for the TrueType font.',
    2511: 'Save these settings as a preset.',
    2512: 'Add a cover to the document.',
    2513: 'Insert marked sheets between pages.',
    2514: 'Print a picture on every page.',
    2515: 'Print a text stamp on every page.',
    2516: 'Leave a binding margin.',
})

# Covers and chapters: the list's kinds and print choices, the default-tray marks and the messages.
NAMED.update({
    906: 'Insert sheet',
    907: 'Chapter break',
    908: 'Blank sheet',
    13535: 'Page range',
    909: 'Printed',
    910: 'Printed on both sides',
    915: 'Not printed',
    911: '(slip-sheet tray)',
    912: '(chapter tray 1)',
    913: '(chapter tray 2)',
    914: '(chapter tray 3)',
    916: '(cover tray)',
    919: '(reverse-cover tray)',
    10064: 'Delete the selected chapter?',
    12001: 'Delete all chapters?',
    10065: 'The chapter list cannot hold more entries.',
    10066: 'The chapters use more trays than the printer allows.',
    10068: 'One tray cannot feed sheets printed on one side and on both sides.',
    10073: 'Enter pages from 1 to 30000 as numbers or ranges (first-last), separated by commas.',
    10074: 'A chapter uses the paper tray of the document.',
    12045: 'These pages overlap a page range of the list.',
    12046: 'A page range cannot start at page 1 while the front cover is printed.',
    12047: 'Enter only digits, commas and hyphens.',
    12049: 'Enter only digits, commas and hyphens.',
})

# The row labels of the preset maintenance summary and the settings list (a label, then the setting's value).
NAMED.update({
    1001: 'Paper source: ', 1002: 'Media type: ', 1003: 'Output tray: ', 1004: 'Print type: ', 253: 'Scale: ',
    1006: 'Vertical scale: ', 1007: 'Horizontal scale: ', 1008: 'Scale (%): ', 1009: 'Front cover: ',
    1010: 'Cover tray: ', 1011: 'Print on the cover: ', 1015: 'Mark sheets: ', 1016: 'Mark sheet tray: ',
    1017: 'Print on mark sheets: ', 1126: 'Back cover: ', 1127: 'Back cover tray: ',
    1128: 'Print on the back cover: ', 1129: 'Chapters: ', 254: 'Combine pages: ', 1201: 'Pages per sheet: ',
    1020: 'Border lines: ', 255: 'Duplex: ', 256: 'Stamp: ', 1021: 'Stamp name: ', 1022: 'Stamp text: ',
    1023: 'Stamp font: ', 1024: 'Stamp style: ', 1025: 'Stamp effect: ', 1026: 'Stamp colour: ',
    1027: 'Stamp density: ', 1028: 'Stamp size: ', 1029: 'Stamp angle: ', 1030: 'Stamp position: ',
    1031: 'Stamp tiled: ', 1032: 'Stamp opaque: ', 1033: 'Stamp on the first page only: ',
    13075: 'Stamp over the page: ', 13076: 'Image over the page: ', 1034: 'Image size: ', 1035: 'Overlay: ',
    1036: 'Overlay in front: ', 258: 'Binding margin: ', 1038: 'Header font: ', 1039: 'Header size: ',
    1040: 'Date: ', 1041: 'Page number: ', 1042: 'Header text: ', 1043: 'Position: ', 1044: 'Format: ',
    1046: 'Binding edge: ', 1047: 'Margin: ', 1048: 'Margin (in): ', 1049: 'Top and bottom margin: ',
    1050: 'Top and bottom margin (in): ', 1052: 'Front margin: ', 1053: 'Back margin: ',
    13077: 'Header over the page: ', 257: 'Collate: ', 259: 'Staple: ', 260: 'Punch: ', 1054: 'Face down: ',
    1055: 'Page order: ', 1056: 'Skip blank pages: ', 1057: 'Spool as metafile: ', 1058: 'Emulation: ',
    1134: 'Rotate index tabs: ', 1135: 'Shift index tabs: ',
    240: 'Resolution: ', 241: 'Image quality: ', 1101: 'Text in black: ', 242: 'TrueType: ', 1105: 'Print images: ',
    1106: 'Colour by the application: ', 1149: 'Toner save: ', 13041: 'TrueType as bitmaps: ', 244: 'Dithering: ',
    1114: 'Brightness: ', 1115: 'Contrast: ', 388: 'Smoothing: ',
    # Rows that head the lines under them.
    1037: 'Header and footer:', 1045: 'Page shift:', 1051: 'Binding margin:', 1202: 'Quality by object:',
    1112: 'Colour by object:', 1121: 'Adjustments by object:', 1122: 'Text:', 1123: 'Lines:', 1124: 'Images:',
})
# The row labels of the function limits' status: a lock in force, then the value it keeps.
NAMED.update({
    1203: 'Paper source: ', 1204: 'Media type: ', 1205: 'Print type: ', 1206: 'Resolution: ',
    1207: 'Pages per sheet: ', 1208: 'Pages per sheet for all: ', 1209: 'Duplex: ', 1210: 'Colour: ',
    1211: 'Document defaults: ',
})
# Option texts the sample's lists show, where the value's symbol does not read as words.
NAMED.update({
    26: 'Finisher shift tray', 27: 'Finisher proof tray', 268: 'Outside bin',
    58: 'Largest', 59: 'Standard', 60: 'Wider',
    61: 'Fit to the paper', 62: 'By percentage', 63: 'Each way on its own',
    64: '2 pages', 65: '4 pages', 66: '9 pages', 67: '16 pages',
    106: 'Less toner', 107: 'Least toner',
    602: '32 MB', 604: '96 MB', 605: '128 MB', 609: '256 MB', 613: '384 MB',
})
# The picture options' texts, as the summaries name the option a picture list shows.
NAMED.update({
    6327: 'Long edge', 6329: 'Short edge', 6341: 'Long edge', 6343: 'Short edge',
    6901: 'Top left', 6903: 'Top right', 6361: 'Two on the left',
    6395: 'Left', 6396: 'Top', 6397: 'Right',
    6245: 'Left to right', 6246: 'Right to left',
})
NAMED.update({pid: order for order, pids in (
    ('Across, from the left', (6249, 6257, 6261, 6292, 6300, 6287)),
    ('Across, from the right', (6250, 6258, 6262, 6293, 6301, 6288)),
    ('Down, from the left', (6248, 6256, 6260, 6294, 6302, 6289)),
    ('Down, from the right', (6247, 6255, 6259, 6295, 6303, 6290))) for pid in pids})
# The values the summaries show: a switch on or off, and the TrueType choices (the rows of the value string table).
# The sample's list options whose symbols do not read as words: trays, installed options, print types, resolutions,
# the stamp dialogs' choices, the user quality sheet's modes and image qualities, the chapter dialog's kinds and
# print choices, the header's positions, page-number, date and text forms, the margin dialog's binding edges, the
# user quality sets.
NAMED.update({
    2: 'Tray 1', 3: 'Tray 2', 5: 'Tray 3', 6: 'Tray 4', 7: 'Tray 5', 4: 'Bypass',
    274: 'Large capacity tray', 275: 'Outside bin', 812: 'Shift tray', 807: 'Finisher', 808: 'Finisher, 50 sheets',
    810: 'Mailbox', 811: 'Cover feeder',
    53: 'Normal', 55: 'Proof', 56: 'Stored', 57: 'Secure',
    84: '300 dpi', 86: '600 dpi', 87: '1200 dpi',
    157: 'Centre', 158: 'Top left', 159: 'Top centre', 160: 'Top right', 161: 'Bottom left',
    162: 'Bottom centre', 163: 'Bottom right',
    246: 'Centre, tiled', 247: 'Top left, tiled', 248: 'Top centre, tiled', 249: 'Top right, tiled',
    250: 'Bottom left, tiled', 251: 'Bottom centre, tiled', 252: 'Bottom right, tiled',
    184: 'Regular', 185: 'Bold', 186: 'Italic', 187: 'Bold italic',
    188: 'None', 189: 'Frame', 190: 'Circle', 191: 'Outline',
    192: 'Black', 193: 'Red', 194: 'Green', 195: 'Blue', 196: 'Cyan', 197: 'Magenta', 198: 'Yellow',
    481: 'Standard, fine', 482: 'Standard, fast', 483: 'Photo, fine', 484: 'Photo, fast',
    485: 'Publishing, fine', 486: 'Publishing, fast', 487: 'Drawings, fine', 488: 'Drawings, fast',
    89: 'Fine', 90: 'Standard', 91: 'Fast',
    2127: 'Publishing', 2128: 'Drawings',
    900: 'Insert sheet', 901: 'Chapter break', 903: 'Not printed', 904: 'Printed', 905: 'Printed on both sides',
    734: 'Number only', 731: 'Page', 732: '- 1 -', 733: 'P.', 735: 'Page No.',
    701: 'Top right', 702: 'Top left', 703: 'Top centre', 704: 'Bottom right', 705: 'Bottom left', 706: 'Bottom centre',
    711: 'MM/DD/YYYY', 712: 'MM.DD.YYYY', 713: 'DD/MM/YYYY', 714: 'DD.MM.YYYY', 715: 'YYYY.MM.DD',
    717: 'MM/DD/YYYY hh:mm', 719: 'DD/MM/YYYY hh:mm', 721: 'YYYY.MM.DD hh:mm', 741: 'File name', 742: 'Own text',
    551: 'Right and bottom', 552: 'Left and bottom', 553: 'Right and top', 554: 'Left and top',
    854: ':',
})
NAMED.update({6137 + i: 'User setting %d' % (i + 1) for i in range(8)})
# The staple pictures of either orientation, named by the position they stand for (their stored value).
STAPLE_POSITIONS = {50: 'Top left', 49: 'Top right', 34: 'Top left, slanted', 33: 'Top right, slanted',
                    67: 'Two on the left', 65: 'Two at the top', 66: 'Two on the right', 68: 'Two in the middle'}
PUNCH_POSITIONS = {3: 'Left', 1: 'Top', 2: 'Right'}
NAMED.update({370: 'On', 371: 'Off', 261: 'Best for the document', 262: 'As bitmaps', 263: 'Printer fonts by the table'})

PREFIXES = {'IDS', 'IDC', 'KPD', 'IDB', 'IDI'}


def words(symbol):
    return [w for w in re.split(r'_+', symbol) if w]


def text_of_value(symbol):
    """A readable text from an option value's symbol."""
    parts = words(symbol)
    if parts and parts[0] in PREFIXES:
        parts = parts[1:]
    if len(parts) > 1:
        parts = parts[1:]  # the setting the value belongs to
    parts = [p for p in parts if p not in ('RADIO', 'CHOICE')] or parts
    return ' '.join(p if any(c.isdigit() for c in p) else p.capitalize() for p in parts)


def text_of_message(symbol):
    """KPD_StaplePunchOffMessage -> "Staple punch off."."""
    name = re.sub(r'^KPD_', '', symbol)
    name = re.sub(r'Message$', '', name)
    spaced = re.sub(r'(?<=[a-z0-9])(?=[A-Z])', ' ', name).strip()
    return (spaced[:1].upper() + spaced[1:].lower() + '.') if spaced else symbol


def translated_ids():
    ids = set()
    with open(os.path.join(HERE, 'us.txt'), encoding='utf-8') as f:
        for line in f:
            if line[:1].isdigit():
                ids.add(int(line.split('\t', 1)[0]))
    return ids


def main():
    tables = sys.argv[1] if len(sys.argv) > 1 else CORE_TABLES
    strings = {}
    for ident, text in NAMED.items():
        strings.setdefault(ident, text)
    row = re.compile(r'MESSAGE\((\d+), (\d+), "(\w+)"\)')
    with open(os.path.join(tables, 'messages.def')) as f:
        for line in f:
            m = row.match(line)
            if m:
                strings.setdefault(int(m.group(2)), text_of_message(m.group(3)))
    labels = {}
    label = re.compile(r'LABEL\(\d+, (\d+), "([^"]+)"\)')
    with open(os.path.join(HERE, '..', 'layout', 'labels.def'), encoding='utf-8') as f:
        for line in f:
            m = label.match(line)
            if m:
                labels.setdefault(int(m.group(1)), m.group(2).replace('&', ''))
    value = re.compile(r'VALUE\((\d+), (\d+), (\d+), (\d+), "(\w+)", ')
    # A radio button's option reads as the button does (its code is the button's id).
    for name in ('value_texts.def', 'value_names.def'):
        with open(os.path.join(tables, name)) as f:
            for line in f:
                m = value.match(line)
                if m and '_RADIO_' in m.group(5) and int(m.group(3)) in labels:
                    strings.setdefault(int(m.group(3)), labels[int(m.group(3))])
    stored = re.compile(r'VALUE\((\d+), \d+, (\d+), 1, "IDB_[ED]_(STP|PUN)_\w+", (\d+)\)')
    for name in ('value_texts.def', 'value_names.def'):
        with open(os.path.join(tables, name)) as f:
            for line in f:
                m = stored.match(line)
                if m:
                    names = STAPLE_POSITIONS if m.group(3) == 'STP' else PUNCH_POSITIONS
                    if int(m.group(4)) in names:
                        strings.setdefault(int(m.group(2)), names[int(m.group(4))])
    for name in ('value_texts.def', 'value_names.def'):
        with open(os.path.join(tables, name)) as f:
            for line in f:
                m = value.match(line)
                # 0xFFFF is no string: the caption id of a button without a caption.
                if m and 0 < int(m.group(3)) < 0xFFFF:
                    strings.setdefault(int(m.group(3)), text_of_value(m.group(5)))
    # The value string table: a list value shown by a string of its own, worded as the control of the value reads
    # (its label) or else as its symbol.
    symbols = {}
    for name in ('value_texts.def', 'value_names.def'):
        with open(os.path.join(tables, name)) as f:
            for line in f:
                m = value.match(line)
                if m:
                    symbols.setdefault(int(m.group(3)), m.group(5))
    row = re.compile(r'VALUE_STRING\((\d+), (\d+)\)')
    with open(os.path.join(VALUE_STRINGS)) as f:
        for line in f:
            m = row.match(line)
            if m and int(m.group(1)) in symbols:
                code = int(m.group(1))
                strings.setdefault(int(m.group(2)), labels.get(code) or text_of_value(symbols[code]))
    skip = translated_ids()
    out = ['# Generated by make_ui_strings.py: the display strings of the sheets (English in every module).',
           '# One string a line: <id><TAB><text>.']
    for ident in sorted(strings):
        if ident not in skip:
            out.append('%d\t%s' % (ident, strings[ident].replace('\\', '\\\\')))
    with open(os.path.join(HERE, 'ui.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
