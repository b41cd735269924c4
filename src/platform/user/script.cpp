// The text script of a scripted user: one action a line, read once, handed out in order.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/user_test.h"
#include "internal/sysroot.h"
#include "user/agent.h"

namespace hlcs::user {
namespace {

// Turns a script text into a list of user actions and hands them out one by one. HlcsSetUserScript
// takes the text line by line: Words splits a line, ParseLine builds a ScriptAction from the
// words, and the finished list goes to InstallAgent with NextAction and LineLeft as its callbacks.
// Both callbacks read the same Script, and only NextAction moves its position. A mistake in a line
// is thrown as BadLine and ends the parsing, so a script is installed only when every line of it
// is good.
struct ScriptAction {
  HLCS_USER_ACTION action{};
  std::u16string controlText, text;
  bool hasText = false;  // paste and menu: whether a text was given (an empty one included)
};

struct Script {
  // NextAction gives out pointers into the strings of these elements, so the list must not change
  // once the script is installed.
  std::vector<ScriptAction> actions;
  size_t next = 0;
};

struct BadLine {
  // Holds no line number; HlcsSetUserScript puts it in front.
  std::string why;
};

// The words of a line: bare words, or double-quoted texts with \" \\ \n escapes.
struct Word {
  std::string text;
  // Tells "12" the text from 12 the id, and lets an empty text count as a word.
  bool quoted = false;
};

// Splits at blanks, tabs and carriage returns, so lines ending in \r\n work as well. A bare word
// is never empty, which lets callers read its first character unchecked. A closing quote ends its
// word even with no blank after it: "a"b gives two words.
std::vector<Word> Words(const std::string& line) {
  std::vector<Word> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Word w;
    if (line[i] == '"') {
      w.quoted = true;
      for (++i;; ++i) {
        if (i >= line.size()) throw BadLine{"a text without its closing quote"};
        if (line[i] == '"') break;
        // The character after a backslash is taken as it is, except that n becomes a line break;
        // this is how \" gets into a text without ending it. A backslash at the very end of the
        // line is kept, and the next round throws for the missing quote.
        if (line[i] == '\\' && i + 1 < line.size()) {
          char e = line[++i];
          w.text += e == 'n' ? '\n' : e;
        } else {
          w.text += line[i];
        }
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.text += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

// The longest wait a script may ask for, in milliseconds of the machine clock.
constexpr long kMaxWaitMs = 60000;

// A whole number (decimal, 0x hexadecimal or 0 octal) as a long; a value beyond a long saturates to LONG_MAX or
// LONG_MIN, for the caller's range check to refuse.
long LongNumber(const Word& w, const char* what) {
  char* end = nullptr;
  long v = std::strtol(w.text.c_str(), &end, 0);
  // strtol leaves end at the first character it can't use, so 12x is refused for its x. An empty
  // word would leave end on the terminator and pass as 0, hence its own test.
  if (w.quoted || w.text.empty() || *end) throw BadLine{std::string("expected ") + what + ", not \"" + w.text + "\""};
  return v;
}

// A number beyond an int is refused, never wrapped into another one.
int Number(const Word& w, const char* what) {
  long v = LongNumber(w, what);
  if (v < INT_MIN || v > INT_MAX) throw BadLine{std::string(what) + " out of range: " + w.text};
  return int(v);
}

// Reads the control at index at: a quoted word is the control's text and sets the id to -1, a bare
// word must be a number. So click 12 means the id and click "12" the text.
void Target(ScriptAction& a, const std::vector<Word>& words, size_t at) {
  if (at >= words.size()) throw BadLine{"the action needs a control (an id or a \"text\")"};
  if (words[at].quoted) {
    a.controlText = hlcs::FromUtf8(words[at].text);
    a.action.control = -1;
  } else {
    a.action.control = Number(words[at], "a control id");
  }
}

// An item, tab or text argument: "text" or #index.
void ItemArg(ScriptAction& a, const std::vector<Word>& words, size_t at, const char* what) {
  if (at >= words.size()) throw BadLine{std::string("the action needs ") + what};
  // Only a bare #3 is an index; "#3" in quotes is a text. The rest after # is wrapped as an
  // unquoted word because LongNumber refuses quoted ones, and a lone # fails there as an empty
  // number.
  if (!words[at].quoted && !words[at].text.empty() && words[at].text[0] == '#') {
    a.action.number = Number(Word{words[at].text.substr(1), false}, "an index");
  } else {
    a.text = hlcs::FromUtf8(words[at].text);
  }
}

int ScrollCode(const std::string& w) {
  static const struct {
    const char* name;
    int code;
  } codes[] = {{"lineup", SB_LINEUP}, {"linedown", SB_LINEDOWN}, {"pageup", SB_PAGEUP}, {"pagedown", SB_PAGEDOWN},
               {"top", SB_TOP},       {"bottom", SB_BOTTOM},     {"thumb", SB_THUMBPOSITION}};
  for (const auto& c : codes)
    if (w == c.name) return c.code;
  throw BadLine{"unknown scroll step \"" + w + "\""};
}

// Names match in any case, so Yes gives IDYES. Any other word has to be a number, and Number
// throws if it isn't.
int AnswerId(const Word& w) {
  static const struct {
    const char* name;
    int id;
  } ids[] = {{"ok", IDOK},       {"cancel", IDCANCEL},   {"abort", IDABORT},       {"retry", IDRETRY},
             {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO},             {"tryagain", IDTRYAGAIN},
             {"continue", IDCONTINUE}};
  std::string low = w.text;
  // tolower is undefined for negative values, which a plain char may hold for bytes of non-ASCII
  // text.
  for (auto& c : low) c = char(tolower(static_cast<unsigned char>(c)));
  for (const auto& i : ids)
    if (low == i.name) return i.id;
  return Number(w, "a button name or id");
}

// Needs at least one word, as words[0] is read unchecked. Each branch checks its own arguments and
// throws BadLine at the first one that doesn't fit.
ScriptAction ParseLine(const std::vector<Word>& words) {
  ScriptAction a;
  // Stays -1 for actions without a control and for controls named by text.
  a.action.control = -1;
  const std::string& verb = words[0].text;
  auto extra = [&](size_t max) {
    if (words.size() > max) throw BadLine{"too many words for " + verb};
  };
  if (verb == "click") {
    a.action.kind = HLCS_ACT_CLICK;
    Target(a, words, 1);
    // Modifiers may come in any number and order and are joined as flags. Every word after the
    // control is checked here, so click needs no call of extra.
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string& m = words[i].text;
      if (m == "right") a.action.flags |= HLCS_CLICK_RIGHT;
      else if (m == "double") a.action.flags |= HLCS_CLICK_DOUBLE;
      else if (m == "ctrl") a.action.flags |= HLCS_CLICK_CTRL;
      else if (m == "shift") a.action.flags |= HLCS_CLICK_SHIFT;
      else throw BadLine{"unknown click modifier \"" + m + "\""};
    }
  } else if (verb == "select") {
    a.action.kind = HLCS_ACT_SELECT;
    Target(a, words, 1);
    ItemArg(a, words, 2, "an item (\"text\" or #index)");
    extra(3);
  } else if (verb == "check") {
    a.action.kind = HLCS_ACT_CHECK;
    Target(a, words, 1);
    // -1 says that neither on nor off was given.
    a.action.number = -1;
    if (words.size() > 2) {
      if (words[2].text == "on") a.action.number = 1;
      else if (words[2].text == "off") a.action.number = 0;
      else throw BadLine{"check takes on or off"};
    }
    extra(3);
  } else if (verb == "type") {
    a.action.kind = HLCS_ACT_TYPE;
    Target(a, words, 1);
    if (words.size() < 3) throw BadLine{"type needs a \"text\""};
    a.text = hlcs::FromUtf8(words[2].text);
    extra(3);
  } else if (verb == "key") {
    a.action.kind = HLCS_ACT_KEY;
    Target(a, words, 1);
    if (words.size() < 3) throw BadLine{"key needs a key name"};
    a.text = hlcs::FromUtf8(words[2].text);
    extra(3);
  } else if (verb == "scroll") {
    a.action.kind = HLCS_ACT_SCROLL;
    Target(a, words, 1);
    if (words.size() < 3) throw BadLine{"scroll needs a step"};
    a.action.number = ScrollCode(words[2].text);
    // count is the number of repeats, 1 unless given, but for thumb it carries the position:
    // scroll 5 linedown 3 repeats three times, scroll 5 thumb 40 sets count to 40.
    a.action.count = 1;
    if (a.action.number == SB_THUMBPOSITION) {
      if (words.size() < 4) throw BadLine{"scroll thumb needs a position"};
      a.action.count = Number(words[3], "a position");
    } else if (words.size() > 3) {
      a.action.count = Number(words[3], "a repeat count");
    }
    extra(4);
  } else if (verb == "hover") {
    a.action.kind = HLCS_ACT_HOVER;
    Target(a, words, 1);
    extra(2);
  } else if (verb == "page") {
    a.action.kind = HLCS_ACT_PAGE;
    ItemArg(a, words, 1, "a page (\"tab text\" or #index)");
    extra(2);
  } else if (verb == "ok" || verb == "cancel") {
    a.action.kind = verb == "ok" ? HLCS_ACT_OK : HLCS_ACT_CANCEL;
    extra(1);
  } else if (verb == "answer") {
    a.action.kind = HLCS_ACT_ANSWER;
    if (words.size() < 2) throw BadLine{"answer needs a button"};
    a.action.number = AnswerId(words[1]);
    extra(2);
  } else if (verb == "wait") {
    a.action.kind = HLCS_ACT_WAIT;
    if (words.size() < 2) throw BadLine{"wait needs milliseconds"};
    // Read as a long so that the limits are tested before the value is narrowed to an int.
    const long ms = LongNumber(words[1], "milliseconds");
    if (ms < 0) throw BadLine{"wait needs a positive time"};
    if (ms > kMaxWaitMs) throw BadLine{"wait of " + words[1].text + " ms is longer than a minute (60000 ms)"};
    a.action.number = int(ms);
    extra(2);
  } else if (verb == "png") {
    a.action.kind = HLCS_ACT_PNG;
    if (words.size() < 2) throw BadLine{"png needs a file"};
    a.text = hlcs::FromUtf8(words[1].text);
    // The control is optional here; without it the id remains -1 and controlText empty.
    if (words.size() > 2) Target(a, words, 2);
    extra(3);
  } else if (verb == "paste") {
    a.action.kind = HLCS_ACT_PASTE;
    Target(a, words, 1);
    if (words.size() > 2) {
      if (!words[2].quoted) throw BadLine{"paste takes a \"text\""};
      a.text = hlcs::FromUtf8(words[2].text);
      // Keeps paste 5 "" apart from paste 5: the first gives NextAction an empty text, the second
      // null.
      a.hasText = true;
    }
    extra(3);
  } else if (verb == "menu") {
    a.action.kind = HLCS_ACT_MENU;
    if (words.size() < 2) throw BadLine{"menu needs an item (\"text\", #command or none)"};
    const Word& w = words[1];
    if (w.quoted) {
      a.text = hlcs::FromUtf8(w.text);
      a.hasText = true;
    } else if (w.text != "none") {
      // The bare word none sets neither a text nor a number. Other bare words need the #.
      if (w.text[0] != '#') throw BadLine{"menu takes an item (\"text\", #command or none)"};
      a.action.number = Number(Word{w.text.substr(1), false}, "a command id");
      if (a.action.number <= 0) throw BadLine{"a menu command is a number above 0"};
    }
    extra(2);
  } else {
    throw BadLine{"unknown action \"" + verb + "\""};
  }
  return a;
}

// Copies the next action out and moves on, so each action is handed out once, whatever becomes of
// it. Returns FALSE when the list is used up.
BOOL CALLBACK NextAction(void* context, HWND, HLCS_USER_ACTION* next) {
  auto* s = static_cast<Script*>(context);
  if (s->next >= s->actions.size()) return FALSE;
  ScriptAction& a = s->actions[s->next++];
  *next = a.action;
  next->controlText = a.controlText.empty() ? nullptr : a.controlText.c_str();
  bool optional = a.action.kind == HLCS_ACT_PASTE || a.action.kind == HLCS_ACT_MENU;
  // For select and page an empty text becomes null, as after #index. Paste and menu go by hasText,
  // so an empty text that was given stays a text. The other kinds get a pointer even when the text
  // is empty.
  next->text = a.action.kind == HLCS_ACT_SELECT || a.action.kind == HLCS_ACT_PAGE ? (a.text.empty() ? nullptr : a.text.c_str())
               : optional && !a.hasText                                          ? nullptr
                                                                                 : a.text.c_str();
  return TRUE;
}

// The line of the action that NextAction would give out next, without moving on. Lines count from
// 1, so 0 is free to mean that none is left.
int LineLeft(void* context) {
  const auto* s = static_cast<const Script*>(context);
  return s->next < s->actions.size() ? s->actions[s->next].action.line : 0;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL HlcsSetUserScript(const char* script, char* error, size_t errorSize) {
  auto report = [&](const std::string& text) {
    if (!error || !errorSize) return;
    // Cuts the message to fit and always ends it: with errorSize 8, "no script" becomes "no scri".
    size_t n = std::min(text.size(), errorSize - 1);
    std::memcpy(error, text.data(), n);
    error[n] = 0;
  };
  if (!script) {
    report("no script");
    return FALSE;
  }
  auto s = std::make_shared<Script>();
  int lineNo = 0;
  const char* p = script;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    std::string line(p, end ? size_t(end - p) : std::strlen(p));
    // After a last line without a line break, p lands on the terminator and the loop ends.
    p = end ? end + 1 : p + line.size();
    ++lineNo;
    try {
      std::vector<Word> words = Words(line);
      // Blank lines and # comments are skipped only after lineNo has counted them, so reported
      // numbers match the text.
      if (words.empty() || (!words[0].quoted && words[0].text[0] == '#')) continue;
      ScriptAction a = ParseLine(words);
      a.action.line = lineNo;
      s->actions.push_back(std::move(a));
    } catch (const BadLine& b) {
      report("line " + std::to_string(lineNo) + ": " + b.why);
      return FALSE;
    }
  }
  report("");
  // Reached only when all lines have parsed; after an error nothing is installed. The raw pointer
  // is the callbacks' context, and the shared one goes along to give the receiver a share in its
  // ownership.
  InstallAgent(NextAction, s.get(), s, LineLeft);
  return TRUE;
}
