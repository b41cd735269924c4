// Cached setting readers: each reader's setting and its row kept in the session's work area.
#include "record/setting_readers.h"

#include <iterator>

#include "record/access.h"
#include "record/session.h"

namespace hlcs::core {
namespace {

// A reader's setting, and the one it reads on a model whose tray 5 is the large-capacity tray's.
struct ReaderRow {
  uint32_t own, other;
};
constexpr ReaderRow kReaders[] = {
#define SETTING_READER(name) {Setting::name, Setting::name},
#define TRAY5_READER(name, own, other) {Setting::own, Setting::other},
#include "record/tables/setting_readers.def"
#undef SETTING_READER
#undef TRAY5_READER
};
static_assert(std::size(kReaders) == Reader::kCount);

// The models whose tray 5 has settings of its own.
bool TrayFiveIsOwn(const SettingsSession* s) {
  const intptr_t m = s->modelInfo ? s->modelInfo->Int(ModelSlot::MachineId) : 0;
  return m == 144 || m == 150 || m == 140;
}

}  // namespace

uint32_t ReaderSettingId(const SettingsSession* s, Reader::Id reader) {
  if (reader >= Reader::Count) return 0;
  const ReaderRow& r = kReaders[static_cast<int>(reader)];
  return r.own == r.other || (s && TrayFiveIsOwn(s)) ? r.own : r.other;
}

uint64_t ReadCachedSetting(const SettingsSession* s, Reader::Id reader) {
  if (!s || reader >= Reader::Count) return 0;
  if (!s->work) return GetSetting(s, ReaderSettingId(s, reader));
  // The row, never the value, is kept: a changed setting is read at once.
  const SettingRow*& slot = s->work->readerRows[static_cast<int>(reader)];
  if (slot) return ReadSetting(s, slot);
  SettingRow* row = nullptr;
  const uint64_t value = GetSetting(s, ReaderSettingId(s, reader), &row);
  slot = row;
  return value;
}

}  // namespace hlcs::core
