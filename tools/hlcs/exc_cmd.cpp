// hlcs exc - the item interface of hlcsexc as an application uses it: capability answers, and a status item's
// record shown by field or set, with the last error and the items the set changed.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exclude/all_caps_fields.h"
#include "exclude/status_records.h"
#include "exc_library.h"
#include "hlcs/host.h"
#include "host_root.h"
#include "item_api.h"
#include "record/descriptor.h"
#include "setting_fields.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Quoted;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr int kMaxRecordBytes = 4096;  // the largest status record with room to spare

enum CapsKind { Scalar, List, Names, Range16, Pair32, Sizes };
struct CapsKindRow {
  uint32_t id;
  CapsKind kind;
  int width;
};
constexpr CapsKindRow kCapsKinds[] = {
#define EXC_CAPS_KIND(id, kind, width) {id, kind, width},
#include "exc_caps_kinds.def"
#undef EXC_CAPS_KIND
};

// Item names: each capability and status item by the setting it answers for and the words of its handler, from the
// library's item tables.
struct CapsItemName {
  uint32_t id;
  const char* primary;
  const char* handler;
  const char* arg;
};
constexpr CapsItemName kCapsItemNames[] = {
#define CAPS_ITEM(id, supported, primary, gate, handler, arg) {id, #primary, #handler, #arg},
#include "tables/caps_items.def"
#undef CAPS_ITEM
};
// The status fields that carry a secret (secret_status_fields.def): each a text field of its item's layouts.
constexpr struct {
  uint32_t item;
  std::string_view field;
  uint32_t setting;
} kSecretStatusFields[] = {
#define SECRET_STATUS_FIELD(item, field, setting) {item, field, hlcs::core::Setting::setting},
#include "secret_status_fields.def"
#undef SECRET_STATUS_FIELD
};
constexpr bool SecretStatusFieldsAreSecretTexts() {
  for (const auto& secret : kSecretStatusFields) {
    bool text = false;
    for (const auto& f : hlcs::exc::kStatusFields)
      text = text || (f.item == secret.item && secret.field == f.name && f.kind == hlcs::exc::TEXT);
    if (!text || !hlcs::core::IsSecretSetting(secret.setting)) return false;
  }
  return true;
}
static_assert(SecretStatusFieldsAreSecretTexts(), "a secret status field is a text field that carries a secret");
static_assert(!hlcs::core::IsSecretSetting(0), "setting 0 stands for a field that carries no secret");

// StatusFieldSetting - the secret setting the item's field carries, 0 for a field that carries none.
uint32_t StatusFieldSetting(uint32_t item, const char* field) {
  for (const auto& secret : kSecretStatusFields)
    if (secret.item == item && secret.field == field) return secret.setting;
  return 0;
}

struct StatusItemName {
  uint32_t id;
  const char* primary;
  const char* get;
};
constexpr StatusItemName kStatusItemNames[] = {
#define STATUS_ITEM(id, supported, latest, primary, set, verify, get, ...) {id, #primary, #get},
#include "tables/status_items.def"
#undef STATUS_ITEM
};

bool IsSettingName(const std::string& text) {
  return text.rfind("dm", 0) == 0 || text.rfind("pdm", 0) == 0 || text.rfind("wdm", 0) == 0;
}

// Words - an identifier's words in lower case, without the head and tail given: "CapsChoiceNames64" is
// "choice names 64".
std::string Words(std::string identifier, const std::string& head, const std::string& tail) {
  if (identifier.rfind(head, 0) == 0) identifier.erase(0, head.size());
  if (identifier.size() > tail.size() && identifier.compare(identifier.size() - tail.size(), tail.size(), tail) == 0)
    identifier.erase(identifier.size() - tail.size());
  std::string out;
  for (size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    const bool upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    const bool afterDigit = i > 0 && identifier[i - 1] >= '0' && identifier[i - 1] <= '9';
    if (i > 0 && (upper || (digit && !afterDigit))) out += ' ';
    out += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// CapsItemName - a capability item's name: the setting it answers for and what it answers ("dmDefaultSource
// values"); empty for an item without a handler.
std::string CapsItemNameOf(uint32_t id) {
  for (const CapsItemName& n : kCapsItemNames) {
    if (n.id != id) continue;
    if (std::string(n.handler) == "nullptr") return {};
    const std::string arg = n.arg, primary = n.primary;
    const std::string setting = IsSettingName(arg) ? arg : IsSettingName(primary) ? primary : "";
    const bool number = arg != "0" && arg.find_first_not_of("0123456789") == std::string::npos;
    return (setting.empty() ? "" : setting + " ") + Words(n.handler, "Caps", "") + (number ? " " + arg : "");
  }
  return {};
}

// StatusItemNameOf - a status item's name: the setting it stands for, else what it reads ("settings file").
std::string StatusItemNameOf(uint32_t id) {
  for (const StatusItemName& n : kStatusItemNames) {
    if (n.id != id) continue;
    const std::string get = n.get;
    if (IsSettingName(n.primary)) return n.primary;
    if (get == "nullptr") return {};
    const std::string itemGet = "ItemGet";
    const bool item = get.size() > itemGet.size() && get.compare(get.size() - itemGet.size(), itemGet.size(), itemGet) == 0;
    return Words(get, "", item ? itemGet : "Get");
  }
  return {};
}

// Named - " (name)" for a name, nothing without one.
std::string Named(const std::string& name) { return name.empty() ? "" : " (" + name + ")"; }

// The aggregate capability block's fields, as the library lays them out.
namespace block = hlcs::exc::all_caps;

struct ExcApi {
  int32_t(WINAPI* Enable)(const char*);
  int32_t(WINAPI* Disable)(uint32_t);
  int32_t(WINAPI* Init)(int32_t, const void*);
  int32_t(WINAPI* GetLastError)(uint32_t);
  int32_t(WINAPI* GetCaps)(uint32_t, uint32_t, void*);
  int32_t(WINAPI* GetStatus)(uint32_t, uint32_t, void*, int32_t);
  int32_t(WINAPI* SetStatus)(uint32_t, uint32_t, void*, uint8_t*, int32_t);
};

constexpr char kCommand[] = "exc";

int UsageError(const std::string& message) { return hlcs::tool::UsageFailed(kCommand, message); }
int Failed(const std::string& message) { return hlcs::tool::Failed(kCommand, message); }

// The ids of the interface's items at its latest version: a low range from 1 and a high range from 257, and the
// extra capability.
struct IdLimits {
  uint32_t statusLow, statusHigh, capsLow, capsHigh;
};
constexpr IdLimits kIdLimits[] = {
#define API_VERSION(version, statusLow, statusHigh, capsLow, capsHigh) {statusLow, statusHigh, capsLow, capsHigh},
#include "tables/api_versions.def"
#undef API_VERSION
};
constexpr IdLimits kLatestIds = kIdLimits[std::size(kIdLimits) - 1];

bool IsItemId(bool caps, long long id) {
  const long long low = caps ? kLatestIds.capsLow : kLatestIds.statusLow;
  const long long high = caps ? kLatestIds.capsHigh : kLatestIds.statusHigh;
  return (id >= 1 && id <= low) || (id >= hlcs::exc::kHighItemBase && id <= high) ||
         (caps && id == hlcs::exc::kExtraCapsId);
}

std::string IdRanges(bool caps) {
  std::string out = "1 to " + std::to_string(caps ? kLatestIds.capsLow : kLatestIds.statusLow) + ", " +
                    std::to_string(hlcs::exc::kHighItemBase) + " to " +
                    std::to_string(caps ? kLatestIds.capsHigh : kLatestIds.statusHigh);
  return caps ? out + " or 0x30000" : out;
}

// The interface's last error in words.
struct LastErrorRow {
  int32_t code;
  const char* text;
};
constexpr LastErrorRow kLastErrors[] = {
#define EXC_LAST_ERROR(code, text) {code, text},
#include "exc_last_errors.def"
#undef EXC_LAST_ERROR
};

std::string LastErrorText(int32_t code) {
  for (const auto& row : kLastErrors)
    if (row.code == code) return row.text + std::string(" (last error ") + std::to_string(code) + ")";
  return "last error " + std::to_string(code);
}

bool ParseNumber(const char* text, long long* out) {
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(text, &end, 0);
  if (!*text || *end || errno) return false;
  *out = v;
  return true;
}

CapsKindRow KindOf(uint32_t id) {
  for (const auto& row : kCapsKinds)
    if (row.id == id) return row;
  return {id, Scalar, 0};
}

// ShowCaps - a capability's answer; false, with nothing shown, when a call failed for memory.
bool ShowCaps(const ExcApi& api, uint32_t session, uint32_t id) {
  const CapsKindRow kind = KindOf(id);
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  const int32_t n = api.GetCaps(session, id, nullptr);
  if (n == -1 && HlcsGetMemoryFailures() != memoryFailures) return false;
  printf("caps %u%s:", id, Named(CapsItemNameOf(id)).c_str());
  if (kind.kind == Scalar || n <= 0 || (kind.kind != Range16 && kind.kind != Pair32 && n > 4096)) {
    printf(" %d\n", n);
    return true;
  }
  const size_t entries = (kind.kind == Range16 || kind.kind == Pair32) ? 1 : static_cast<size_t>(n);
  std::vector<uint8_t> buffer(entries * static_cast<size_t>(kind.width) + 8, 0);
  const int32_t got = api.GetCaps(session, id, buffer.data());
  if (got == -1 && HlcsGetMemoryFailures() != memoryFailures) return false;
  switch (kind.kind) {
    case List:
      printf(" %d values:", got);
      for (int32_t i = 0; i < got && i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, &buffer[static_cast<size_t>(i) * 4], 4);
        printf(" %u", v);
      }
      break;
    case Names:
      printf(" %d names:", got);
      for (int32_t i = 0; i < got && i < n; ++i) {
        const char* entry = reinterpret_cast<const char*>(&buffer[static_cast<size_t>(i) * kind.width]);
        printf(" \"%.*s\"", kind.width, entry);
      }
      break;
    case Range16: {
      int16_t pair[2];
      std::memcpy(pair, buffer.data(), 4);
      printf(" %d (%d, %d)", got, pair[0], pair[1]);
      break;
    }
    case Pair32: {
      int32_t pair[2];
      std::memcpy(pair, buffer.data(), 8);
      printf(" %d (%d, %d)", got, pair[0], pair[1]);
      break;
    }
    case Sizes:
      printf(" %d sizes:", got);
      for (int32_t i = 0; i < got && i < n; ++i) {
        int32_t pair[2];
        std::memcpy(pair, &buffer[static_cast<size_t>(i) * 8], 8);
        printf(" %dx%d", pair[0], pair[1]);
      }
      break;
    case Scalar: break;
  }
  putchar('\n');
  return true;
}

// ShowAllCaps - the aggregate block by capability id, then released.
int ShowAllCaps(const ExcApi& api, uint32_t session) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  const int32_t answer = api.GetCaps(session, 0x80000001u, nullptr);
  if (answer <= 0) {
    printf("caps 0x80000001: %d\n", answer);
    return Failed("the aggregate capability block cannot be had: " +
                  (HlcsGetMemoryFailures() != memoryFailures ? ErrorText(ERROR_NOT_ENOUGH_MEMORY)
                                                             : LastErrorText(api.GetLastError(session))));
  }
  const auto* b = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
  auto i32 = [&](int offset) {
    int32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
  };
  auto pointer = [&](int offset) {
    uint64_t v;
    std::memcpy(&v, b + offset, 8);
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v));
  };
  for (const block::AllCapsField& f : block::kFields) {
    printf("caps %u%s:", f.caps, Named(CapsItemNameOf(f.caps)).c_str());
    switch (f.kind) {
      case block::Scalar: printf(" %d", i32(f.offset)); break;
      case block::PairI16: {
        int16_t pair[2];
        std::memcpy(pair, b + f.offset, 4);
        printf(" (%d, %d)", pair[0], pair[1]);
        break;
      }
      case block::PairI32: printf(" (%d, %d)", i32(f.offset), i32(f.second)); break;
      default: {
        const int32_t n = i32(f.offset);
        const uint8_t* array = pointer(f.second);
        printf(" %d", n);
        for (int32_t i = 0; array && i < n; ++i) {
          const uint8_t* entry = array + static_cast<size_t>(i) * static_cast<size_t>(block::kEntryWidth[f.kind]);
          if (f.kind == block::ListU32) {
            uint32_t v;
            std::memcpy(&v, entry, 4);
            printf(" %u", v);
          } else if (f.kind == block::Sizes) {
            int32_t pair[2];
            std::memcpy(pair, entry, 8);
            printf(" %dx%d", pair[0], pair[1]);
          } else {
            printf(" \"%.*s\"", block::kEntryWidth[f.kind], reinterpret_cast<const char*>(entry));
          }
        }
      }
    }
    putchar('\n');
  }
  if (api.GetCaps(session, 0x80000002u, const_cast<uint8_t*>(b)) != 1)
    return Failed("the aggregate capability block was not released: " + LastErrorText(api.GetLastError(session)));
  return kExitOk;
}

// RecordVersion - the latest record version of an item the interface version serves, 0 for an item without a
// layout in the table.
uint32_t RecordVersion(uint32_t item, long long api) {
  uint32_t version = 0;
  for (const auto& r : hlcs::exc::kStatusRecords)
    if (r.item == item && r.lowestApi <= api && r.version > version) version = r.version;
  return version;
}

// HasFields - the table names fields of the item.
bool HasFields(uint32_t item) {
  for (const auto& f : hlcs::exc::kStatusFields)
    if (f.item == item) return true;
  return false;
}

// Fields - the fields of an item's record that a record of `bytes` holds: those of its record version, or of its
// record struct (version 0).
template <class Fn>
void ForEachField(uint32_t item, uint32_t version, size_t bytes, Fn fn) {
  for (const auto& f : hlcs::exc::kStatusFields) {
    if (f.item != item || f.fromVersion > (version ? version : 1)) continue;
    if (f.offset + (f.kind == hlcs::exc::TEXT ? 1u : f.bytes) > bytes) continue;
    fn(f);
  }
}

// ShowFields - a status record by the fields its layout names; false for an item without one. A versioned record
// shows its version first; a record struct has its version among its fields.
bool ShowFields(uint32_t item, uint32_t version, const std::vector<uint8_t>& record, int32_t size) {
  if (!version && !HasFields(item)) return false;
  if (version) printf("version=%u\n", version);
  const size_t bytes = version ? record.size() : static_cast<size_t>(size);
  ForEachField(item, version, bytes, [&](const hlcs::exc::StatusRecordField& f) {
    const uint8_t* at = &record[f.offset];
    switch (f.kind) {
      case hlcs::exc::U32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        printf("%s=%u\n", f.name, v);
        break;
      }
      case hlcs::exc::I32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        printf("%s=%d\n", f.name, v);
        break;
      }
      case hlcs::exc::I16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        printf("%s=%d\n", f.name, v);
        break;
      }
      case hlcs::exc::TEXT: {
        const size_t room = std::min<size_t>(bytes - f.offset, f.bytes);
        const size_t length = strnlen(reinterpret_cast<const char*>(at), room);
        const std::string text(reinterpret_cast<const char*>(at), length);
        printf("%s=\"%s\"\n", f.name, hlcs::tool::ShownText(StatusFieldSetting(item, f.name), text).c_str());
        break;
      }
    }
  });
  return true;
}

// The numbers a field of a kind holds, as the record shows them; a record word (version, value, u32[N]) is a U32.
struct NumberRange {
  long long low, high;
};
NumberRange RangeOf(hlcs::exc::RecordFieldKind kind) {
  switch (kind) {
    case hlcs::exc::I32: return {INT32_MIN, INT32_MAX};
    case hlcs::exc::I16: return {INT16_MIN, INT16_MAX};
    default: return {0, UINT32_MAX};
  }
}

// ValueFits - whether VALUE fits a field of the kind: a number of its range, or a text that fits its bytes with a
// terminator.
bool ValueFits(hlcs::exc::RecordFieldKind kind, size_t bytes, const char* value, long long* number) {
  if (kind == hlcs::exc::TEXT) return strlen(value) + 1 <= bytes;
  const NumberRange range = RangeOf(kind);
  return ParseNumber(value, number) && *number >= range.low && *number <= range.high;
}

// ValueText - what a field of the kind takes, for the line that refuses a value.
std::string ValueText(hlcs::exc::RecordFieldKind kind, size_t bytes) {
  if (kind == hlcs::exc::TEXT) return "a text of at most " + std::to_string(bytes - 1) + " bytes";
  const NumberRange range = RangeOf(kind);
  return "a number from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

// SetNamedField - NAME=VALUE into a record by its layout: a number within its field's kind, or a text that fits its
// field with a terminator. 0 not a field of the layout, -1 a bad value, 1 set.
int SetNamedField(uint32_t item, uint32_t version, std::vector<uint8_t>& record, int32_t size, const char* pair) {
  const char* eq = strchr(pair, '=');
  if (!eq) return 0;
  const std::string name(pair, eq);
  const size_t bytes = version ? record.size() : static_cast<size_t>(size);
  int answer = 0;
  ForEachField(item, version, bytes, [&](const hlcs::exc::StatusRecordField& f) {
    if (answer || name != f.name) return;
    long long v = 0;
    if (!ValueFits(f.kind, f.bytes, eq + 1, &v) || f.offset + f.bytes > bytes) {
      answer = -1;
      return;
    }
    if (f.kind == hlcs::exc::TEXT) {
      std::memset(&record[f.offset], 0, f.bytes);
      std::memcpy(&record[f.offset], eq + 1, strlen(eq + 1));
      answer = 1;
      return;
    }
    const bool narrow = f.kind == hlcs::exc::I16;
    if (narrow) {
      const uint16_t u = static_cast<uint16_t>(v);
      std::memcpy(&record[f.offset], &u, 2);
    } else {
      const uint32_t u = static_cast<uint32_t>(v);
      std::memcpy(&record[f.offset], &u, 4);
    }
    answer = 1;
  });
  return answer;
}

// ShowRecord - a status record by field: its version, then its 32-bit words (the value is word 1).
void ShowRecord(const std::vector<uint8_t>& record, int32_t size) {
  for (int32_t at = 0; at + 4 <= size; at += 4) {
    uint32_t v;
    std::memcpy(&v, &record[static_cast<size_t>(at)], 4);
    if (at == 0) printf("version=%u\n", v);
    else if (at == 4) printf("value=%u\n", v);
    else printf("u32[%d]=%u\n", at / 4, v);
  }
}

// SetField - FIELD=VALUE into a record: version, value or u32[N], each a 32-bit word.
bool SetField(std::vector<uint8_t>& record, int32_t size, const char* pair) {
  const char* eq = strchr(pair, '=');
  long long v = 0;
  if (!eq || !ValueFits(hlcs::exc::U32, 4, eq + 1, &v)) return false;
  const std::string name(pair, eq);
  long long word = -1;
  if (name == "version") word = 0;
  else if (name == "value") word = 1;
  else if (name.rfind("u32[", 0) == 0 && name.back() == ']') {
    if (!ParseNumber(name.substr(4, name.size() - 5).c_str(), &word)) return false;
  }
  if (word < 0 || (word + 1) * 4 > size) return false;
  const uint32_t u = static_cast<uint32_t>(v);
  std::memcpy(&record[static_cast<size_t>(word) * 4], &u, 4);
  return true;
}

// PairProblem - why NAME=VALUE cannot set a field of the item's record, "" when it can: NAME must be a field of its
// layouts up to `version`, or a word of any record (version, value, u32[N]) given a number, and VALUE must fit the
// field. What the record read holds is checked when it is set; this much is checked before the interface is opened,
// so that a bad pair changes nothing.
std::string PairProblem(uint32_t item, uint32_t version, const char* pair) {
  const char* eq = strchr(pair, '=');
  const std::string notField = "not a field of the record: " + Quoted(pair);
  if (!eq) return notField;
  const std::string name(pair, eq);
  long long v = 0, word = 0;
  auto valueProblem = [&](hlcs::exc::RecordFieldKind kind, size_t bytes) {
    return ValueFits(kind, bytes, eq + 1, &v) ? std::string()
                                              : "not a value of the field: " + Quoted(pair) + " (" +
                                                    ValueText(kind, bytes) + ")";
  };
  for (const auto& f : hlcs::exc::kStatusFields)
    if (f.item == item && f.fromVersion <= (version ? version : 1) && name == f.name) return valueProblem(f.kind, f.bytes);
  const bool word32 = name == "version" || name == "value" ||
                      (name.size() > 5 && name.rfind("u32[", 0) == 0 && name.back() == ']' &&
                       ParseNumber(name.substr(4, name.size() - 5).c_str(), &word));
  if (!word32) return notField;
  // A word given something else than a number is no pair of the record.
  if (!ParseNumber(eq + 1, &v)) return notField;
  return valueProblem(hlcs::exc::U32, 4);
}

int Run(bool caps, int argc, char** argv) {
  // Arguments: PRINTER [--api N] then ids (caps) or ID [FIELD=VALUE...] (status).
  if (argc < 1) return UsageError("a printer name is needed");
  const char* printer = argv[0];
  if (printer[0] == '-') return UsageError("unknown option " + Quoted(printer));
  if (std::string problem = hlcs::tool::PrinterNameProblem(printer, false); !problem.empty()) return UsageError(problem);
  int first = 1;
  long long version = 16;
  if (argc > 2 && strcmp(argv[1], "--api") == 0) {
    if (!ParseNumber(argv[2], &version) || version < 0 || version > 16) return UsageError("--api needs 0 to 16");
    first = 3;
  }
  std::vector<uint32_t> ids;
  std::vector<const char*> pairs;
  bool all = false;
  if (caps && first < argc && strcmp(argv[first], "--all") == 0) {
    all = true;
    ++first;
  }
  for (int i = first; i < argc; ++i) {
    long long id = 0;
    if (caps || ids.empty()) {
      if (!ParseNumber(argv[i], &id) || id < 0 || id > 0xffffffffLL)
        return UsageError("not an item id: " + Quoted(argv[i]));
      if (!IsItemId(caps, id))
        return UsageError(std::string("not a ") + (caps ? "capability" : "status item") + " id: " + Quoted(argv[i]) +
                          " (" + IdRanges(caps) + ")");
      ids.push_back(static_cast<uint32_t>(id));
    } else {
      pairs.push_back(argv[i]);
    }
  }
  if (!caps && ids.empty()) return UsageError("status needs an item id");
  for (const char* pair : pairs)
    if (std::string problem = PairProblem(ids[0], RecordVersion(ids[0], version), pair); !problem.empty())
      return UsageError(problem);
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::string why;
  HMODULE module = LoadExcLibrary(printer, &why);
  if (!module) return Failed(why);
  ExcApi api{};
  api.Enable = reinterpret_cast<decltype(api.Enable)>(GetProcAddress(module, "HLCSDrvEnable"));
  api.Disable = reinterpret_cast<decltype(api.Disable)>(GetProcAddress(module, "HLCSDrvDisable"));
  api.Init = reinterpret_cast<decltype(api.Init)>(GetProcAddress(module, "HLCSDrvInit"));
  api.GetLastError = reinterpret_cast<decltype(api.GetLastError)>(GetProcAddress(module, "HLCSDrvGetLastError"));
  api.GetCaps = reinterpret_cast<decltype(api.GetCaps)>(GetProcAddress(module, "HLCSDrvGetCaps"));
  api.GetStatus = reinterpret_cast<decltype(api.GetStatus)>(GetProcAddress(module, "HLCSDrvGetStatus"));
  api.SetStatus = reinterpret_cast<decltype(api.SetStatus)>(GetProcAddress(module, "HLCSDrvSetStatus"));
  if (!api.Enable || !api.Disable || !api.Init || !api.GetLastError || !api.GetCaps || !api.GetStatus ||
      !api.SetStatus) {
    FreeLibrary(module);
    return Failed("hlcsexc.dll lacks an export of the item interface");
  }
  hlcs::tool::DriverCall enable("HLCSDrvEnable", printer);
  const uint32_t session = static_cast<uint32_t>(api.Enable(printer));
  if (!session) {
    const std::string cause = enable.Cause(GetLastError());
    FreeLibrary(module);
    return Failed("no item-interface session for printer " + Quoted(printer) + ": " + cause);
  }
  const int32_t init[2] = {0, static_cast<int32_t>(version)};
  api.Init(1, init);
  int code = kExitOk;
  // Capabilities are shown once all were had: one that memory failed fails the command, its one line alone.
  std::optional<hlcs::tool::HeldOutput> held;
  if (caps) held.emplace();
  if (all) {
    code = ShowAllCaps(api, session);
  } else if (caps) {
    if (ids.empty()) {
      for (uint32_t id = 1; id <= 127; ++id) ids.push_back(id);
      for (uint32_t id = 257; id <= 282; ++id) ids.push_back(id);
      ids.push_back(0x30000);
    }
    for (uint32_t id : ids) {
      if (ShowCaps(api, session, id)) continue;
      code = Failed("capability " + std::to_string(id) + " cannot be had: " + ErrorText(ERROR_NOT_ENOUGH_MEMORY));
      break;
    }
  } else {
    const uint32_t id = ids[0];
    printf("status %u%s\n", id, Named(StatusItemNameOf(id)).c_str());
    // Items with a layout are read at the latest record version the interface version serves, by name.
    const uint32_t layout = RecordVersion(id, version);
    const int32_t asked = static_cast<int32_t>(layout);
    const int32_t size = api.GetStatus(session, id, nullptr, asked);
    if (size < 4 || size > kMaxRecordBytes) {
      code = Failed("status item " + std::to_string(id) + " cannot be read: " + LastErrorText(api.GetLastError(session)));
    } else {
      // Room for the latest version: a version-0 read stamps the latest version on a record of an older size.
      std::vector<uint8_t> record(static_cast<size_t>(std::max<int32_t>(size, kMaxRecordBytes)), 0);
      int32_t result = api.GetStatus(session, id, record.data(), asked);
      if (layout) std::memcpy(record.data(), &layout, 4);
      for (const char* pair : pairs) {
        // By the record's fields first, then as words.
        const int named = SetNamedField(id, layout, record, size, pair);
        if (named == -1) {
          api.Disable(session);
          FreeLibrary(module);
          return UsageError("not a value of the field: " + Quoted(pair));
        }
        if (named == 0 && !SetField(record, size, pair)) {
          api.Disable(session);
          FreeLibrary(module);
          return UsageError("not a field of the record: " + Quoted(pair));
        }
      }
      if (!pairs.empty()) {
        uint8_t changed[64] = {};
        result = api.SetStatus(session, id, record.data(), changed, 0);
        printf("set: %d\n", result);
        printf("changed:");
        for (uint32_t n = 1; n <= 64 * 8; ++n)
          if (changed[(n - 1) >> 3] & (0x80 >> ((n - 1) & 7))) printf(" %u%s", n, Named(StatusItemNameOf(n)).c_str());
        putchar('\n');
        if (result != -1) result = api.GetStatus(session, id, record.data(), asked);
      }
      if (result >= 0 && !(result >= 4 || layout)) result = -1;
      if (result != -1 && !ShowFields(id, layout, record, size))
        ShowRecord(record, size);
      if (result == -1)
        code = Failed("status item " + std::to_string(id) + (pairs.empty() ? " cannot be read: " : " was not set: ") +
                      LastErrorText(api.GetLastError(session)));
    }
  }
  printf("last error: %d\n", api.GetLastError(session));
  if (held && code == kExitOk) held->Release();
  api.Disable(session);
  FreeLibrary(module);
  return code;
}

}  // namespace

int RunExcPjlCommand(int argc, char** argv);

HMODULE LoadExcLibrary(const char* printer, std::string* why) {
  std::u16string name;
  hlcs::tool::Wide(printer, &name);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    *why = hlcs::tool::PrinterOpenText(printer, GetLastError());
    return nullptr;
  }
  ClosePrinter(h);
  hlcs::tool::DriverCall load("LoadLibraryW");
  HMODULE module = LoadLibraryW((std::u16string(kDriverDir) + u"hlcsexc.dll").c_str());
  if (!module) *why = "hlcsexc.dll cannot be loaded from the driver folder: " + load.Cause(GetLastError());
  return module;
}

// RunExcCommand - argv[0] is "exc".
int RunExcCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("exc needs caps, status or pjl");
  if (!hlcs::tool::IsUtf8(argv[1])) return UsageError("an argument is not valid UTF-8");
  if (strcmp(argv[1], "pjl") == 0) return RunExcPjlCommand(argc - 2, argv + 2);
  if (strcmp(argv[1], "caps") == 0) return Run(true, argc - 2, argv + 2);
  if (strcmp(argv[1], "status") == 0) return Run(false, argc - 2, argv + 2);
  return UsageError("unknown exc command " + Quoted(argv[1]));
}
