// Cached setting readers: a setting the rules read often keeps its descriptor row in a slot of the session's work
// area after the first read, so later reads skip the search.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// Reader::Id is a scoped enumeration: a reader never passes for a setting id.
namespace Reader {
enum class Id : uint8_t {
#define SETTING_READER(name) name,
#define TRAY5_READER(name, own, other) name,
#include "record/tables/setting_readers.def"
#undef SETTING_READER
#undef TRAY5_READER
  Count,
  None = Count,  // no setting: reads 0
};
using enum Id;
constexpr int kCount = static_cast<int>(Count);
}  // namespace Reader

// ReadCachedSetting - the current value of the reader's setting (as GetSetting answers it); the first read of a
// session fills the reader's slot with the setting's row. Reader::None, and a session without rows, read 0.
uint64_t ReadCachedSetting(const SettingsSession* s, Reader::Id reader);
// ReaderSettingId - the setting a reader reads in this session (the tray-5 readers choose by the machine id).
uint32_t ReaderSettingId(const SettingsSession* s, Reader::Id reader);

}  // namespace hlcs::core
