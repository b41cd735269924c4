#!/usr/bin/env python3
"""Writes the dialog templates of the resource library from the core's page and control tables.

    generate.py [--draft-sheet-pages]

dialogs/generated.rc gets a template for every page that dialogs/sheet_pages.rc does not define:
each record's control with the class and style of its kind, laid out in a two-column grid.
dialogs/sheet_pages.rc holds the sheet pages laid out by hand; --draft-sheet-pages writes a
fresh draft of it (a column layout with the preview pictures placed), which is then edited by hand.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DIALOGS = os.path.join(HERE, '..', 'dialogs')
TABLES = os.path.join(HERE, '..', '..', '..', 'code64', 'common', 'record', 'tables')

SHEET = 0x1 | 0x2          # pages of the document and device sheets
NESTED = 0x20              # pages of the nested sheet
FILE_DIALOGS = 0xFF00      # templates of old-style file dialogs
MULTILINE_EDITS = {2248, 3086, 3164}
# Controls of the tree kind that are owner-drawn report list views (the device options' tray list).
LIST_VIEWS = {2166}
LIST_VIEW_STYLE = 'LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP'

# Dialog-unit sizes of each kind, and its class and style. Kind 41's first button of a radio list
# and every control after a list get WS_GROUP.
KINDS = {
    1: ('LTEXT', 'Static', 'SS_LEFT', 70, 8),
    2: ('CONTROL', 'Static', 'SS_LEFT', 40, 24),
    3: ('CONTROL', 'Static', 'SS_ICON', 20, 20),
    4: ('GROUPBOX', 'Button', 'BS_GROUPBOX', 110, 10),
    21: ('CONTROL', 'Button', 'BS_OWNERDRAW | WS_TABSTOP', 60, 14),
    22: ('CONTROL', 'Button', 'BS_AUTOCHECKBOX | WS_TABSTOP', 100, 10),
    23: ('CONTROL', 'ScrollBar', 'SBS_VERT', 10, 14),
    41: ('CONTROL', 'Button', 'BS_AUTORADIOBUTTON', 100, 10),
    42: ('CONTROL', 'ListBox', 'LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 40),
    43: ('CONTROL', 'ComboBox', 'CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP', 100, 80),
    47: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 40),
    48: ('CONTROL', 'ComboBox', 'CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP', 100, 80),
    49: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP', 100, 60),
    50: ('CONTROL', 'ListBox', 'LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_MULTICOLUMN | WS_HSCROLL | WS_BORDER | WS_TABSTOP', 236, 72),
    61: ('CONTROL', 'Edit', 'ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP', 100, 12),
    63: ('CONTROL', 'Edit', 'ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP', 40, 12),
    81: ('CONTROL', 'ScrollBar', 'SBS_VERT', 10, 14),
    82: ('CONTROL', 'ScrollBar', 'SBS_HORZ | WS_TABSTOP', 100, 10),
    84: ('CONTROL', 'ScrollBar', 'SBS_HORZ | WS_TABSTOP', 100, 10),
    85: ('CONTROL', 'msctls_trackbar32', 'WS_TABSTOP', 100, 14),
    104: ('CONTROL', 'SysTabControl32', 'WS_TABSTOP', 200, 100),
    105: ('CONTROL', 'SysTreeView32', 'TVS_HASLINES | TVS_HASBUTTONS | WS_BORDER | WS_TABSTOP', 100, 50),
}
# Words of a key symbol that say what the control is, not what it shows.
ROLE_WORDS = {'KPD', 'IDC', 'IDD', 'DIALOG', 'STATIC', 'CHOICE', 'BUTTON', 'GROUP', 'EDIT', 'SPIN', 'BMP', 'RADIO',
              'COMBO', 'COMMBO', 'STATUS', 'ITEM', 'CHECK', 'LIST'}


def read_strings():
    """The display strings of option values (strings/ui.txt), for the texts of radio buttons."""
    out = {}
    path = os.path.join(HERE, '..', 'strings', 'ui.txt')
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            for line in f:
                if line[:1].isdigit() and '\t' in line:
                    ident, text = line.rstrip('\n').split('\t', 1)
                    out[int(ident)] = text.replace('"', "'")
    return out


STRINGS = read_strings()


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
                rows.setdefault(int(m.group(1)), []).append(
                    dict(id=int(m.group(3)), key=m.group(2), kind=int(m.group(4)), related=int(m.group(6))))
    return pages, rows


def caption(key, page_symbol):
    """A readable text from a key symbol: KPD_IDC_BASIC_STATIC_COPIES -> "Copies"."""
    words = key.split('_')
    page_words = set(page_symbol.split('_'))
    kept = [w for w in words if w not in ROLE_WORDS and w not in page_words and not w.isdigit()]
    if not kept:
        kept = [w for w in words if w not in ROLE_WORDS] or words
    return ' '.join(w.capitalize() for w in kept)


# The texts of the file dialogs' controls (the well-known ones of the old-style dialogs and the templates' own).
FILE_DIALOG_TEXTS = {1: 'OK', 2: 'Cancel', 1037: 'Network...', 1088: '', 1089: 'List files of &type:',
                     1090: 'File &name:', 1091: 'Dri&ves:', 2887: 'Default folder', 2897: 'For all users',
                     5001: '&Save', 5002: '&Load', 5003: '&Delete'}


def control_line(page_flags, symbol, row, x, y, w, h, group):
    kind = row['kind']
    statement, cls, style, _, _ = KINDS.get(kind, KINDS[1])
    cid = row['id']
    if kind == 105 and cid in LIST_VIEWS:
        cls, style = 'SysListView32', LIST_VIEW_STYLE
    if page_flags & FILE_DIALOGS and kind == 21:
        style = 'BS_DEFPUSHBUTTON | WS_TABSTOP' if cid == 1 else 'BS_PUSHBUTTON | WS_TABSTOP'
    if kind == 61 and cid in MULTILINE_EDITS:
        style = 'ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP'
    if group:
        style += ' | WS_GROUP' + (' | WS_TABSTOP' if kind == 41 else '')
    if kind in (2, 3, 23, 42, 43, 47, 48, 49, 50, 61, 63, 81, 82, 84, 85, 104, 105):
        text = ''
    elif page_flags & FILE_DIALOGS and cid in FILE_DIALOG_TEXTS:
        text = FILE_DIALOG_TEXTS[cid]
    elif kind == 41 and cid in STRINGS:
        text = STRINGS[cid]  # a radio button stands for the option whose value is its id
    else:
        text = caption(row['key'], symbol)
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


def grid(page, flags, symbol, title, rows):
    """Two columns, each control in the next free cell; the left margin leaves room for the icons
    the page engine puts 20 pixels left of a control."""
    starts = groups(rows)
    left, col_w, gap = 16, 112, 4
    y = [7, 7]
    lines = []
    for i, r in enumerate(rows):
        _, _, _, w, h = KINDS.get(r['kind'], KINDS[1])
        h_cell = min(h, 14) if r['kind'] in (43, 48) else h
        if w > col_w:
            c = 0
            y = [max(y)] * 2
        else:
            c = 0 if y[0] <= y[1] else 1
        x = left + c * (col_w + gap)
        lines.append(control_line(flags, symbol, r, x, y[c], min(w, col_w) if w <= col_w else w, h, i in starts))
        y[c] += h_cell + 3
        if w > col_w:
            y = [y[0]] * 2
    height = max(y) + 4
    return dialog_header(page, flags, symbol, title, 2 * col_w + gap + left + 8, height) + lines + ['END', '']


# Places of the preview pictures and lists on the sheet pages (x, y, width, height in dialog units).
SHEET_ANCHORS = {
    2001: (6, 6, 290, 72),     # the preset icon list: cells of 108 x 107 pixels
    2039: (236, 6, 60, 72),    # the page preview: page pictures of 50 x 69 pixels
    2067: (6, 6, 112, 72),     # the printer preview: tray regions up to 164 x 110 pixels
    2150: (6, 6, 112, 72),
    2162: (6, 6, 112, 72),
    2191: (6, 6, 112, 72),
    3203: (120, 6, 112, 72),   # the extensions preview, hit from its right edge
    3205: (120, 6, 112, 72),
    3207: (120, 6, 112, 72),
    2166: (6, 92, 115, 100),   # the tray tree of the options page
}


FIELDS = (42, 43, 47, 48, 49, 61, 63, 105)   # controls a label above them names
SPINS = (23, 81)
DIALOG_BUTTONS = (1, 2, 9)                  # OK, Cancel and Help of a page that is also a dialog
COLUMNS, COLUMN_W = (6, 65, 124, 183, 242), 56


def words(key, symbol):
    return {w for w in key.split('_') if w not in ROLE_WORDS and w not in symbol.split('_') and not w.isdigit()}


def cell_size(r):
    """Width and height a control takes in a column (a drop-down list its closed height)."""
    kind = r['kind']
    _, _, _, w, h = KINDS.get(kind, KINDS[1])
    if kind in (43, 48):
        return min(w, COLUMN_W), 13
    if kind in (42, 47, 49):
        return min(w, COLUMN_W), 40
    if kind == 61:
        return min(w, COLUMN_W), 40 if r['id'] in MULTILINE_EDITS else 12
    if kind == 63:
        return 40, 12
    if kind == 2:
        return 20, 16
    if kind == 21:
        return 60, 12
    return min(w, COLUMN_W), min(h, 12)


def stack(rows, width):
    """Places rows top-down in a column of the width: a label over its field, a spin button right
    of its edit box, a picture right of the field before it, other pictures side by side, a check box's button
    right of it. Returns [(row, x, y, w, h)] and the height used."""
    placed, y, i = [], 0, 0
    while i < len(rows):
        r = rows[i]
        if r['kind'] == 2:
            x, row_h = 0, 0
            while i < len(rows) and rows[i]['kind'] == 2:
                w, h = cell_size(rows[i])
                if x and x + w > width:
                    y, x, row_h = y + row_h + 2, 0, 0
                placed.append((rows[i], x, y, w, h))
                x, row_h, i = x + w + 2, max(row_h, h), i + 1
            y += row_h + 2
            continue
        w, h = cell_size(r)
        w = min(w, width)
        if r['kind'] in SPINS and placed and placed[-1][0]['id'] == r['related']:
            edit = placed[-1]
            placed.append((r, edit[1] + edit[3] + 1, edit[2], 10, edit[4]))
            i += 1
            continue
        if r['kind'] == 63 and i + 1 < len(rows) and rows[i + 1]['kind'] in SPINS and rows[i + 1]['related'] == r['id']:
            w = min(w, width - 11)
        beside = 0
        if i + 1 < len(rows) and rows[i + 1]['kind'] == 2 and r['kind'] in FIELDS:
            beside += 1
        if r['kind'] == 22 and i + 1 < len(rows) and rows[i + 1]['kind'] == 21:
            placed.append((r, 0, y, width - 26, h))
            placed.append((rows[i + 1], width - 24, y - 1, 24, h + 2))
            y += h + 3
            i += 2
            continue
        if beside:
            w = min(w, width - 22 * beside)
            placed.append((r, 0, y, w, h))
            for k in range(beside):
                placed.append((rows[i + 1 + k], w + 2 + 22 * k, y, 20, 14))
            y += max(h, 14) + 3
            i += 1 + beside
            continue
        placed.append((r, 0, y, w, h))
        y += h + (1 if r['kind'] == 1 and i + 1 < len(rows) and rows[i + 1]['kind'] in FIELDS else 3)
        i += 1
    return placed, y


def units(rows, symbol):
    """The page's controls in blocks that stay together: a group box with its members (the radio
    list and pictures after it, and the controls whose key names what it names), a label with its
    field, an edit box with its spin button, a run of pictures."""
    taken, out = set(), []
    for i, r in enumerate(rows):
        if r['kind'] != 4:
            continue
        members, named = [], words(r['key'], symbol)
        j = i + 1
        while j < len(rows) and rows[j]['kind'] in (1, 2, 41) and rows[j]['id'] not in DIALOG_BUTTONS:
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
        members = [k for k in members if k not in taken]
        taken.update(members)
        taken.add(i)
        out.append((i, [r] + [rows[k] for k in members], True))
    i = 0
    while i < len(rows):
        if i in taken or rows[i]['id'] in SHEET_ANCHORS or rows[i]['id'] in DIALOG_BUTTONS:
            i += 1
            continue
        block = [rows[i]]
        j = i + 1
        free = lambda k: k < len(rows) and k not in taken and rows[k]['id'] not in SHEET_ANCHORS
        if rows[i]['kind'] == 1 and free(j) and rows[j]['kind'] in FIELDS:
            block.append(rows[j])
            j += 1
        if block[-1]['kind'] == 63 and j < len(rows) and rows[j]['kind'] in SPINS and rows[j]['related'] == block[-1]['id']:
            block.append(rows[j])
            j += 1
        if block[-1]['kind'] in FIELDS:
            while free(j) and rows[j]['kind'] == 2 and len(block) < 4:
                block.append(rows[j])
                j += 1
        if rows[i]['kind'] == 22 and free(j) and rows[j]['kind'] == 21 and rows[j]['id'] not in DIALOG_BUTTONS:
            block.append(rows[j])
            j += 1
        if rows[i]['kind'] == 2:
            while j < len(rows) and rows[j]['kind'] == 2 and j not in taken and rows[j]['id'] not in SHEET_ANCHORS:
                block.append(rows[j])
                j += 1
        out.append((i, block, False))
        i = j
    out.sort(key=lambda u: u[0])
    return [(block, boxed) for _, block, boxed in out]


def sheet_draft(page, flags, symbol, title, rows):
    """A draft of a sheet page: the preview pictures and lists where SHEET_ANCHORS puts them, the
    other controls in blocks down four columns around them, a group box drawn round its members,
    and a page that is also a dialog its OK, Cancel and Help buttons in the bottom row."""
    starts = groups(rows)
    index = {id(r): i for i, r in enumerate(rows)}
    lines, busy = [], []
    labels = set()
    for i, r in enumerate(rows):
        if r['id'] in SHEET_ANCHORS:
            x0, y0, w0, h0 = SHEET_ANCHORS[r['id']]
            if i and rows[i - 1]['kind'] == 1 and r['kind'] in FIELDS:
                labels.add(rows[i - 1]['id'])
                lines.append(control_line(flags, symbol, rows[i - 1], x0, y0 - 10, w0, 8, False))
                busy.append((x0, y0 - 10, x0 + w0, y0 - 2))
            lines.append(control_line(flags, symbol, r, x0, y0, w0, h0, index[id(r)] in starts))
            busy.append((x0, y0, x0 + w0, y0 + h0))
    buttons = [r for r in rows if r['id'] in DIALOG_BUTTONS]
    limit = 240 if buttons else 254
    for k, r in enumerate(buttons):
        x = 300 - 6 - (len(buttons) - k) * 54
        lines.append(control_line(flags, symbol, r, x, 242, 50, 13, False))
    c, y = 0, 6
    for block, boxed in units([r for r in rows if r['id'] not in labels], symbol):
        inner = COLUMN_W - 12 if boxed else COLUMN_W
        placed, height = stack(block[1:] if boxed else block, inner)
        if boxed:
            height += 16
        while True:
            hit = [b for b in busy if b[0] < COLUMNS[c] + COLUMN_W and COLUMNS[c] < b[2] and b[1] < y + height + 2 and y < b[3]]
            if hit:
                y = max(b[3] for b in hit) + 4
                continue
            if y + height > limit:
                if c + 1 >= len(COLUMNS):
                    raise SystemExit('page %d does not fit its columns' % page)
                c, y = c + 1, 6
                continue
            break
        x0 = COLUMNS[c]
        if boxed:
            lines.append(control_line(flags, symbol, block[0], x0, y, COLUMN_W, height, index[id(block[0])] in starts))
            dx, dy = x0 + 6, y + 11
        else:
            dx, dy = x0, y
        for r, x, yy, w, h in placed:
            kind = r['kind']
            shown_h = KINDS.get(kind, KINDS[1])[4] if kind in (43, 48) else h
            lines.append(control_line(flags, symbol, r, dx + x, dy + yy, w, shown_h, index[id(r)] in starts))
        busy.append((x0, y, x0 + COLUMN_W, y + height))
        y += height + 4
    return dialog_header(page, flags, symbol, title, 300, 260) + lines + ['END', '']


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
        with open(sheet_path, 'w') as f:
            f.write('\n'.join(out))
    by_hand = defined_in(sheet_path)
    out = ['// Generated by layout/generate.py from the core\'s page and control tables: do not edit.', '']
    for page, flags, symbol, title in pages:
        if page not in by_hand:
            out += grid(page, flags, symbol, title, rows[page])
    with open(os.path.join(DIALOGS, 'generated.rc'), 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
