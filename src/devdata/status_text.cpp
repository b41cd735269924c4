// Building status texts and guidance messages from the selected status entries, and device names.
#include "status_text.h"

#include <atomic>
#include <cstring>

#include "lists.h"

namespace lumdat {
namespace {

// Builds status messages and device names in a language shared by the whole process.
// BuildStatusString takes the ranked entries from SelectStatusEntries, lets the first one choose a
// template, and for some codes inserts the names of the entries into it. LookupStatusText links
// the code tables to LoadLocalizedString, which reads the current language at each load.
// SelectLanguage should therefore run before texts are built; a later change affects only strings
// loaded afterwards.
std::atomic<LANGID> g_language{0x0400};

struct LanguageRow {
  const char* code;
  LANGID id;
};
// Codes must be stored in upper case, because LanguageOfCode raises its input before comparing,
// and ids must not be 0, which means unknown.
const LanguageRow kLanguages[] = {
    {"JP", 0x0411}, {"EN", 0x0409}, {"DE", 0x0407}, {"FR", 0x040C}, {"IT", 0x0410},
    {"ES", 0x040A}, {"NL", 0x0413}, {"SV", 0x041D}, {"DA", 0x0406}, {"NO", 0x0414},
    {"CS", 0x0405}, {"HU", 0x040E}, {"PT", 0x0416}, {"PL", 0x0415}, {"FI", 0x040B},
};

// These are display codes after mapping, not raw engine codes. Their entry values are keys into
// the paper source table.
bool IsPaperSourceCode(uint32_t c) {
  switch (c) {
    case 13000: case 12001: case 30720: case 30990: case 46000:
    case 47000: case 48000: case 41000: case 141000:
      return true;
    default:
      return false;
  }
}

// Expects buf to be terminated already; when it is full or has no terminator within room, nothing
// is added.
void Append(char* buf, size_t room, const char* text) {
  size_t used = strnlen(buf, room);
  if (used + 1 >= room) return;
  CopyText(buf + used, room - used, text);
}

}  // namespace

LANGID CurrentLanguage() { return g_language.load(std::memory_order_relaxed); }

LANGID LanguageOfCode(const char* code) {
  if (!code) return 0;
  char upper[10];
  size_t n = 0;
  for (; n < 9 && code[n]; ++n) upper[n] = (code[n] >= 'a' && code[n] <= 'z') ? char(code[n] - 32) : code[n];
  upper[n] = '\0';
  for (const LanguageRow& r : kLanguages)
    if (strcmp(r.code, upper) == 0) return r.id;
  return 0;
}

bool SelectLanguage(const char* code) {
  LANGID id = LanguageOfCode(code);
  if (!id) return false;
  // Relaxed order is enough because the id is the only data passed between threads here.
  g_language.store(id, std::memory_order_relaxed);
  return true;
}

DWORD LookupStatusText(const StringIdTable* table, int32_t code, char* buf, size_t room) {
  if (room) buf[0] = '\0';
  if (!table) return kErrNotFound;
  for (size_t i = 0; i < table->count; ++i) {
    if (table->rows[i].code != code) continue;
    DWORD err = LoadLocalizedString(table->rows[i].id, buf, room);
    // Clears partial output, so a failed load leaves an empty string.
    if (err != ERROR_SUCCESS && room) buf[0] = '\0';
    return err;
  }
  return kErrNotFound;
}

DWORD BuildStatusString(const StatusContext& ctx, uint32_t textKind, char* buf, size_t room) {
  if (!buf || room == 0) return ERROR_INVALID_PARAMETER;
  buf[0] = '\0';
  if (!IsValidKind(ctx.kind) || !ctx.rec || ctx.rec->version < kMinRecordVersion) return ERROR_INVALID_PARAMETER;
  StatusEntry entries[kSelectRoom];
  uint32_t count = 0;
  // The result can be ignored: count is 0 when the kind has no priority table, and the caller then
  // gets success with an empty text.
  SelectStatusEntries(ctx, entries, kSelectRoom, &count);
  if (count == 0) return ERROR_SUCCESS;
  const bool alert = (ctx.kind & kAlertBit) != 0;
  const uint32_t first = entries[0].code;
  if (alert && first == 10001) return ERROR_SUCCESS;
  const StringIdTable* main = FindStringIdTable(kTableMain, textKind);
  if (!main) return kErrNotFound;

  // Each thread has its own template buffer, which the lookup below refills before it is read.
  static thread_local char templ[kStatusTextRoom];
  DWORD err;
  if (alert && textKind == 2) {
    const StringIdTable* alertTable = FindStringIdTable(kTableAlert, textKind);
    if (!alertTable) return kErrNotFound;
    err = LookupStatusText(alertTable, int32_t(first), templ, sizeof(templ));
    // Codes without a usable alert message fall back to the general guidance text.
    if (err != ERROR_SUCCESS) err = LookupStatusText(main, int32_t(first), templ, sizeof(templ));
  } else {
    err = LookupStatusText(main, int32_t(first), templ, sizeof(templ));
  }
  if (err != ERROR_SUCCESS) return err;
  // Short texts end here, without inserted names or a service code.
  if (textKind != 2) {
    CopyText(buf, room, templ);
    return ERROR_SUCCESS;
  }

  const StringIdTable* names = nullptr;
  if (IsPaperSourceCode(first))
    names = FindStringIdTable(kTablePaperSources, 2);
  else if (first == 30330 || first == 40300)
    names = FindStringIdTable(kTableOutputTrays, 2);
  else if ((first >= 40200 && first <= 40299) || first == 240101 || (first >= 42000 && first <= 42010))
    names = FindStringIdTable(kTableCovers, 2);

  if (names) {
    // The joined names take at most 511 characters and the template its first 510.
    char joined[512] = "";
    char separator[64] = "";
    bool namedOne = false;
    bool haveSeparator = false;
    for (uint32_t i = 0; i < count; ++i) {
      // Value 1 is named once however many entries carry it; other values are named each time they
      // occur.
      if (entries[i].value == 1) {
        if (namedOne) continue;
        namedOne = true;
      }
      char name[60];
      err = LookupStatusText(names, int32_t(entries[i].value), name, sizeof(name));
      // One value without a name fails the whole call. buf is still empty, as nothing has been
      // copied to it yet.
      if (err != ERROR_SUCCESS) return err;
      if (joined[0]) {
        // The separator is loaded only once a second name needs it, so a single name doesn't
        // depend on string 200.
        if (!haveSeparator) {
          err = LoadLocalizedString(200, separator, sizeof(separator));
          if (err != ERROR_SUCCESS) return err;
          haveSeparator = true;
        }
        Append(joined, sizeof(joined), separator);
      }
      Append(joined, sizeof(joined), name);
    }
    templ[510] = '\0';
    // Only the first %s is replaced. The template is never used as a format string, so other
    // percent signs stay literal.
    char* mark = strstr(templ, "%s");
    if (mark) {
      *mark = '\0';
      CopyText(buf, room, templ);
      Append(buf, room, joined);
      Append(buf, room, mark + 2);
    } else {
      CopyText(buf, room, templ);
    }
  } else {
    CopyText(buf, room, templ);
  }
  // MapStatusCodes fills text for just these codes, and only the first entry's text is shown.
  if (first == 40800 || first == 40801 || first == 50199) Append(buf, room, entries[0].text);
  return ERROR_SUCCESS;
}

DWORD LookupDeviceName(uint32_t nameKind, const void* key, uint32_t marker, char* buf, size_t room) {
  if (!buf || room == 0) return ERROR_INVALID_PARAMETER;
  buf[0] = '\0';
  if (!key) return ERROR_INVALID_PARAMETER;
  uint32_t id = 0;
  // The marker states what key points to, so it must agree with nameKind before key is read as
  // text or as an integer.
  if ((nameKind == 1 || nameKind == 2) && marker == 0x97) {
    const NameRow* rows = nameKind == 1 ? kTrayNameRows : kBinNameRows;
    size_t n = nameKind == 1 ? kTrayNameCount : kBinNameCount;
    const char* text = static_cast<const char*>(key);
    for (size_t i = 0; i < n && !id; ++i)
      if (strcmp(rows[i].name, text) == 0) id = rows[i].id;
  } else if (nameKind == 3 && marker == 0x96) {
    int32_t option;
    // Copying the bytes avoids requiring key to be aligned for an int32.
    memcpy(&option, key, sizeof(option));
    for (size_t i = 0; i < kDeviceOptionCount && !id; ++i)
      if (kDeviceOptionRows[i].option == option) id = kDeviceOptionRows[i].id;
  }
  // Also reached when an option is listed with id 0, meaning it has no name.
  if (!id) return ERROR_INVALID_PARAMETER;
  DWORD err = LoadLocalizedString(id, buf, room);
  if (err != ERROR_SUCCESS) buf[0] = '\0';
  return err;
}

}  // namespace lumdat
