// Reading a bidirectional stand-in printer's device description into its answers and values.
#include "device.h"

#include <algorithm>

#include "bidi_abi.h"
#include "bidi_script.h"

namespace hlcs::standin::bidi {
namespace {

// Turns a printer's description file into the byte strings its calls hand out. LoadDevice resets
// the device, encodes the readable keys and then applies the exact ones, so a hex entry replaces
// the bytes built for the same code. Numbers become four bytes each, lowest first, so 0x0102 is
// stored as 02 01 00 00, and texts end with a zero. Error and Count are asked later, call by call,
// and Count works from the stored bytes unless the script states a number.
void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

std::vector<BYTE> Entries(const std::vector<uint32_t>& values) {
  std::vector<BYTE> out;
  for (uint32_t v : values) Put32(out, v);
  return out;
}

// AnsiText - a UTF-8 text of the file in the ANSI code page with its zero.
std::vector<BYTE> AnsiText(std::string_view utf8) {
  std::string ansi = WideToAnsi(Utf8ToWide(utf8));
  std::vector<BYTE> out(ansi.begin(), ansi.end());
  out.push_back(0);
  return out;
}

// The answers and values the [Device] and [CustomMedia] keys describe.
void ReadFriendlyKeys(const KeyFile& f, Device& d) {
  d.ready = f.Number(kDeviceSection, kReadyKey, 1) != 0;
  if (const std::string* model = f.Find(kDeviceSection, kModelKey)) d.model = Utf8ToWide(*model);
  const std::pair<const char*, DWORD> lists[] = {{kTraysKey, kBidiAnswerTrays},
                                                 {kTrayPapersKey, kBidiAnswerTrayPapers},
                                                 {kTrayMediaKey, kBidiAnswerTrayMedia},
                                                 {kTrayFlagsKey, kBidiAnswerTrayFlags},
                                                 {kOptionsKey, kBidiAnswerOptions}};
  // An absent key adds no answer, so a read of its code finds no bytes.
  for (const auto& [key, code] : lists)
    if (f.Find(kDeviceSection, key)) d.answers[code] = Entries(f.Numbers(kDeviceSection, key));
  // Stored as a single 32-bit entry, so its derived count is 1 and not the amount of memory.
  if (auto memory = f.OptionalNumber(kDeviceSection, kMemoryKey)) d.answers[kBidiAnswerMemory] = Entries({*memory});
  if (const std::string* text = f.Find(kDeviceSection, kSystemVersionKey))
    d.answers[kBidiAnswerSystemVersion] = AnsiText(*text);
  if (const std::string* text = f.Find(kDeviceSection, kEmulationVersionKey))
    d.values[kBidiValueEmulationVersion] = AnsiText(*text);
  if (const std::string* text = f.Find(kDeviceSection, kDeviceInformationKey))
    d.values[kBidiValueDeviceInformation] = AnsiText(*text);
  if (auto type = f.OptionalNumber(kDeviceSection, kMemoryTypeKey)) d.values[kBidiValueMemoryType] = Entries({*type});

  auto media = f.Section(kCustomMediaSection);
  // Without media lines the four custom media answers stay absent instead of being stored empty.
  if (media.empty()) return;
  std::vector<uint32_t> numbers, codes, charSets;
  std::vector<BYTE> names;
  for (const auto& [n, line] : media) {
    // <media code>,<character set>,<name>: the name is the rest of the line.
    size_t first = line.find(','), second = first == std::string::npos ? first : line.find(',', first + 1);
    // Media are numbered by position, not by their key: lines keyed 5 and 9 become 1 and 2.
    numbers.push_back(static_cast<uint32_t>(numbers.size() + 1));
    // An unreadable code becomes 0 instead of dropping the line, which keeps the four lists in
    // step.
    codes.push_back(ParseNumber(line.substr(0, first)).value_or(0));
    // For "12,0,Matte" the commas are at 2 and 4, so one character from position 3 is taken.
    // Without a second comma the length is huge and substr stops at the line's end.
    charSets.push_back(first == std::string::npos ? 0 : ParseNumber(line.substr(first + 1, second - first - 1)).value_or(0));
    // A line without a second comma gets an empty name, which still adds its zero and holds its
    // place.
    auto name = AnsiText(second == std::string::npos ? std::string_view() : std::string_view(line).substr(second + 1));
    // Names are packed one after another: "A" and "BC" take five bytes, zeros included.
    names.insert(names.end(), name.begin(), name.end());
  }
  d.answers[kBidiAnswerCustomMedia] = Entries(numbers);
  d.answers[kBidiAnswerCustomMediaTypes] = Entries(codes);
  d.answers[kBidiAnswerCustomMediaNames] = names;
  d.answers[kBidiAnswerCustomMediaCharSets] = Entries(charSets);
}

// The [Answers], [Values] and [Errors] sections: exact bytes, stated counts and failures.
void ReadExactKeys(const KeyFile& f, Device& d) {
  const std::string countPrefix = kCountPrefix;
  for (const auto& [key, value] : f.Section(kAnswersSection)) {
    if (key.compare(0, countPrefix.size(), countPrefix) == 0) {
      // An entry is skipped unless both its code and its count can be read.
      if (auto code = ParseNumber(key.substr(countPrefix.size())); code && ParseNumber(value))
        d.counts[*code] = static_cast<LONG>(*ParseNumber(value));
    } else if (auto code = ParseNumber(key)) {
      // Hex that cannot be read leaves an answer built from the readable keys in place.
      if (auto bytes = BytesOfHex(value)) d.answers[*code] = std::move(*bytes);
    }
  }
  for (const auto& [key, value] : f.Section(kValuesSection))
    if (auto item = ParseNumber(key))
      if (auto bytes = BytesOfHex(value)) d.values[*item] = std::move(*bytes);
  // Names are stored as written and only compared in Device::Error; emplace keeps the first entry
  // of a repeated name.
  for (const auto& [key, value] : f.Section(kErrorsSection))
    if (auto code = ParseNumber(value)) d.errors.emplace(key, *code);
}

}  // namespace

DWORD Device::Error(const std::string& call) const {
  // Walks the entries because names are matched by SameAsciiName, not by the map's exact key
  // order.
  for (const auto& [name, code] : errors)
    if (SameAsciiName(name, call)) return code;
  return 0;
}

LONG Device::Count(DWORD code) const {
  // A stated count wins even when the device has no such answer.
  if (auto c = counts.find(code); c != counts.end()) return c->second;
  auto a = answers.find(code);
  if (a == answers.end()) return 0;
  const std::vector<BYTE>& bytes = a->second;
  // The length excludes the zero: "1.2" with its zero gives 3. Exact bytes without a zero count in
  // full.
  if (code == kBidiAnswerSystemVersion)
    return static_cast<LONG>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
  if (code == kBidiAnswerCustomMediaNames) {
    // Each zero ends a name, and bytes after the last zero count as one more: 41 00 42 gives 2.
    LONG names = static_cast<LONG>(std::count(bytes.begin(), bytes.end(), 0));
    return names + (!bytes.empty() && bytes.back() != 0 ? 1 : 0);
  }
  // Exact bytes need not fill whole entries; 10 bytes give 2.
  return static_cast<LONG>(bytes.size() / sizeof(DWORD));
}

bool LoadDevice(std::u16string_view printer, Device& out) {
  // Reset first, so a failed load leaves a default device and nothing from earlier use of the
  // object.
  out = Device();
  KeyFile f;
  if (!f.Load(EntryFilePath(kLibrary, kPrinters, printer))) return false;
  ReadFriendlyKeys(f, out);
  ReadExactKeys(f, out);
  return true;
}

}  // namespace hlcs::standin::bidi
