// Test support for hlcsexc: the sample printer installed as "Office", the module loaded from the driver folder
// as an application loads it, its exports bound by name, and the model INI's interface keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "record/descriptor.h"
#include "sample_model_fixtures.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {

inline constexpr char16_t kExcDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// The exports as an application declares them.
struct ExcApi {
  int32_t(WINAPI* CheckAPIVer)(const char*);
  uint32_t(WINAPI* Enable)(const char*);
  int32_t(WINAPI* Disable)(uint32_t);
  int32_t(WINAPI* Init)(int32_t, const void*);
  int32_t(WINAPI* GetLastError)(uint32_t);
  int32_t(WINAPI* GetCaps)(uint32_t, uint32_t, void*);
  int32_t(WINAPI* GetStatus)(uint32_t, uint32_t, void*, int32_t);
  int32_t(WINAPI* SetStatus)(uint32_t, uint32_t, void*, uint8_t*, int32_t);
  int32_t(WINAPI* GetDevmode)(uint32_t, uint32_t, void*);
  int32_t(WINAPI* GetDevmodeEx)(uint32_t, uint32_t, void*, const void*);
  int32_t(WINAPI* SaveQualityData)(uint32_t);
  int32_t(WINAPI* RestoreQualityData)(uint32_t);
};

// A status record of the single-value items: version, value, the rest untouched.
struct ValueRecord {
  uint32_t version;
  uint32_t value;
  uint8_t rest[24];
};
static_assert(sizeof(ValueRecord) == 32);

class ExcTest : public SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                               ModuleDir().c_str()));
    module_ = LoadLibraryW((std::u16string(kExcDriverDir) + u"hlcsexc.dll").c_str());
    ASSERT_NE(module_, nullptr);
#define EXC_BIND(field, name)                                                    \
  api_.field = reinterpret_cast<decltype(api_.field)>(GetProcAddress(module_, name)); \
  ASSERT_NE(api_.field, nullptr) << name;
    EXC_BIND(CheckAPIVer, "HLCSDrvCheckAPIVer");
    EXC_BIND(Enable, "HLCSDrvEnable");
    EXC_BIND(Disable, "HLCSDrvDisable");
    EXC_BIND(Init, "HLCSDrvInit");
    EXC_BIND(GetLastError, "HLCSDrvGetLastError");
    EXC_BIND(GetCaps, "HLCSDrvGetCaps");
    EXC_BIND(GetStatus, "HLCSDrvGetStatus");
    EXC_BIND(SetStatus, "HLCSDrvSetStatus");
    EXC_BIND(GetDevmode, "HLCSDrvGetDevmode");
    EXC_BIND(GetDevmodeEx, "HLCSDrvGetDevmodeEx");
    EXC_BIND(SaveQualityData, "HLCSDrvSaveQualityData");
    EXC_BIND(RestoreQualityData, "HLCSDrvRestoreQualityData");
#undef EXC_BIND
  }
  void TearDown() override {
    for (uint32_t id : sessions_) api_.Disable(id);
    if (module_) FreeLibrary(module_);
  }

  // SetModelIniKey - a key of section HLCSAPI of the model INI beside the driver (none removes it).
  static void SetModelIniKey(const char16_t* key, const char16_t* value) {
    std::u16string path = std::u16string(kExcDriverDir) + u"TV15D172.ini";
    WritePrivateProfileStringW(u"HLCSAPI", key, value, path.c_str());
  }
  static void SetApiVersionKey(int v) { SetModelIniKey(u"HLCSAPIVer", Utf16(std::to_string(v)).c_str()); }
  static std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // InstallWithItem - the sample printer's model with items added before its job texts (in place of the sample's
  // of their keys), rows at the start of its rule table and the items of `without` taken out, compiled and
  // installed under a name of its own.
  void InstallWithItem(const char* printer, const char* items, const char* rows = "",
                       std::initializer_list<const char*> without = {}) {
    const std::string model = SampleModelWith(items, rows, without);
    ASSERT_FALSE(model.empty());
    const std::string path = root_.Host(std::string(printer) + ".dat");
    WriteHostFile(path, model);
    ASSERT_TRUE(InstallPrinter(printer, path.c_str(), nullptr, ModuleDir().c_str()));
    MakeDataFolder();
  }
  // MakeDataFolder - the driver's data folder, where the per-user settings INI is kept (an installation makes it).
  void MakeDataFolder() { std::filesystem::create_directories(root_.Host("c/_hlcs")); }
  static constexpr char16_t kUserIni[] = u"C:\\_hlcs\\TV15D170.ini";

  // Open - a session at an interface version (the key written, then HLCSDrvInit), disabled at tear-down.
  uint32_t Open(int version = 16, const char* printer = "Office") {
    SetApiVersionKey(version);
    uint32_t id = api_.Enable(printer);
    EXPECT_NE(id, 0u);
    if (!id) return 0;
    sessions_.push_back(id);
    Init(version);
    return id;
  }
  int32_t Init(int32_t version) {
    const int32_t record[2] = {0, version};
    return api_.Init(1, record);
  }
  std::vector<uint8_t> Devmode(uint32_t id) {
    std::vector<uint8_t> dm(1236);
    EXPECT_EQ(api_.GetDevmode(id, 4, dm.data()), 1236);
    return dm;
  }
  static const DEVMODEW* Public(const std::vector<uint8_t>& dm) { return reinterpret_cast<const DEVMODEW*>(dm.data()); }
  // Field - a number setting of the public or private part as a DEVMODE holds it, read by its descriptor.
  static int64_t Field(const std::vector<uint8_t>& dm, uint32_t id) {
    const core::SettingDescriptor* d = core::FindStaticSetting(id);
    EXPECT_TRUE(d && d->block == 1 && d->offset + 4u <= dm.size()) << id;
    if (!d || d->block != 1 || d->offset + 4u > dm.size()) return -1;
    const uint8_t* at = dm.data() + d->offset;
    uint32_t word = 0;
    std::memcpy(&word, at, 4);
    if (core::IsBitType(d->type)) return (word >> (d->type - core::SettingType::Bit0)) & 1;
    switch (d->type) {
      case core::SettingType::I8: return static_cast<int8_t>(at[0]);
      case core::SettingType::U8: return at[0];
      case core::SettingType::I16: return static_cast<int16_t>(word & 0xffff);
      case core::SettingType::U16: return word & 0xffff;
      default: return word;
    }
  }
  // FieldText - a text setting of the private part as a DEVMODE holds it.
  static std::string FieldText(const std::vector<uint8_t>& dm, uint32_t id) {
    const core::SettingDescriptor* d = core::FindStaticSetting(id);
    if (!d || d->block != 1 || d->offset + d->size > dm.size()) return "<none>";
    const char* at = reinterpret_cast<const char*>(dm.data() + d->offset);
    return std::string(at, strnlen(at, d->size));
  }
  // List - a list capability through the two calls an application makes.
  std::vector<uint32_t> List(uint32_t id, uint32_t caps) {
    int32_t n = api_.GetCaps(id, caps, nullptr);
    if (n <= 0) return {};
    std::vector<uint32_t> values(static_cast<size_t>(n) + 4, 0xdeadbeef);
    EXPECT_EQ(api_.GetCaps(id, caps, values.data()), n);
    EXPECT_EQ(values[static_cast<size_t>(n)], 0xdeadbeefu) << "capability " << caps << " wrote past its count";
    values.resize(static_cast<size_t>(n));
    return values;
  }

  HMODULE module_ = nullptr;
  ExcApi api_{};
  std::vector<uint32_t> sessions_;
};

}  // namespace hlcs::test
