// Dialog scripts: the DIALOGEX and MENU statements of the .rc language (a documented subset) into DLGTEMPLATEEX and
// standard menu resources.
#include <cctype>
#include <map>

#include "compile.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/user.h"

namespace hlcsrc {
namespace {

// Compiles dialog scripts into binary dialog and menu templates. CompileDialogs first takes out
// the #define lines, then Tokens splits the rest and Parser reads it by recursive descent, one
// token ahead. Dialogs come back as Dialog and Item records which Encode writes afterwards,
// because the item count and the final style stand before the items in the template. Menus are
// written as bytes while they are parsed, and only the end mark of each level is patched in later.
// The first error throws through Fail with the script's line, so there is no recovery or partial
// output.
constexpr uint16_t kRtDialog = 5;
constexpr uint16_t kRtMenu = 4;

// The table is built from the .def list on the first call; each macro entry supplies both the
// spelling used in scripts and its value.
const std::map<std::string, uint32_t>& Constants() {
  static const std::map<std::string, uint32_t> table = {
#define RC_CONSTANT(name) {#name, uint32_t(name)},
#include "rc_constants.def"
#undef RC_CONSTANT
  };
  return table;
}

enum class Tok { Name, Number, String, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  uint32_t number = 0;
  int line = 0;
};

// Splits a script into tokens: names, numbers (decimal or 0x hex, an L suffix allowed), strings
// ("" is a quote inside; \n \t \\ \" escapes) and the punctuation , | ( ) { } -.
std::vector<Token> Tokens(const std::string& file, const std::string& text) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    // Newlines are taken before this test, since they count as space too and would otherwise not
    // advance the line number.
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    Token t;
    t.line = line;
    if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) t.text += text[i++];
      t.kind = Tok::Name;
    } else if (isdigit(static_cast<unsigned char>(c))) {
      while (i < text.size() && isalnum(static_cast<unsigned char>(text[i]))) t.text += text[i++];
      std::string digits = t.text;
      // L is not a hex digit, so dropping it is unambiguous: "0x10L" is read as 0x10.
      if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) digits.pop_back();
      if (!ParseNumber(digits, t.number)) Fail(file, line, "bad number '" + t.text + "'");
      t.kind = Tok::Number;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= text.size() || text[i] == '\n') Fail(file, line, "a string without its closing quote");
        // A doubled quote has to be looked for before the string is closed: "a""b" is one string
        // with a quote in the middle.
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            t.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\\' && i + 1 < text.size()) {
          char e = text[i + 1];
          // Apart from n and t, the character after the backslash stands for itself, which covers
          // the escaped backslash and quote.
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        t.text += text[i++];
      }
      t.kind = Tok::String;
    } else if (std::string(",|(){}-").find(c) != std::string::npos) {
      t.text = std::string(1, c);
      t.kind = Tok::Punct;
      ++i;
    } else {
      Fail(file, line, std::string("unexpected character '") + c + "'");
    }
    out.push_back(t);
  }
  Token end;
  // The list always ends with an End token, so the parser has one to look at even for an empty
  // script, and errors there carry the last line.
  end.line = line;
  out.push_back(end);
  return out;
}

// One control. The title is either text or a resource number, and titleIsOrdinal tells Encode
// which of the two to write.
struct Item {
  uint32_t helpId = 0, exStyle = 0, style = 0, id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  ResId cls;   // a standard class as its ordinal (0x80..0x85), else the name
  bool titleIsOrdinal = false;
  uint16_t titleOrdinal = 0;
  std::u16string title;
};

// One dialog as parsed. The style given here holds only for a script without STYLE, which replaces
// it whole.
struct Dialog {
  ResId id;
  uint32_t helpId = 0, exStyle = 0, style = WS_POPUP | WS_BORDER | WS_SYSMENU;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption, className, face;
  bool hasFont = false;
  uint16_t points = 0, weight = 0;
  uint8_t italic = 0, charset = 1;
  std::vector<Item> items;
};

// The closing zero is part of the format, so an empty text still takes two bytes.
void PutText(std::vector<uint8_t>& b, const std::u16string& s) {
  for (char16_t c : s) Put16(b, c);
  Put16(b, 0);
}

// Each method starts at the first token of its construct and leaves the position just behind it.
// Methods that find an unexpected token throw, so a caller may assume the construct was complete.
class Parser {
 public:
  Parser(std::string file, std::vector<Token> toks, std::map<std::string, uint32_t>& defines)
      : file_(std::move(file)), t_(std::move(toks)), defines_(defines) {}

  bool AtEnd() const { return t_[at_].kind == Tok::End; }
  const Token& Peek() const { return t_[at_]; }
  // Stays on the End token, so reading past the end is harmless and Peek always has a token.
  // Returns a copy, which remains usable after the parser moves on.
  Token Next() { return t_[at_].kind == Tok::End ? t_[at_] : t_[at_++]; }
  [[noreturn]] void Bad(const std::string& why) { Fail(file_, Peek().line, why); }
  bool IsPunct(const char* p) const { return Peek().kind == Tok::Punct && Peek().text == p; }
  bool IsName(const char* n) const { return Peek().kind == Tok::Name && Peek().text == n; }
  void Expect(const char* p) {
    if (!IsPunct(p)) Bad(std::string("expected '") + p + "'");
    Next();
  }
  // Consumes the mark only when it is there, which is how optional arguments and lists are
  // followed.
  bool Optional(const char* p) {
    if (!IsPunct(p)) return false;
    Next();
    return true;
  }

  // The script's own defines are looked up first and so override a built-in constant of the same
  // name.
  uint32_t Value(const Token& t) {
    if (t.kind == Tok::Number) return t.number;
    if (t.kind == Tok::Name) {
      if (auto it = defines_.find(t.text); it != defines_.end()) return it->second;
      if (auto it = Constants().find(t.text); it != Constants().end()) return it->second;
    }
    Fail(file_, t.line, "unknown name '" + t.text + "'");
  }

  // A primary: a number, a name, -primary or (expression).
  uint32_t Primary() {
    // Negation wraps to 32 bits: -5 becomes 0xFFFFFFFB, which Coordinate turns back into -5.
    if (Optional("-")) return uint32_t(-int64_t(Primary()));
    // A group starts from 0 and not from the default style, so a NOT inside the brackets clears
    // only bits set within them.
    if (Optional("(")) {
      uint32_t v = Expression(0);
      Expect(")");
      return v;
    }
    if (Peek().kind != Tok::Number && Peek().kind != Tok::Name) Bad("expected a number or a name");
    return Value(Next());
  }

  // An expression of terms joined by '|'; NOT term clears the term's bits from what is set so far
  // (start is the default style the terms change).
  uint32_t Expression(uint32_t start) {
    uint32_t v = start;
    bool first = true;
    do {
      if (IsName("NOT")) {
        Next();
        // Only the next primary is inverted. From a start of WS_CHILD | WS_VISIBLE, 0x50000000,
        // "NOT WS_VISIBLE" leaves 0x40000000, and terms after it add their bits again.
        v &= ~Primary();
      } else if (first && start == 0) {
        v = Primary();
      } else {
        v |= Primary();
      }
      first = false;
    } while (Optional("|"));
    return v;
  }

  // Templates store coordinates as signed 16-bit values, so the value is range-checked before it
  // is narrowed.
  int16_t Coordinate() {
    uint32_t v = Primary();
    int32_t s = int32_t(v);
    if (s < -32768 || s > 32767) Bad("coordinate out of range");
    return int16_t(s);
  }

  std::u16string String() {
    if (Peek().kind != Tok::String) Bad("expected a \"text\"");
    Token t = Next();
    return Utf8ToUtf16(file_, t.line, t.text);
  }

  // The title of a control: a "text", or a number that names a resource (an ordinal).
  void Title(Item& it) {
    if (Peek().kind == Tok::String) {
      it.title = String();
    } else {
      uint32_t v = Primary();
      // An ordinal title is stored as 16 bits.
      if (v > 0xFFFF) Bad("resource id out of range");
      it.titleIsOrdinal = true;
      it.titleOrdinal = uint16_t(v);
    }
  }

  // Without a size, cx and cy keep their zeros and the position stops before the next comma, which
  // the caller must handle.
  void Rect(Item& it, bool withSize = true) {
    it.x = Coordinate();
    Expect(",");
    it.y = Coordinate();
    if (!withSize) return;
    Expect(",");
    it.cx = Coordinate();
    Expect(",");
    it.cy = Coordinate();
  }

  // ", style [, exstyle [, helpid]]" after a control's rectangle.
  void Tail(Item& it) {
    if (!Optional(",")) return;
    // Starts from the control's default style, so a script adds bits to it and needs NOT to take
    // one away. The extended style has no default and starts from 0.
    it.style = Expression(it.style);
    if (!Optional(",")) return;
    it.exStyle = Expression(0);
    if (!Optional(",")) return;
    it.helpId = Primary();
  }

  static ResId Ordinal(uint16_t n) {
    ResId r;
    r.number = n;
    return r;
  }

  // Class names are compared without regard to case, so "Button" also becomes ordinal 0x80. Any
  // other class keeps its spelling as the script has it.
  ResId ClassOf(const Token& t) {
    std::string up;
    for (char c : t.text) up += char(toupper(static_cast<unsigned char>(c)));
    static const std::map<std::string, uint16_t> standard = {{"BUTTON", 0x80}, {"EDIT", 0x81},      {"STATIC", 0x82},
                                                             {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    if (auto it = standard.find(up); it != standard.end()) return Ordinal(it->second);
    ResId r;
    r.name = Utf8ToUtf16(file_, t.line, t.text);
    return r;
  }

  // Reads one control statement. The two tables cover the statements that differ only in class and
  // default style: those in `labelled` begin with a title, those in `plain` go straight to the id.
  // ICON and CONTROL order their arguments differently and are read on their own.
  Item Control() {
    Token kind = Next();
    if (kind.kind != Tok::Name) Fail(file_, kind.line, "expected a control statement");
    const std::string& k = kind.text;
    Item it;
    it.style = WS_CHILD | WS_VISIBLE;
    struct Labelled {
      const char* name;
      uint16_t cls;
      uint32_t style;
    };
    static const Labelled labelled[] = {
        {"LTEXT", 0x82, SS_LEFT | WS_GROUP},
        {"RTEXT", 0x82, SS_RIGHT | WS_GROUP},
        {"CTEXT", 0x82, SS_CENTER | WS_GROUP},
        {"PUSHBUTTON", 0x80, BS_PUSHBUTTON | WS_TABSTOP},
        {"DEFPUSHBUTTON", 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {"CHECKBOX", 0x80, BS_CHECKBOX | WS_TABSTOP},
        {"AUTOCHECKBOX", 0x80, BS_AUTOCHECKBOX | WS_TABSTOP},
        {"STATE3", 0x80, BS_3STATE | WS_TABSTOP},
        {"AUTO3STATE", 0x80, BS_AUTO3STATE | WS_TABSTOP},
        {"RADIOBUTTON", 0x80, BS_RADIOBUTTON | WS_TABSTOP},
        {"AUTORADIOBUTTON", 0x80, BS_AUTORADIOBUTTON | WS_TABSTOP},
        {"GROUPBOX", 0x80, BS_GROUPBOX},
    };
    static const Labelled plain[] = {
        {"EDITTEXT", 0x81, ES_LEFT | WS_BORDER | WS_TABSTOP},
        {"COMBOBOX", 0x85, CBS_SIMPLE | WS_TABSTOP},
        {"LISTBOX", 0x83, LBS_NOTIFY | WS_BORDER},
        {"SCROLLBAR", 0x84, SBS_HORZ},
    };
    for (const Labelled& l : labelled) {
      if (k != l.name) continue;
      it.cls = Ordinal(l.cls);
      it.style |= l.style;
      Title(it);
      Expect(",");
      it.id = Primary();
      Expect(",");
      Rect(it);
      Tail(it);
      return it;
    }
    for (const Labelled& l : plain) {
      if (k != l.name) continue;
      it.cls = Ordinal(l.cls);
      it.style |= l.style;
      it.id = Primary();
      Expect(",");
      Rect(it);
      Tail(it);
      return it;
    }
    if (k == "ICON") {
      it.cls = Ordinal(0x82);
      it.style |= SS_ICON;
      Title(it);
      Expect(",");
      it.id = Primary();
      Expect(",");
      // The size of an icon is optional, and a style can follow only when the size is given.
      Rect(it, false);
      if (Optional(",")) {
        it.cx = Coordinate();
        Expect(",");
        it.cy = Coordinate();
        Tail(it);
      }
      return it;
    }
    if (k == "CONTROL") {
      Title(it);
      Expect(",");
      it.id = Primary();
      Expect(",");
      if (Peek().kind != Tok::String && Peek().kind != Tok::Name) Bad("expected a class");
      Token cls = Next();
      it.cls = ClassOf(cls);
      Expect(",");
      // CONTROL has its style before the rectangle, unlike the other statements, so Tail cannot be
      // used and the remaining options are read below.
      it.style = Expression(it.style);
      Expect(",");
      Rect(it);
      if (Optional(",")) {
        it.exStyle = Expression(0);
        if (Optional(",")) it.helpId = Primary();
      }
      return it;
    }
    Fail(file_, kind.line, "unknown control statement '" + k + "'");
  }

  // Called with the id already consumed and the position on DIALOGEX. The statements between the
  // rectangle and BEGIN may come in any order; when one is repeated, the later value replaces the
  // earlier.
  Dialog Definition(const Token& idTok) {
    Dialog d;
    d.id = DefinitionId(idTok, "dialog");
    Next();  // DIALOGEX
    d.x = Coordinate();
    Expect(",");
    d.y = Coordinate();
    Expect(",");
    d.cx = Coordinate();
    Expect(",");
    d.cy = Coordinate();
    if (Optional(",")) d.helpId = Primary();
    bool captioned = false;
    for (;;) {
      if (IsName("STYLE")) {
        Next();
        d.style = Expression(0);
      } else if (IsName("EXSTYLE")) {
        Next();
        d.exStyle = Expression(0);
      } else if (IsName("CAPTION")) {
        Next();
        d.caption = String();
        captioned = true;
      } else if (IsName("CLASS")) {
        Next();
        d.className = String();
      } else if (IsName("FONT")) {
        Next();
        d.hasFont = true;
        uint32_t pts = Primary();
        if (pts > 0xFFFF) Bad("font size out of range");
        d.points = uint16_t(pts);
        Expect(",");
        d.face = String();
        if (Optional(",")) {
          d.weight = uint16_t(Primary());
          Expect(",");
          d.italic = uint8_t(Primary());
          Expect(",");
          d.charset = uint8_t(Primary());
        }
      } else {
        break;
      }
    }
    // Applied after the loop, because a STYLE that follows CAPTION or FONT would overwrite the
    // bits.
    if (captioned) d.style |= WS_CAPTION;
    if (d.hasFont) d.style |= DS_SETFONT;
    if (!IsName("BEGIN") && !IsPunct("{")) Bad("expected BEGIN");
    Next();
    while (!IsName("END") && !IsPunct("}")) {
      // Without this test a missing END would be reported by Control as a bad statement.
      if (AtEnd()) Bad("the dialog has no END");
      d.items.push_back(Control());
      // The template counts its controls in 16 bits.
      if (d.items.size() > 0xFFFF) Bad("too many controls");
    }
    Next();
    return d;
  }

  // "<id> MENU" and its items: the standard menu template (a zero header, then each level's items,
  // the last one marked MF_END).
  std::vector<uint8_t> MenuDefinition() {
    Next();  // MENU
    std::vector<uint8_t> b;
    // The header is two zero words, a version and an offset of 0, so the items follow directly.
    Put32(b, 0);
    MenuLevel(b, 0);
    return b;
  }

  // Appends one level of items and calls itself for each POPUP, whose items come right behind its
  // text.
  void MenuLevel(std::vector<uint8_t>& b, int depth) {
    // Limits the recursion. The outermost level has depth 0, so 17 levels pass.
    if (depth > 16) Bad("menus nested too deep");
    if (!IsName("BEGIN") && !IsPunct("{")) Bad("expected BEGIN");
    Next();
    size_t last = std::string::npos;  // where the last item's flags are
    while (!IsName("END") && !IsPunct("}")) {
      if (AtEnd()) Bad("the menu has no END");
      Token kind = Next();
      // Kept as an index and not a pointer, since b can move as it grows. It is noted before the
      // item is written, so it points at the item's flags.
      last = b.size();
      if (kind.kind == Tok::Name && kind.text == "MENUITEM") {
        if (IsName("SEPARATOR")) {
          Next();
          // A separator is an item with zero flags, a zero id and an empty text, hence three zero
          // words.
          Put16(b, 0);
          Put16(b, 0);
          Put16(b, 0);
          continue;
        }
        std::u16string text = String();
        Expect(",");
        int line = Peek().line;
        uint32_t id = Primary();
        if (id > 0xFFFF) Fail(file_, line, "menu command out of range");
        uint16_t flags = MenuOptions();
        Put16(b, flags);
        Put16(b, id);
        PutText(b, text);
      } else if (kind.kind == Tok::Name && kind.text == "POPUP") {
        std::u16string text = String();
        // A popup carries no command id: the text follows its flags at once, and MF_POPUP tells a
        // reader so.
        uint16_t flags = MenuOptions() | MF_POPUP;
        Put16(b, flags);
        PutText(b, text);
        MenuLevel(b, depth + 1);
      } else {
        Fail(file_, kind.line, "expected MENUITEM, POPUP or END");
      }
    }
    int endLine = Next().line;
    // The end of a level is marked on its last item, so a level without items could not be
    // expressed.
    if (last == std::string::npos) Fail(file_, endLine, "a menu without items");
    // MF_END is 0x80 and fits the low byte, which comes first in little-endian order. When the
    // last item is a popup, the mark goes on the popup itself, before its children in the bytes.
    b[last] |= MF_END;
  }

  // ", GRAYED, CHECKED ..." after an item.
  uint16_t MenuOptions() {
    static const std::map<std::string, uint16_t> options = {
        {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},  {"CHECKED", MF_CHECKED},
        {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};
    uint16_t flags = 0;
    while (Optional(",")) {
      // Names are matched exactly, in upper case; a token of another kind is treated like an
      // unknown option.
      auto it = Peek().kind == Tok::Name ? options.find(Peek().text) : options.end();
      if (it == options.end()) Bad("unknown menu option (GRAYED, INACTIVE, CHECKED, MENUBARBREAK, MENUBREAK or HELP)");
      Next();
      flags |= it->second;
    }
    return flags;
  }

  ResId DefinitionId(const Token& idTok, const char* what) {
    ResId id;
    // Only a #define makes a name numeric here. A name that is just a built-in constant stays a
    // name.
    bool numbered = idTok.kind == Tok::Number || defines_.count(idTok.text);
    if (numbered) {
      uint32_t v = Value(idTok);
      if (v == 0 || v > 0xFFFF) Fail(file_, idTok.line, std::string("bad ") + what + " id");
      id.number = uint16_t(v);
    } else {
      // Upper case, as ParseId does for the manifest, so ids from both sources compare alike.
      for (char c : idTok.text) id.name.push_back(char16_t(toupper(static_cast<unsigned char>(c))));
    }
    return id;
  }

  // Returns the dialogs and appends the menus to `menus`, each in script order. The id is consumed
  // here and the keyword by the method that reads the definition.
  std::vector<Dialog> File(std::vector<std::pair<ResId, std::vector<uint8_t>>>& menus) {
    std::vector<Dialog> out;
    while (!AtEnd()) {
      Token first = Peek();
      // Looks one token past the id, because an id can be any name and only the keyword behind it
      // tells what is being defined.
      bool named = (first.kind == Tok::Number || first.kind == Tok::Name) && at_ + 1 < t_.size() &&
                   t_[at_ + 1].kind == Tok::Name;
      if (named && t_[at_ + 1].text == "DIALOGEX") {
        Next();
        out.push_back(Definition(first));
      } else if (named && t_[at_ + 1].text == "MENU") {
        Next();
        ResId id = DefinitionId(first, "menu");
        menus.emplace_back(id, MenuDefinition());
      } else {
        Bad("expected '<id> DIALOGEX' or '<id> MENU'");
      }
    }
    return out;
  }

 private:
  std::string file_;
  std::vector<Token> t_;
  size_t at_ = 0;
  std::map<std::string, uint32_t>& defines_;
};

// Writes a field that is a name or a number: 0xFFFF announces a number in the next word, and a
// single zero word means neither is set.
void PutField(std::vector<uint8_t>& b, const ResId& r) {
  if (!r.name.empty()) {
    PutText(b, r.name);
  } else if (r.number) {
    Put16(b, 0xFFFF);
    Put16(b, r.number);
  } else {
    Put16(b, 0);
  }
}

// The DLGTEMPLATEEX bytes of a dialog.
std::vector<uint8_t> Encode(const Dialog& d) {
  std::vector<uint8_t> b;
  // Version 1 followed by 0xFFFF is what marks the extended template, as opposed to the older
  // DLGTEMPLATE.
  Put16(b, 1);
  Put16(b, 0xFFFF);
  Put32(b, d.helpId);
  Put32(b, d.exStyle);
  Put32(b, d.style);
  Put16(b, uint32_t(d.items.size()));
  for (int16_t v : {d.x, d.y, d.cx, d.cy}) Put16(b, uint16_t(v));
  Put16(b, 0);  // no menu
  if (d.className.empty()) Put16(b, 0);
  else PutText(b, d.className);
  PutText(b, d.caption);
  // The test is on the style bit and not on hasFont, because a reader of the template decides by
  // this bit whether font fields follow.
  if (d.style & DS_SETFONT) {
    Put16(b, d.points);
    Put16(b, d.weight);
    b.push_back(d.italic);
    b.push_back(d.charset);
    PutText(b, d.face);
  }
  // Each control starts on a multiple of 4 bytes from the start of the template: after 50 bytes,
  // two zeros are added. Nothing is padded behind the last one.
  for (const Item& it : d.items) {
    while (b.size() % 4) b.push_back(0);
    Put32(b, it.helpId);
    Put32(b, it.exStyle);
    Put32(b, it.style);
    for (int16_t v : {it.x, it.y, it.cx, it.cy}) Put16(b, uint16_t(v));
    // The extended form has a 32-bit control id, so it is written without a range check.
    Put32(b, it.id);
    PutField(b, it.cls);
    if (it.titleIsOrdinal) {
      Put16(b, 0xFFFF);
      Put16(b, it.titleOrdinal);
    } else {
      PutText(b, it.title);
    }
    Put16(b, 0);  // no creation data
  }
  return b;
}

}  // namespace

std::vector<Resource> CompileDialogs(const std::string& path, const std::string& text) {
  // "#define NAME value" lines give names to numbers; they are read before the definitions.
  std::map<std::string, uint32_t> defines;
  std::string body;
  int n = 0;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    ++n;
    // Recognised only at the very start of a line; an indented #define reaches Tokens, which
    // rejects the '#'.
    if (line.rfind("#define", 0) == 0) {
      char name[128];
      char value[64];
      uint32_t v;
      // The widths leave room for the closing zero in each buffer. The value must be a plain
      // number: expressions and other names are refused.
      if (sscanf(line.c_str(), "#define %127s %63s", name, value) != 2 || !ParseNumber(value, v))
        Fail(path, n, "expected '#define <name> <number>'");
      defines[name] = v;
      // An empty line takes the place of the define, so the line numbers in later errors still
      // match the script.
      body += "\n";
    } else {
      body += line + "\n";
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
  // All defines are known by now, so a definition may use one that stands further down.
  Parser p(path, Tokens(path, body), defines);
  std::vector<Resource> out;
  std::vector<std::pair<ResId, std::vector<uint8_t>>> menus;
  // File reads the whole script before the first pass of this loop, so `menus` is complete when
  // the loop below takes it up. Dialogs thus come before menus whatever their order in the script.
  for (const Dialog& d : p.File(menus)) {
    Resource r;
    r.type.number = kRtDialog;
    r.name = d.id;
    r.data = Encode(d);
    out.push_back(std::move(r));
  }
  for (auto& [id, bytes] : menus) {
    Resource r;
    r.type.number = kRtMenu;
    r.name = id;
    r.data = std::move(bytes);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace hlcsrc
