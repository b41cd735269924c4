// hlcsui's variant of the shared core: language code at open, help-file language, application block, font lists.
#include "core_variant.h"

#include <cstring>
#include <string>

#include "base/memory.h"
#include "settings/fixed_fields.h"
#include "settings/settings.h"

namespace hlcs::ui {

using namespace hlcs::core;

int g_noUserIni = 0;

namespace {

// HelpLetters - the two letters before the extension of the help file's name, or false when there are none.
bool HelpLetters(const SettingsSession* s, char16_t out[3]) {
  const DriverInfoCopy* d = s && s->work ? s->work->driverInfo : nullptr;
  const char16_t* path = d ? d->helpFile : nullptr;
  if (!path || !path[0]) return false;
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  const char16_t* dot = nullptr;
  for (const char16_t* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) dot = name + std::char_traits<char16_t>::length(name);
  if (dot - name < 2) return false;
  out[0] = dot[-2];
  out[1] = dot[-1];
  out[2] = 0;
  return true;
}

// TODO: the DrvInstSet job-information transfer (installer INI, job-code library) comes with printer setup.
void AfterDeviceSettingsLoaded(SettingsSession*) {}

}  // namespace

int SelectDisplayName(SettingsSession* s) {
  if (!s || !s->work || s->work->openMode != 1) return 0;  // other modes take the core's language code
  char16_t letters[3];
  if (!HelpLetters(s, letters)) std::memcpy(letters, u"us", sizeof letters);
  std::memcpy(s->work->languageCode, letters, sizeof letters);
  return 1;
}

int16_t GetDriverHelpLanguageId(SettingsSession* s) {
  char16_t letters[3];
  if (!HelpLetters(s, letters)) return 1;
  for (const LanguageRow* r = GetLanguageTable(); r->index != 0xffff; ++r)
    if (r->code[0] == letters[0] && r->code[1] == letters[1]) return static_cast<int16_t>(r->index);
  return 1;
}

int ApplyApplicationSettingsBlock(SettingsSession* s, const SettingsRecord* incoming) {
  if (!s || !s->work || !incoming) return 1;
  const uint8_t* block = incoming->bytes + 285;
  if (block[1] != 1) return 1;
  s->work->mergeFlags |= 0x40000000u;
  // TODO: the requested duplex, staple, punch, resolution, colour and scaling choices (and the
  // rebuild of the model defaults for request 2) come with the common settings block of printer setup.
  return 1;
}

int JobInfoKindOfBit(int bitIndex) {
  static constexpr int kKinds[14] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  return bitIndex >= 0 && bitIndex < 14 ? kKinds[bitIndex] : 0;
}

// TODO: each selected kind is loaded from printer data with the job-information work of printer setup.
int LoadJobInfoFields(SettingsSession* s, uint32_t mask) {
  for (int bit = 0; s && bit < 14; ++bit)
    if (mask & (1u << bit)) (void)JobInfoKindOfBit(bit);
  return 0;
}

void SetFontSubstList(SettingsSession* s, int16_t count, void* newTable) {
  if (!s || !s->work || !s->record) return;
  SessionWorkArea* w = s->work;
  int slot = ListSlotIndex(10005);
  if (!w->fontSubstTaken) {
    // First use: the record's table moves into the work area and the slot empties.
    w->fontSubstList = LoadListSlot(s->record, slot);
    StoreListSlot(s->record, slot, nullptr);
    w->fontSubstTaken = 1;
  }
  if (newTable) {
    FreeMem(LoadListSlot(s->record, slot));
    StoreListSlot(s->record, slot, newTable);
    SetSetting(s, 10004, static_cast<uint16_t>(count));
  }
  // TODO: without a new table the font lists are reloaded by the stored-settings work.
}

const CoreVariant kCoreVariant = {Library::UserInterface, false, SelectDisplayName, nullptr,
                                  AfterDeviceSettingsLoaded, &g_noUserIni};

}  // namespace hlcs::ui
