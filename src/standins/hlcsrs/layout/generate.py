#!/usr/bin/env python3
"""Writes the dialog templates of the resource library from the core's page and control tables and the labels.

    generate.py [--draft-sheet-pages]

dialogs/generated.rc gets a template for every page that dialogs/sheet_pages.rc does not define: each record's
control with the class and style of its kind and its text from layout/labels.def, laid out in columns of blocks
(a label with its field, a group box round its members, a check box with its settings button), sized by the
width of their texts in the dialog font, with the dialog's OK, Cancel and Help buttons in a row at the bottom.
dialogs/sheet_pages.rc holds the sheet pages laid out by hand, without the buttons that end a dialog (the page
engine adds them when a page runs as a dialog); every run writes the texts of labels.def into it, and --draft-sheet-pages writes a fresh draft of it (the same blocks down the columns of a sheet page, the
preview pictures placed), which is then edited by hand.
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DIALOGS = os.path.join(HERE, '..', 'dialogs')
TABLES = os.path.join(HERE, '..', '..', '..', 'code64', 'common', 'record', 'tables')
ENGINE_TABLES = os.path.join(HERE, '..', '..', '..', 'code64', 'ui64', 'engine', 'tables')
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'  # what the machine's "MS Shell Dlg" is

SHEET = 0x1 | 0x2          # pages of the document and device sheets
NESTED = 0x20              # pages of the nested sheet
FILE_DIALOGS = 0xFF00      # templates of old-style file dialogs
MULTILINE_EDITS = {2148, 2248, 3086, 3164, 3150}   # the summaries and the locked counts of pages per sheet: lines
# Controls of the tree kind that are owner-drawn report list views (the device options' tray list).
LIST_VIEWS = {2166}
LIST_VIEW_STYLE = 'LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP'
# The buttons that end a dialog (OK, Cancel, Yes, No, Close, Help): plain push buttons in the bottom row.
DIALOG_BUTTONS = {1: 'OK', 2: 'Cancel', 6: 'Yes', 7: 'No', 8: 'Close', 9: 'Help'}
# A settings button and the check box or list it belongs to: drawn by the page engine ("..." or its caption row)
# right of that control.
SETTINGS_BUTTONS = {2072: 2071, 2074: 2073, 2929: 2928, 3213: 3212, 2136: 2133, 2814: 2071, 2725: 2724,
                    2869: 2868, 2727: 2726, 2808: 2073, 2033: 2032, 2042: 2041, 2090: 2089, 3045: 3044,
                    2821: 2889, 2104: 2103}
# The preset lists' picture buttons (maintenance, save; the engine's caption rows give them no text).
PICTURE_BUTTONS = {2037: 2036, 2038: 2036, 2079: 2078, 2080: 2078, 2096: 2095, 2097: 2095, 2114: 2109, 2115: 2109,
                   2714: 2713, 2715: 2713, 2922: 2921, 2923: 2921, 3114: 3112, 3115: 3112}
BUTTON_OWNERS = {**SETTINGS_BUTTONS, **PICTURE_BUTTONS}
# The chapter lists' column headings (and the colon static that goes with them), over the columns the page engine
# draws: each column's left edge in 320ths of the list's row.
LIST_HEADINGS = {2813: (2732, 2735, 2736, 2739, 2740, 2737), 2800: (2794, 2795, 2796, 2797, 2798, 2799)}
LIST_COLUMNS = (0, 24, 50, 142, 246)
SCROLL_BAR = 9   # a list's vertical scroll bar, in dialog units
# Labels whose field neither their row's neighbour nor their key names: {label: field}; and help texts, under the
# field they explain: {help: field}.
LABEL_FIELDS = {2535: 2532, 2536: 3058, 3015: 2533, 2793: 2800, 2439: 2462, 2444: 2462, 2755: 2462, 2773: 2462,
                2851: 2462}
# Group boxes whose members neither follow them nor share their key's words.
GROUP_MEMBERS = {2261: (2280, 2281, 2631, 3173, 2632, 2633, 2634, 2635, 2636, 2637), 3155: (3156,),
                 2990: (2985, 2986, 2987, 2988, 2989),
                 2645: (2646, 2647, 2648, 2649, 2650, 2893),   # the margin dialog's header and footer and margins
                 2603: (2504, 2358, 2396, 2397, 2506, 2604, 2605, 2606, 2607),
                 2510: (2507, 2351, 2352, 2353, 2508, 2354, 2355, 2356, 2509)}
HELP_BELOW = {2612: 2241, 2537: 2245, 2534: 2423, 3004: 3003, 3007: 3006, 2989: 2988, 3048: 3047, 3051: 3050,
              2376: 2375}
# Controls that go under another: the preset-name boxes under the preset lists they name, the custom sizes' inch
# and other-unit boxes (with their spin buttons) under the millimetre box they stand in for.
COMPANIONS = {2388: 2036, 2389: 2078, 2390: 2095, 2391: 2109, 2733: 2713, 2924: 2921, 3113: 3112,
              2392: 2220, 2393: 2220, 2400: 2220, 2401: 2220, 2394: 2224, 2395: 2224, 2398: 2224, 2399: 2224}

# Dialog-unit sizes of each kind, and its class and style. Kind 41's first button of a radio list
# and every control after a list get WS_GROUP.
KINDS = {
    1: ('LTEXT', 'Static', 'SS_LEFT', 70, 8),
    2: ('CONTROL', 'Static', 'SS_LEFT', 20, 16),
    3: ('CONTROL', 'Static', 'SS_ICON', 20, 20),
    4: ('GROUPBOX', 'Button', 'BS_GROUPBOX', 110, 10),
    21: ('CONTROL', 'Button', 'BS_OWNERDRAW | WS_TABSTOP', 60, 14),
    22: ('CONTROL', 'Button', 'BS_AUTOCHECKBOX | WS_TABSTOP', 100, 10),
    23: ('CONTROL', 'ScrollBar', 'SBS_VERT', 10, 12),
    41: ('CONTROL', 'Button', 'BS_AUTORADIOBUTTON', 100, 10),
    42: ('CONTROL', 'ListBox', 'LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 40),
    43: ('CONTROL', 'ComboBox', 'CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP', 100, 80),
    47: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 40),
    48: ('CONTROL', 'ComboBox', 'CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP', 100, 80),
    49: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 60),
    50: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_MULTICOLUMN | WS_HSCROLL | WS_BORDER | WS_TABSTOP', 236, 72),
    61: ('CONTROL', 'Edit', 'ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP', 100, 12),
    63: ('CONTROL', 'Edit', 'ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP', 40, 12),
    81: ('CONTROL', 'ScrollBar', 'SBS_VERT', 10, 12),
    82: ('CONTROL', 'ScrollBar', 'SBS_HORZ | WS_TABSTOP', 100, 10),
    84: ('CONTROL', 'ScrollBar', 'SBS_HORZ | WS_TABSTOP', 100, 10),
    85: ('CONTROL', 'msctls_trackbar32', 'WS_TABSTOP', 100, 14),
    104: ('CONTROL', 'SysTabControl32', 'WS_TABSTOP', 200, 100),
    105: ('CONTROL', 'SysTreeView32', 'TVS_HASLINES | TVS_HASBUTTONS | WS_BORDER | WS_TABSTOP', 100, 50),
}
FIELDS = (42, 43, 47, 48, 49, 61, 63, 105)   # controls a label above them names
SPINS = (23, 81)
SLIDERS = (82, 84, 85)
# Words of a key symbol that say what the control is, not what it shows.
ROLE_WORDS = {'KPD', 'IDC', 'IDD', 'DIALOG', 'STATIC', 'CHOICE', 'BUTTON', 'GROUP', 'EDIT', 'SPIN', 'BMP', 'RADIO',
              'COMBO', 'COMMBO', 'STATUS', 'ITEM', 'CHECK', 'LIST'}
# Pictures larger than an icon: the page preview (pages of 50 x 69 pixels), the printer and extension previews
# (tray regions up to 164 x 110 pixels), and the preset icon lists (cells of 108 x 107 pixels).
PICTURE_SIZES = {2039: (60, 72), 2067: (112, 72), 2150: (112, 72), 2162: (112, 72), 2191: (112, 72),
                 3203: (112, 72), 3205: (112, 72), 3207: (112, 72), 3208: (112, 72), 2430: (112, 72),
                 2441: (112, 72), 2749: (112, 72), 2843: (112, 72)}
# Places of the preview pictures and lists on the sheet pages (x, y, width, height in dialog units).
SHEET_W, SHEET_H = 360, 270
SHEET_ANCHORS = {
    2001: (6, 6, 348, 72),     # the preset icon list
    2039: (294, 6, 60, 72),    # the page preview, hit from its right edge
    2067: (6, 6, 112, 72),     # the printer preview
    2150: (6, 6, 112, 72),
    2162: (6, 6, 112, 72),
    2191: (6, 6, 112, 72),
    3203: (122, 6, 112, 72),   # the extensions preview
    3205: (122, 6, 112, 72),
    3207: (122, 6, 112, 72),
    2166: (6, 92, 150, 100),   # the tray list of the options page
}


# ---------------------------------------------------------------------------------------------------------------
# Text widths in the dialog font (11-pixel DejaVu Sans), in dialog units.

def read_font():
    """Glyph advances and the character map of the dialog font; None when the font file is missing."""
    if not os.path.exists(FONT):
        return None
    data = open(FONT, 'rb').read()
    tables = {}
    for i in range(struct.unpack('>H', data[4:6])[0]):
        tag, _, off, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode()] = off
    upem = struct.unpack('>H', data[tables['head'] + 18:tables['head'] + 20])[0]
    metrics = struct.unpack('>H', data[tables['hhea'] + 34:tables['hhea'] + 36])[0]
    advances = [struct.unpack('>H', data[tables['hmtx'] + 4 * i:tables['hmtx'] + 4 * i + 2])[0] for i in range(metrics)]
    cmap, at = {}, tables['cmap']
    for i in range(struct.unpack('>H', data[at + 2:at + 4])[0]):
        platform, encoding, off = struct.unpack('>HHI', data[at + 4 + 8 * i:at + 12 + 8 * i])
        sub = at + off
        if (platform, encoding) != (3, 1) or struct.unpack('>H', data[sub:sub + 2])[0] != 4:
            continue
        n = struct.unpack('>H', data[sub + 6:sub + 8])[0] // 2
        ends = struct.unpack('>%dH' % n, data[sub + 14:sub + 14 + 2 * n])
        starts = struct.unpack('>%dH' % n, data[sub + 16 + 2 * n:sub + 16 + 4 * n])
        deltas = struct.unpack('>%dh' % n, data[sub + 16 + 4 * n:sub + 16 + 6 * n])
        ranges_at = sub + 16 + 6 * n
        ranges = struct.unpack('>%dH' % n, data[ranges_at:ranges_at + 2 * n])
        for k in range(n):
            for c in range(starts[k], min(ends[k], 0x2FF) + 1):
                if ranges[k] == 0:
                    cmap[c] = (c + deltas[k]) & 0xFFFF
                else:
                    a = ranges_at + 2 * k + ranges[k] + 2 * (c - starts[k])
                    g = struct.unpack('>H', data[a:a + 2])[0]
                    cmap[c] = (g + deltas[k]) & 0xFFFF if g else 0
    return upem, advances, cmap


FONT_DATA = read_font()
PIXELS = 11   # "MS Shell Dlg" at 8 points


def pixels(text):
    text = text.replace('&', '')
    if not FONT_DATA:
        return 7 * len(text)
    upem, advances, cmap = FONT_DATA
    return sum(int(advances[min(cmap.get(ord(c), 0), len(advances) - 1)] * PIXELS / upem + 0.5) for c in text)


UNIT_X = (pixels('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz') // 26 + 1) // 2   # pixels of 4 dialog units


def text_width(text):
    """The width of a text in dialog units, rounded up."""
    return -(-pixels(text) * 4 // UNIT_X)


def lines(text, width):
    """How many lines a label's text takes when its words are wrapped at the width (dialog units)."""
    count, line = 1, ''
    for word in text.split():
        trial = (line + ' ' + word).strip()
        if line and text_width(trial) > width:
            count, line = count + 1, word
        else:
            line = trial
    return count


# ---------------------------------------------------------------------------------------------------------------
# The tables.

def read_strings():
    """The display strings of option values (strings/ui.txt), for the texts of radio buttons without a label."""
    out = {}
    path = os.path.join(HERE, '..', 'strings', 'ui.txt')
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            for line in f:
                if line[:1].isdigit() and '\t' in line:
                    ident, text = line.rstrip('\n').split('\t', 1)
                    out[int(ident)] = text.replace('"', "'")
    return out


def read_labels():
    """The texts of the controls: {(page id, control id): text} from layout/labels.def."""
    out = {}
    pattern = re.compile(r'LABEL\((\d+), (\d+), "([^"]*)"\)')
    with open(os.path.join(HERE, 'labels.def'), encoding='utf-8') as f:
        for line in f:
            m = pattern.match(line)
            if m:
                out[(int(m.group(1)), int(m.group(2)))] = m.group(3)
    return out


def read_caption_rows():
    """The push buttons the page engine captions from its own table: {control id: caption string id}."""
    pattern = re.compile(r'CAPTION\((\d+), (0x[0-9A-F]+|\d+)\)')
    with open(os.path.join(ENGINE_TABLES, 'button_captions.def')) as f:
        return {int(m.group(1)): int(m.group(2), 0) for m in map(pattern.match, f) if m}


STRINGS = read_strings()
LABELS = read_labels()
CAPTION_ROWS = read_caption_rows()


# Labels of fields that no control record labels: {(page, field): text}, each a static without an id of its own
# placed over its field.
EXTRA_LABELS = {(1021, 2709): 'Smoothing:'}
STATIC_ID = -1


def read_records():
    """The pages (id, flags, symbol, caption) and each page's control rows, from the core's tables
    (record/tables/pages.def and page_controls.def, which the page engine binds) and the captions."""
    pages, rows, captions = [], {}, {}
    pattern_page = re.compile(r'PAGE\((\d+), \d+, (0x[0-9A-F]+), "(\w+)", \d+, \d+\)')
    pattern_row = re.compile(r'CONTROL\((\d+), \d+, "(\w+)", (\d+), (\d+), (\d+), (\d+), (\d+), (\d+), (0x[0-9A-F]+)\)')
    pattern_caption = re.compile(r'CAPTION\((\d+), "([^"]*)"\)')
    with open(os.path.join(HERE, 'captions.def')) as f:
        for line in f:
            m = pattern_caption.match(line)
            if m:
                captions[int(m.group(1))] = m.group(2)
    with open(os.path.join(TABLES, 'pages.def')) as f:
        for line in f:
            m = pattern_page.match(line)
            if m:
                page = int(m.group(1))
                pages.append((page, int(m.group(2), 16), m.group(3), captions[page]))
    with open(os.path.join(TABLES, 'page_controls.def')) as f:
        for line in f:
            m = pattern_row.match(line)
            if m:
                page = int(m.group(1))
                rows.setdefault(page, []).append(
                    dict(page=page, id=int(m.group(3)), key=m.group(2), kind=int(m.group(4)), related=int(m.group(6))))
    for (page, field), text in EXTRA_LABELS.items():
        at = next(i for i, r in enumerate(rows[page]) if r['id'] == field)
        rows[page].insert(at, dict(page=page, id=STATIC_ID, key='', kind=1, related=0, text=text))
    return pages, rows


# ---------------------------------------------------------------------------------------------------------------
# Each control's statement: its class, style and text.

# The texts of the file dialogs' controls (the well-known ones of the old-style dialogs and the templates' own).
FILE_DIALOG_TEXTS = {1: 'OK', 2: 'Cancel', 1037: 'Network...', 1088: '', 1089: 'List files of &type:',
                     1090: 'File &name:', 1091: 'Dri&ves:', 2887: 'Default folder', 2897: 'For all users',
                     5001: '&Save', 5002: '&Load', 5003: '&Delete'}
FILE_DIALOG_FOLDER = 1088   # the label the file dialog writes its folder into
FOLDER_DIALOG = 0x8000      # the file dialog that chooses a folder: no file name is typed, so its name box is hidden
FILE_NAME_BOX = 1152
UNTEXTED = (2, 3, 23, 42, 43, 47, 48, 49, 50, 61, 63, 81, 82, 84, 85, 104, 105)


def caption(key, page_symbol):
    """A text from a key symbol (KPD_IDC_BASIC_STATIC_COPIES -> "Copies"), for a control labels.def misses."""
    words = key.split('_')
    page_words = set(page_symbol.split('_'))
    kept = [w for w in words if w not in ROLE_WORDS and w not in page_words and not w.isdigit()]
    if not kept:
        kept = [w for w in words if w not in ROLE_WORDS] or words
    return ' '.join(w.capitalize() for w in kept)


def is_border(row):
    """A static that is a dividing line (its key ends in BORDER, BORDERn, BORDER_GROUP_n or SEPARATE_LINE)."""
    return row['kind'] == 1 and re.search(r'_(BORDER\d*|BORDER_GROUP_\d+|SEPARATE_LINE)$', row['key']) is not None


def is_file_dialog(flags):
    return (flags & FILE_DIALOGS) != 0


def is_push(row, flags):
    """A push button the window system draws with its own text (not the page engine)."""
    cid = row['id']
    return row['kind'] == 21 and (is_file_dialog(flags) or cid in DIALOG_BUTTONS or
                                  (cid not in CAPTION_ROWS and cid not in SETTINGS_BUTTONS))


MISSING = []


def text_of(flags, symbol, row):
    kind, cid, page = row['kind'], row['id'], row['page']
    if kind in UNTEXTED and (page, cid) in LABELS:
        return LABELS[(page, cid)]  # a box whose text the page engine shows as it stands (the version text)
    if kind in UNTEXTED or is_border(row):
        return ''
    if is_file_dialog(flags) and cid in FILE_DIALOG_TEXTS:
        return FILE_DIALOG_TEXTS[cid]
    if kind == 21 and cid in DIALOG_BUTTONS:
        return DIALOG_BUTTONS[cid]
    if 'text' in row:
        return row['text']
    if (page, cid) in LABELS:
        return LABELS[(page, cid)]
    if kind == 41 and cid in STRINGS:
        return STRINGS[cid]  # a radio button stands for the option whose value is its id
    MISSING.append((page, cid, row['key']))
    return caption(row['key'], symbol)


def room(dialog_units):
    return dialog_units * UNIT_X // 4


def check_fit(row, statement, style, text, w, h):
    """Names a text that does not fit its control (measured as the window system draws it) on standard error."""
    if not text:
        return
    needed, width = pixels(text), room(w)
    if statement == 'LTEXT':
        fits = lines(text, w) * 8 <= h and all(pixels(word) <= width for word in text.split())
    elif statement == 'GROUPBOX':
        fits = needed + 20 <= width
    elif 'PUSHBUTTON' in style:
        fits = needed + 8 <= width
    elif 'CHECKBOX' in style or 'RADIOBUTTON' in style:
        fits = needed + 17 <= width
    else:
        fits = True
    if not fits:
        print('generate.py: page %d control %d: "%s" does not fit %d x %d' % (row['page'], row['id'], text, w, h),
              file=sys.stderr)


def control_line(page_flags, symbol, row, x, y, w, h, group):
    kind = row['kind']
    statement, cls, style, _, _ = KINDS.get(kind, KINDS[1])
    cid = row['id']
    if kind == 105 and cid in LIST_VIEWS:
        cls, style = 'SysListView32', LIST_VIEW_STYLE
    if is_push(row, page_flags):
        style = 'BS_DEFPUSHBUTTON | WS_TABSTOP' if cid == 1 else 'BS_PUSHBUTTON | WS_TABSTOP'
    if kind == 61 and cid in MULTILINE_EDITS:
        style = 'ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP'
    if is_border(row):
        statement, style = 'CONTROL', 'SS_ETCHEDHORZ'
    if is_file_dialog(page_flags) and cid == FILE_DIALOG_FOLDER:
        statement, style = 'CONTROL', 'SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS'  # a folder, shortened to fit
    if page_flags & FOLDER_DIALOG and cid == FILE_NAME_BOX:
        style += ' | NOT WS_VISIBLE'
    if group:
        style += ' | WS_GROUP' + (' | WS_TABSTOP' if kind == 41 else '')
    text = text_of(page_flags, symbol, row)
    check_fit(row, statement, style, text, w, h)
    if statement in ('LTEXT', 'GROUPBOX'):
        extra = ' | WS_GROUP' if group and statement == 'GROUPBOX' else ''
        return '    %-9s "%s", %d, %d, %d, %d, %d%s' % (statement, text, cid, x, y, w, h, (', ' + extra[3:]) if extra else '')
    return '    CONTROL   "%s", %d, "%s", %s, %d, %d, %d, %d' % (text, cid, cls, style, x, y, w, h)


def groups(rows):
    """Which controls start a group: the first radio button of each list and the control after a list."""
    starts = set()
    prev = None
    for i, r in enumerate(rows):
        radio = r['kind'] == 41
        if radio and (prev is None or prev['kind'] != 41 or prev['key'] != r['key']):
            starts.add(i)
        if prev is not None and prev['kind'] == 41 and not (radio and prev['key'] == r['key']):
            starts.add(i)
        prev = r
    return starts


def dialog_header(page, flags, symbol, title, width, height):
    if flags & FILE_DIALOGS or (flags & 0x4 and not flags & SHEET):
        style = 'DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION | WS_SYSMENU'
    else:
        style = 'DS_SETFONT | DS_3DLOOK | WS_CHILD | WS_CAPTION'
    return ['// %s' % symbol, '%d DIALOGEX 0, 0, %d, %d' % (page, width, height), 'STYLE ' + style,
            'CAPTION "%s"' % title, 'FONT 8, "MS Shell Dlg", 400, 0, 0x1', 'BEGIN']


# ---------------------------------------------------------------------------------------------------------------
# Blocks: the controls that stay together, stacked in a column.

def words(key, symbol):
    return {w for w in key.split('_') if w not in ROLE_WORDS and w not in symbol.split('_') and not w.isdigit()}


def natural_width(flags, symbol, r):
    """The width a control would like: its text's, or a field's usual width."""
    kind, text = r['kind'], text_of(flags, symbol, r)
    if r['id'] in PICTURE_SIZES:
        return PICTURE_SIZES[r['id']][0]
    if kind == 1:
        return min(text_width(text), 120)  # a longer text wraps
    if kind == 4:
        return text_width(text) + 14
    if kind in (22, 41):
        return text_width(text) + 14
    if kind == 21:
        return 16 if r['id'] in BUTTON_OWNERS or CAPTION_ROWS.get(r['id']) == 0xFFFF else max(50, text_width(text) + 12)
    if kind == 50:
        return 236
    if r['id'] in LIST_HEADINGS:
        return 220
    if kind in (2, 3, 23, 81):
        return 20
    if kind == 63:
        return 52
    return 100


def cell_size(flags, symbol, r, width):
    """Width and height a control takes in a column of the width (a drop-down list its closed height)."""
    kind, cid = r['kind'], r['id']
    if cid in PICTURE_SIZES:
        w, h = PICTURE_SIZES[cid]
        return min(w, width), h
    if is_border(r):
        return width, 2
    if kind == 1:
        text = text_of(flags, symbol, r)
        return width, 8 * lines(text, width) if text else 8
    if kind in (43, 48):
        return width, 13
    if kind in (42, 47):
        return width, 100 if cid in LIST_HEADINGS else 40
    if kind == 49:
        return width, 60
    if kind == 61:
        return width, 48 if cid in MULTILINE_EDITS else 12
    if kind == 63:
        return min(40, width), 12
    if kind == 2:
        return 20, 16
    if kind == 3:
        return 20, 20
    if kind == 21:
        if cid in BUTTON_OWNERS:
            return 16, 12
        if CAPTION_ROWS.get(cid) == 0xFFFF:
            return 16, 14  # a picture button
        return min(width, max(50, text_width(text_of(flags, symbol, r)) + 12)), 14
    if kind in (22, 41):
        return width, 10
    if kind in SLIDERS:
        return width, 10 if kind != 85 else 14
    if kind in (104, 105):
        return width, 60
    if kind == 50:
        return width, 72
    return width, 12


def stack(flags, symbol, rows, width):
    """Places rows top-down in a column of the width: a label over its field; on a field's line its spin button, a
    picture and the settings buttons that belong to it, right of it; other pictures side by side. Returns
    [(row, x, y, w, h)] and the height used."""
    placed, y, i, done = [], 0, 0, set()
    while i < len(rows):
        r = rows[i]
        if id(r) in done:
            i += 1
            continue
        if r['kind'] == 2 and r['id'] not in PICTURE_SIZES:
            x, row_h = 0, 0
            while i < len(rows) and rows[i]['kind'] == 2 and rows[i]['id'] not in PICTURE_SIZES:
                w, h = cell_size(flags, symbol, rows[i], width)
                if x and x + w > width:
                    y, x, row_h = y + row_h + 2, 0, 0
                placed.append((rows[i], x, y, w, h))
                x, row_h, i = x + w + 2, max(row_h, h), i + 1
            y += row_h + 3
            continue
        headings = [o for h in LIST_HEADINGS.get(r['id'], ()) for o in rows if o['id'] == h]
        if headings:
            inner = width - SCROLL_BAR
            edges = [inner * left // 320 for left in LIST_COLUMNS] + [inner]
            for k, o in enumerate(headings):
                x0 = edges[min(k, len(LIST_COLUMNS) - 1)] + 1 if k < len(LIST_COLUMNS) else inner
                x1 = edges[k + 1] if k < len(LIST_COLUMNS) else width
                placed.append((o, x0, y, max(x1 - x0, 4), 8))
                done.add(id(o))
            y += 10
        w, h = cell_size(flags, symbol, r, width)
        nxt = rows[i + 1] if i + 1 < len(rows) else None
        # What shares the line, right of the control: its spin button, one picture, its settings buttons.
        spin = nxt if r['kind'] in (61, 63) and nxt and nxt['kind'] in SPINS and nxt['related'] in (0, r['id']) \
            else None
        after = i + (2 if spin else 1)
        picture = rows[after] if r['kind'] in FIELDS + SLIDERS and after < len(rows) and rows[after]['kind'] == 2 \
            and rows[after]['id'] not in PICTURE_SIZES else None
        buttons = [o for o in rows[i + 1:] if SETTINGS_BUTTONS.get(o['id']) == r['id']]
        below = [o for o in rows[i + 1:] if PICTURE_BUTTONS.get(o['id']) == r['id']]
        right = 18 * len(buttons) + (22 if picture else 0)
        if spin:
            w = min(w, width - right - 11)
        elif right:
            w = min(w, width - right) if r['kind'] == 63 else width - right
        line_h = max([h] + ([14] if picture else []) + ([12] if buttons else []))
        placed.append((r, 0, y, w, h))
        x = w + 1
        if spin:
            placed.append((spin, x, y, 10, h))
            done.add(id(spin))
        x = width - right
        if picture:
            placed.append((picture, x + 2, y, 20, 14))
            done.add(id(picture))
            x += 22
        for b in buttons:
            placed.append((b, x + 2, y - (1 if h < 12 else 0), 16, 12))
            done.add(id(b))
            x += 18
        if below:
            y += line_h + 2
            for k, b in enumerate(below):
                placed.append((b, 18 * k, y, 16, 14))
                done.add(id(b))
            line_h = 14
        if is_border(r):
            y += 6
        elif r['kind'] == 1 and nxt and nxt['kind'] in FIELDS + SLIDERS:
            y += line_h + 1
        else:
            y += line_h + 3
        i += 1
    return placed, y


SAME_WORDS = {'PRESETNAME': 'NAME'}   # a preset-name label names the page's name box


def field_of(rows, i, free):
    """The free field whose key names what the label at i names (STATIC_SCALE_V and EDIT_SCALE_V), else None."""
    named = lambda key: [SAME_WORDS.get(w, w) for w in key.split('_') if w not in ROLE_WORDS]
    label = named(rows[i]['key'])
    for k, r in enumerate(rows):
        if LABEL_FIELDS.get(rows[i]['id']) == r['id'] and free(k):
            return k
    for k, r in enumerate(rows):
        if k != i and free(k) and r['kind'] in FIELDS + SLIDERS and named(r['key']) == label:
            return k
    return None


def units(rows, symbol, skip):
    """The page's controls in blocks that stay together: a group box with its members (the radio list and pictures
    after it, and the controls whose key names what it names), a label with its field, an edit box with its spin
    button, a field with its pictures, a check box or list with its settings button, a run of pictures. Controls
    in skip are left out."""
    taken, out = set(), []
    # The buttons that belong to a control go with it, wherever their rows are.
    ids = {r['id'] for r in rows}
    buttons = {}
    headed = {h: l for l, hs in LIST_HEADINGS.items() for h in hs}
    for k, r in enumerate(rows):
        owner = BUTTON_OWNERS.get(r['id'], COMPANIONS.get(r['id'], headed.get(r['id'], HELP_BELOW.get(r['id']))))
        if owner in ids and r['id'] not in skip:
            buttons.setdefault(owner, []).append(r)
            taken.add(k)
    for i, r in enumerate(rows):
        if r['kind'] != 4 or r['id'] in skip:
            continue
        members, named = [], words(r['key'], symbol)
        if r['id'] in GROUP_MEMBERS:
            members = [k for k, o in enumerate(rows) if o['id'] in GROUP_MEMBERS[r['id']] and k not in taken]
            taken.update(members)
            taken.add(i)
            out.append((i, [r] + [rows[k] for k in members], True))
            continue
        j = i + 1
        while j < len(rows) and rows[j]['kind'] in (1, 2, 41) and rows[j]['id'] not in skip:
            if rows[j]['kind'] == 41:
                while j < len(rows) and rows[j]['kind'] == 41:
                    members.append(j)
                    j += 1
                break
            j += 1
        if not members:
            j = i + 1
        else:
            members = list(range(i + 1, j))
        for k, o in enumerate(rows):
            if k != i and k not in members and o['kind'] != 4 and named and named <= words(o['key'], symbol):
                members.append(k)
        members.sort()
        if members and members[-1] + 1 < len(rows) and rows[members[-1] + 1]['kind'] == 41:
            k = members[-1] + 1
            while k < len(rows) and rows[k]['kind'] == 41:
                members.append(k)
                k += 1
        members = [k for k in members if k not in taken and rows[k]['id'] not in skip]
        # A spin button, a field's pictures and a settings button go with the control they belong to.
        for k in list(members):
            for n in range(k + 1, len(rows)):
                o = rows[n]
                if n in members or n in taken or o['id'] in skip:
                    break
                if (o['kind'] in SPINS and o['related'] == rows[k]['id']) or o['kind'] == 2:
                    members.append(n)
                    continue
                break
        members.sort()
        taken.update(members)
        taken.add(i)
        out.append((i, [r] + [rows[k] for k in members], True))
    free = lambda k: k < len(rows) and k not in taken and rows[k]['id'] not in skip
    # A label and the field its key names, wherever the field's row is, with the field's spin button and pictures.
    claimed = {}
    for i, r in enumerate(rows):
        adjacent = free(i + 1) and rows[i + 1]['kind'] in FIELDS + SLIDERS and r['id'] not in LABEL_FIELDS
        named = field_of(rows, i, lambda k: free(k) and k not in claimed) \
            if free(i) and r['kind'] == 1 and not adjacent else None
        if named is None:
            continue
        members = [named]
        k = named + 1
        while free(k) and ((rows[k]['kind'] in SPINS + SLIDERS and rows[k]['related'] in (0, rows[named]['id'])) or
                           (rows[k]['kind'] == 2 and rows[k]['id'] not in PICTURE_SIZES and len(members) < 2)):
            members.append(k)
            k += 1
        for k in members:
            claimed[k] = i
        out.append((min(i, named), [r] + [rows[k] for k in members], False))
        taken.add(i)
    taken.update(claimed)
    i = 0
    while i < len(rows):
        if not free(i):
            i += 1
            continue
        block = [rows[i]]
        j = i + 1
        if rows[i]['kind'] == 1 and free(j) and rows[j]['kind'] in FIELDS + SLIDERS:
            block.append(rows[j])
            j += 1
            # The value box beside a slider.
            if block[-1]['kind'] in SLIDERS and free(j) and rows[j]['kind'] == 63:
                block.append(rows[j])
                j += 1
        if block[-1]['kind'] in (61, 63) and free(j) and rows[j]['kind'] in SPINS + SLIDERS and \
                rows[j]['related'] in (0, block[-1]['id']):
            block.append(rows[j])
            j += 1
        if block[-1]['kind'] in FIELDS:
            while free(j) and rows[j]['kind'] == 2 and rows[j]['id'] not in PICTURE_SIZES and len(block) < 4:
                block.append(rows[j])
                j += 1
        if rows[i]['kind'] == 2 and rows[i]['id'] not in PICTURE_SIZES:
            while free(j) and rows[j]['kind'] == 2 and rows[j]['id'] not in PICTURE_SIZES:
                block.append(rows[j])
                j += 1
        out.append((i, block, False))
        i = j
    out.sort(key=lambda u: u[0])
    blocks = []
    for _, block, boxed in out:
        block = block + [b for r in block for b in buttons.get(r['id'], [])]
        # A check box and the blocks after it that are about what it switches stay together (staple: its
        # position label and lists).
        head = blocks[-1][0] if blocks else None
        if head and head[0]['kind'] == 22 and not boxed and not blocks[-1][1] and \
                words(head[0]['key'], symbol) <= words(block[0]['key'], symbol) and words(head[0]['key'], symbol):
            blocks[-1] = (head + block, False)
            continue
        blocks.append((block, boxed))
    return blocks


def block_lines(flags, symbol, block, boxed, width, x0, y0, starts, index):
    """The statements of a block placed at (x0, y0) in a column of the width, and the block's height."""
    lines = []
    inner = width - 12 if boxed else width
    placed, height = stack(flags, symbol, block[1:] if boxed else block, inner)
    if boxed:
        height += 16
        lines.append(control_line(flags, symbol, block[0], x0, y0, width, height, index[id(block[0])] in starts))
        dx, dy = x0 + 6, y0 + 11
    else:
        dx, dy = x0, y0
    for r, x, yy, w, h in placed:
        shown_h = KINDS.get(r['kind'], KINDS[1])[4] if r['kind'] in (43, 48) else h
        lines.append(control_line(flags, symbol, r, dx + x, dy + yy, w, shown_h, index[id(r)] in starts))
    return lines, height


def block_height(flags, symbol, block, boxed, width):
    return stack(flags, symbol, block[1:] if boxed else block, width - 12 if boxed else width)[1] + (16 if boxed else 0)


# ---------------------------------------------------------------------------------------------------------------
# Dialogs: blocks down balanced columns, the ending buttons in a row at the bottom.

LEFT, TOP, GAP, RIGHT, COLUMN_LIMIT = 16, 7, 14, 8, 190
# The wait dialog: modeless, shown while the driver works and closed by it, so it has no buttons.
MODELESS = {4006}
# The buttons a modal dialog ends with when its records name none: OK and Cancel (the page engine ends the dialog
# on either, keeping or restoring the settings it changed).
ENDING_BUTTONS = (1, 2)
# Dialogs the page engine folds to a compact layout: {page: (marker, folded controls)}. The folded controls shrink
# to the marker's corner and the bottom row moves up to the marker's top, so they go below the marker, which takes
# the bottom row's place between its left and right buttons.
# One more control moves: {page: (control, the control whose top it moves to, keeping its own x)}; it goes below the
# marker too, in a column that is free at that top.
COMPACT = {1024: (3199, {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189, 3190, 3191, 3192, 3193, 3194,
                         3195, 3198, 3209})}
COMPACT_MOVES = {1024: (2505, 2664)}
BUTTON_H, BUTTON_W, BUTTON_PITCH = 14, 50, 54


def column_lines(flags, symbol, rows, blocks, top, starts, index):
    """Blocks down balanced columns from (LEFT, top): the lines, their bottom and the width they take."""
    widths = [min(max([natural_width(flags, symbol, r) + (12 if boxed else 0) for r in block] + [110]), 220)
              for block, boxed in blocks]
    heights = [block_height(flags, symbol, b, boxed, w) for (b, boxed), w in zip(blocks, widths)]
    total = sum(h + 4 for h in heights)
    count = 1
    while count < 4 and total / count > COLUMN_LIMIT:
        count += 1
    target = total / count
    columns, current = [[]], 0
    for k, h in enumerate(heights):
        if columns[-1] and current + h > target + 8 and len(columns) < count:
            columns.append([])
            current = 0
        columns[-1].append(k)
        current += h + 4
    lines, bottom, x, spans = [], top, LEFT, []
    for members in columns:
        width = max(widths[k] for k in members) if members else 110
        y = top
        for k in members:
            block, boxed = blocks[k]
            more, h = block_lines(flags, symbol, block, boxed, width, x, y, starts, index)
            lines += more
            y += h + 4
        bottom = max(bottom, y)
        spans.append((x, width))
        x += width + GAP
    return lines, bottom, x - GAP + RIGHT, spans


def place_of(line):
    """The control id and rectangle (x, y, w, h) of a control statement."""
    m = re.search(r', (\d+), (?:"[^"]*", [^,]+, )?(-?\d+), (-?\d+), (\d+), (\d+)(?:, WS_GROUP)?$', line)
    return int(m.group(1)), tuple(int(m.group(k)) for k in range(2, 6))


def dialog(page, flags, symbol, title, rows):
    starts = groups(rows)
    index = {id(r): i for i, r in enumerate(rows)}
    buttons = [r for r in rows if r['kind'] == 21 and r['id'] in DIALOG_BUTTONS]
    if flags == 0x4 and page not in MODELESS and not any(r['id'] in (1, 2, 6, 7, 8) for r in buttons):
        buttons = [dict(page=page, id=i, key='', kind=21, related=0) for i in ENDING_BUTTONS] + buttons
    defaults = [r for r in rows if r['kind'] == 21 and re.search(r'_DEFAULT$', r['key'])]  # bottom left
    marker, folded = COMPACT.get(page, (None, set()))
    apart = {r['id'] for r in buttons + defaults} | folded | {marker}
    # Each block's width is what its widest member would like; the blocks go down balanced columns, each as wide as
    # its widest block.
    mover, target = COMPACT_MOVES.get(page, (None, None))
    apart |= {mover}
    lines, bottom, dialog_w, spans = column_lines(flags, symbol, rows, units(rows, symbol, apart), TOP, starts, index)
    left = [(r, cell_size(flags, symbol, r, 200)[0]) for r in defaults]
    row_w = 7 + sum(w + 4 for _, w in left) + len(buttons) * BUTTON_PITCH + 3
    if marker is not None:
        # The marker takes the bottom row's place, right of its left buttons; the folded controls go below it.
        marked = next(r for r in rows if r['id'] == marker)
        lines.append(control_line(flags, symbol, marked, 7 + sum(w + 4 for _, w in left), bottom + 4, 4, BUTTON_H,
                                  False))
        kept = {r['id'] for r in rows} - folded
        below = bottom + 4 + BUTTON_H + 4
        more, bottom, more_w, _ = column_lines(flags, symbol, rows, units(rows, symbol, kept), below, starts, index)
        lines += more
        dialog_w = max(dialog_w, more_w)
        if mover is not None:
            # The moved control: in the first column, right of its target's, that is free where it lands.
            places = dict(place_of(line) for line in lines)
            moved = next(r for r in rows if r['id'] == mover)
            w = cell_size(flags, symbol, moved, 200)[0]
            tx, ty = places[target][:2]

            def free(x):
                return all(x + w <= px or px + pw <= x or ty + BUTTON_H <= py or py + ph <= ty or py >= below
                           for px, py, pw, ph in places.values())
            x = next((sx for sx, _ in spans if sx > tx and free(sx)), dialog_w - RIGHT + GAP)
            lines.append(control_line(flags, symbol, moved, x, below, w, BUTTON_H, False))
            bottom = max(bottom, below + BUTTON_H + 4)
            dialog_w = max(dialog_w, x + w + RIGHT)
    if buttons or defaults:
        dialog_w = max(dialog_w, row_w)
        at = 7
        for r, w in left:
            lines.append(control_line(flags, symbol, r, at, bottom + 4, w, BUTTON_H, False))
            at += w + 4
        for k, r in enumerate(buttons):
            lines.append(control_line(flags, symbol, r, dialog_w - 7 - (len(buttons) - k) * BUTTON_PITCH + 4,
                                      bottom + 4, BUTTON_W, BUTTON_H, False))
        bottom += 4 + BUTTON_H + 3
    return dialog_header(page, flags, symbol, title, dialog_w, bottom + 4) + lines + ['END', '']


def file_dialog(page, flags, symbol, title, rows):
    """The old-style file dialogs keep a two-column grid of their well-known controls."""
    starts = groups(rows)
    left, col_w, gap = 16, 112, 4
    y = [7, 7]
    lines = []
    for i, r in enumerate(rows):
        _, _, _, w, h = KINDS.get(r['kind'], KINDS[1])
        h_cell = min(h, 14) if r['kind'] in (43, 48) else h
        if r['kind'] == 21:
            w, h, h_cell = 60, 14, 14
        c = 0 if y[0] <= y[1] else 1
        x = left + c * (col_w + gap)
        lines.append(control_line(flags, symbol, r, x, y[c], col_w if r['id'] == FILE_DIALOG_FOLDER else min(w, col_w),
                                  h, i in starts))
        y[c] += h_cell + 3
    return dialog_header(page, flags, symbol, title, 2 * col_w + gap + left + 8, max(y) + 4) + lines + ['END', '']


# ---------------------------------------------------------------------------------------------------------------
# Sheet pages: the draft of their hand layout.

SHEET_COLUMN_WIDTHS = (84, 66)   # four columns, or five where four do not hold the page


class Overflow(Exception):
    pass


def sheet_draft(page, flags, symbol, title, rows):
    for width in SHEET_COLUMN_WIDTHS:
        try:
            return sheet_draft_in(page, flags, symbol, title, rows, width)
        except Overflow:
            continue
    raise SystemExit('page %d does not fit its columns' % page)


def sheet_draft_in(page, flags, symbol, title, rows, column):
    """A draft of a sheet page: the preview pictures and lists where SHEET_ANCHORS puts them and the other blocks
    down the columns around them. A page has no buttons of the sheet: a page that is also a dialog gets its OK,
    Cancel and Help buttons from the page engine when it runs as one."""
    starts = groups(rows)
    index = {id(r): i for i, r in enumerate(rows)}
    lines, busy, skip = [], [], set()
    for i, r in enumerate(rows):
        if r['id'] in SHEET_ANCHORS:
            x0, y0, w0, h0 = SHEET_ANCHORS[r['id']]
            if i and rows[i - 1]['kind'] == 1 and r['kind'] in FIELDS:
                skip.add(rows[i - 1]['id'])
                lines.append(control_line(flags, symbol, rows[i - 1], x0, y0 - 10, w0, 8, False))
                busy.append((x0, y0 - 10, x0 + w0, y0 - 2))
            lines.append(control_line(flags, symbol, r, x0, y0, w0, h0, index[id(r)] in starts))
            busy.append((x0, y0, x0 + w0, y0 + h0))
            skip.add(r['id'])
    limit = SHEET_H - 6
    skip |= {r['id'] for r in rows if r['kind'] == 21 and r['id'] in DIALOG_BUTTONS}
    columns = [6 + k * (column + 4) for k in range((SHEET_W - 12 + 4) // (column + 4))]
    c, y = 0, 6
    for block, boxed in units(rows, symbol, skip):
        height = block_height(flags, symbol, block, boxed, column)
        while True:
            x0 = columns[c]
            hit = [b for b in busy if b[0] < x0 + column and x0 < b[2] and b[1] < y + height + 2 and y < b[3]]
            if hit:
                y = max(b[3] for b in hit) + 4
                continue
            if y + height > limit:
                if c + 1 >= len(columns):
                    raise Overflow()
                c, y = c + 1, 6
                continue
            break
        more, height = block_lines(flags, symbol, block, boxed, column, columns[c], y, starts, index)
        lines += more
        busy.append((columns[c], y, columns[c] + column, y + height))
        y += height + 4
    return dialog_header(page, flags, symbol, title, SHEET_W, SHEET_H) + lines + ['END', '']


def apply_labels(path, rows_of):
    """Writes the texts of labels.def into the hand-laid sheet pages, keeping their places."""
    with open(path) as f:
        text = f.read().split('\n')
    page = None
    statement = re.compile(r'^(\s+(?:LTEXT|GROUPBOX|CONTROL)\s+)"([^"]*)"(, (\d+),.*)$')
    for n, line in enumerate(text):
        m = re.match(r'(\d+) DIALOGEX', line)
        if m:
            page = int(m.group(1))
        m = statement.match(line)
        if m and page in rows_of:
            row = next((r for r in rows_of[page][1] if r['id'] == int(m.group(4))), None)
            if row:
                text[n] = '%s"%s"%s' % (m.group(1), text_of(rows_of[page][0], rows_of[page][2], row), m.group(3))
    with open(path, 'w') as f:
        f.write('\n'.join(text))


def defined_in(path):
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        return {int(m.group(1)) for m in re.finditer(r'^(\d+) DIALOGEX', f.read(), re.M)}


def main():
    pages, rows = read_records()
    sheet_path = os.path.join(DIALOGS, 'sheet_pages.rc')
    if '--draft-sheet-pages' in sys.argv:
        out = ['// The pages of the document and device sheets, laid out by hand from a draft of layout/generate.py.', '']
        for page, flags, symbol, title in pages:
            if flags & SHEET:
                out += sheet_draft(page, flags, symbol, title, rows[page])
        with open(sheet_path) as f:
            menus = re.findall(r'^(?://[^\n]*\n)?\d+ MENU\n.*?^END\n', f.read(), re.M | re.S)
        with open(sheet_path, 'w') as f:
            f.write('\n'.join(out + menus))
    by_hand = defined_in(sheet_path)
    apply_labels(sheet_path, {page: (flags, rows[page], symbol) for page, flags, symbol, _ in pages if page in by_hand})
    out = ['// Generated by layout/generate.py from the core\'s page and control tables: do not edit.', '']
    for page, flags, symbol, title in pages:
        if page not in by_hand:
            out += (file_dialog if is_file_dialog(flags) else dialog)(page, flags, symbol, title, rows[page])
    with open(os.path.join(DIALOGS, 'generated.rc'), 'w') as f:
        f.write('\n'.join(out))
    for page, cid, key in sorted(set(MISSING)):
        print('generate.py: no label for control %d of page %d (%s)' % (cid, page, key), file=sys.stderr)


if __name__ == '__main__':
    main()
