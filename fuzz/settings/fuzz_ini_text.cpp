// Fuzz target: arbitrary bytes as a settings INI read whole and searched in memory, and as a value written
// into a section. The first byte picks the code page (bit 0: 932, else 1252) and the reader's buffer size.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "fuzz_printer.h"
#include "storage/ini_text.h"

using namespace hlcs::core;

namespace {

constexpr const char16_t* kSections[] = {u"HLCS TV15C170", u"Office", u"HLCSPrnSection", u"a"};
constexpr const char16_t* kKeys[] = {u"RstVersion", u"RstMachine", u"dmCopies", u"pdmHFFontName", u"a", u"", u"="};

// The text's keys, read in turn and out of turn, into a roomy and a tight buffer.
void ReadAll(const IniText& text, uint32_t tight) {
  char16_t value[300], small[16];
  for (const char16_t* name : kSections) {
    IniTextSection section = FindIniTextSection(name, text);
    if (!section.body) continue;
    if (section.body < text.text || section.body > section.end || section.end > text.text + text.size) abort();
    for (int pass = 0; pass < 2; ++pass) {
      for (const char16_t* key : kKeys) {
        bool found = false;
        // The value or the default, ended by a zero, stays inside the buffer.
        std::char_traits<char16_t>::assign(value, 300, u'x');
        std::char_traits<char16_t>::assign(small, 16, u'x');
        if (IniTextGetString(key, u"dflt", value, 300, &section, &found) >= 300 ||
            !std::char_traits<char16_t>::find(value, 300, 0))
          abort();
        if (IniTextGetString(key, u"dflt", small, tight, &section) >= tight ||
            !std::char_traits<char16_t>::find(small, tight, 0))
          abort();
        IniTextGetInt(key, -1, &section);
        if (section.body + section.cursor > section.end) abort();
      }
    }
  }
}

}  // namespace

// The machine is made before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hlcs::fuzz::MakeMachine(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  hlcs::fuzz::SetCodePage((data[0] & 1) ? 932 : 1252);
  hlcs::fuzz::WriteMachineFile("c/f.ini", data + 1, size - 1);
  IniText text = LoadIniText(u"C:\\f.ini", 0);
  if (text.text) {
    if (text.text[text.size] != 0) abort();
    ReadAll(text, 1 + (data[0] >> 1) % 15);
    FreeIniText(&text);
  }

  // The bytes as a value: the section keeps its one key, whatever line ends the value holds.
  std::u16string value;
  for (size_t i = 1; i + 1 < size && value.size() < 4096; i += 2)
    value += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  for (char16_t& c : value)
    if (c == 0) c = u'0';
  IniSectionWriter writer;
  if (!writer.AppendKey(u"key", value.c_str()) || !writer.AppendKey(u"next", u"1")) abort();
  char16_t* list = writer.ToSectionList();
  if (!list) abort();
  int lines = 0;
  for (const char16_t* line = list; *line; line += std::char_traits<char16_t>::length(line) + 1) ++lines;
  if (lines != 2) abort();
  FreeMem(list);
  return 0;
}
