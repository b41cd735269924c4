// Sessions: template copies, the two caches of two slots with their 500 ms age, reuse rules, freeing and locks.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "base/memory.h"
#include "hlcs/platform_test.h"
#include "record/access.h"
#include "record/variant.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "session_fixture.h"
#include "storage/global_mutex.h"

using namespace hlcs::core;
using hlcs::test::PrinterNamed;

namespace {

HANDLE H(uintptr_t v) { return reinterpret_cast<HANDLE>(v); }

class SessionCacheTest : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override {
    CoreProcessAttach(nullptr, nullptr);
    HlcsSetTickCount(1000);
  }
  void TearDown() override {
    PurgeSessionCache(1);
    CoreProcessDetach();
    HlcsReleaseTickCount();
  }
  // An open in mode 4 (no model image): flags carry the mode, so reuse needs 0x800.
  SettingsSession* Open(uintptr_t handle, uint32_t kind, uint32_t extraFlags = kFlagReuseAnyFlags,
                        const char16_t* name = u"Office", uint32_t docMode = 0) {
    auto info = PrinterNamed(name);
    return CreateSettingsSession(H(handle), H(handle), 0, 4 | extraFlags, kind, docMode, &info, nullptr);
  }
};

}  // namespace

TEST_F(SessionCacheTest, ANewSessionOwnsCopiesOfTheTemplateTables) {
  SettingsSession* s = Open(1, kKindConstraint);
  ASSERT_NE(s, nullptr);
  const SettingsSession* t = GetSessionTemplate();
  EXPECT_NE(s->rows, nullptr);
  EXPECT_NE(s->rows, t->rows);
  // The page table is the template's: this library only reads it.
  EXPECT_EQ(s->pages, t->pages);
  EXPECT_FALSE(s->pagesCopied);
  EXPECT_EQ(s->keys, t->keys);
  EXPECT_NE(s->modelInfo, t->modelInfo);
  EXPECT_EQ(s->modelInfo->Int(ModelSlot::RecordVersion), 322);
  EXPECT_EQ(s->record, nullptr);  // mode 4: no model image, no record
  EXPECT_EQ(s->modelImage, nullptr);
  EXPECT_EQ(std::u16string(s->work->printerName), u"Office");
  EXPECT_EQ(s->work->connectionState, 2u);
  EXPECT_EQ(s->work->useMutex, 1u);
  EXPECT_EQ(s->work->openMode, 4u);
  for (auto* h : s->work->history) EXPECT_EQ(h, nullptr);  // made on the first use of the history
  // Group bits of the static row are kept above the change mark.
  EXPECT_EQ(FindSettingById(s, Setting::pdmScaleH)->flags, 0x4 << 2);
  DestroySettingsSession(s, 5);
}

TEST_F(SessionCacheTest, ALibraryWhoseSheetsMarkThePagesCopiesThem) {
  CoreProcessDetach();
  static CoreVariant copying;
  copying.copyPages = true;
  CoreProcessAttach(nullptr, &copying);
  SettingsSession* s = Open(1, kKindConstraint);
  ASSERT_NE(s, nullptr);
  const SettingsSession* t = GetSessionTemplate();
  EXPECT_NE(s->pages, t->pages);
  EXPECT_TRUE(s->pagesCopied);
  EXPECT_EQ(s->pages[0].controlCount, 42);
  EXPECT_NE(s->pages[0].controls, t->pages[0].controls);
  EXPECT_EQ(s->pages[0].controls[0].key, t->pages[0].controls[0].key);
  DestroySettingsSession(s, 5);
}

TEST_F(SessionCacheTest, ReuseWithinTheAgeAndANewSessionAfterIt) {
  SettingsSession* a = Open(1, kKindConstraint);
  CloseSettingsSession(a);
  HlcsSetTickCount(1100);
  EXPECT_EQ(Open(1, kKindConstraint), a);  // 100 ms later: the same session
  CloseSettingsSession(a);
  HlcsSetTickCount(1700);
  SettingsSession* b = Open(1, kKindConstraint);  // 600 ms later: expired and freed
  EXPECT_NE(b, nullptr);
  DestroySettingsSession(b, 5);
}

TEST_F(SessionCacheTest, AgeTestIsSafeWhenTheTickCounterWraps) {
  HlcsSetTickCount(0xffffff00u);
  SettingsSession* a = Open(1, kKindConstraint);
  CloseSettingsSession(a);
  HlcsSetTickCount(0x00000010u);  // 272 ms later, across the wrap
  EXPECT_EQ(Open(1, kKindConstraint), a);
  CloseSettingsSession(a);
  HlcsSetTickCount(0x00000400u);  // well over 500 ms after the stamp
  EXPECT_EQ(PurgeSessionCache(0), 1);
}

TEST_F(SessionCacheTest, ReuseRulesOfFlagsHandlesKindsAndNames) {
  SettingsSession* a = Open(1, kKindApplication);
  CloseSettingsSession(a);
  // Another handle, another kind or another printer: no reuse.
  SettingsSession* other[] = {Open(2, kKindApplication), Open(1, kKindConstraint),
                              Open(1, kKindApplication, kFlagReuseAnyFlags, u"Lab")};
  for (auto* o : other) {
    EXPECT_NE(o, a);
    DestroySettingsSession(o, 5);
  }
  // Flags 0x300 never reuse.
  auto info = PrinterNamed(u"Office");
  SettingsSession* c = CreateSettingsSession(H(1), H(1), 0, 0x304, kKindApplication, 0, &info, nullptr);
  EXPECT_NE(c, a);
  DestroySettingsSession(c, 5);
  // 0x1b00 reuses whatever the handle and takes the opener's handles.
  SettingsSession* d = CreateSettingsSession(H(7), H(8), 0, 0x1b04, kKindApplication, 0, &info, nullptr);
  EXPECT_EQ(d, a);
  EXPECT_EQ(d->printer, H(7));
  EXPECT_EQ(d->secondHandle, H(8));
  DestroySettingsSession(d, 5);
  // Without a printer name there is no reuse.
  SettingsSession* e = Open(1, kKindApplication);
  CloseSettingsSession(e);
  SettingsSession* f = CreateSettingsSession(H(1), H(1), 0, 4 | kFlagReuseAnyFlags, kKindApplication, 0, nullptr,
                                             nullptr);
  EXPECT_NE(f, e);
  DestroySettingsSession(f, 5);
  EXPECT_EQ(Open(1, kKindApplication), e);
  DestroySettingsSession(e, 5);
  // A name longer than the kept 260 characters still finds its session.
  std::u16string longName(300, u'p');
  SettingsSession* g = Open(1, kKindApplication, kFlagReuseAnyFlags, longName.c_str());
  CloseSettingsSession(g);
  EXPECT_EQ(Open(1, kKindApplication, kFlagReuseAnyFlags, longName.c_str()), g);
  DestroySettingsSession(g, 5);
}

TEST_F(SessionCacheTest, CapabilitySessionsHaveTheirOwnCache) {
  SettingsSession* caps = Open(1, kKindCapabilities);
  DestroySettingsSession(caps, 4);
  SettingsSession* ui = Open(1, kKindUserInterface);
  EXPECT_NE(ui, caps);
  CloseSettingsSession(ui);  // mode 0: cache 2
  EXPECT_EQ(Open(1, kKindCapabilities), caps);
  EXPECT_EQ(Open(1, kKindUserInterface), ui);
  DestroySettingsSession(caps, 5);
  DestroySettingsSession(ui, 5);
}

TEST_F(SessionCacheTest, TheThirdCloseEvictsTheOldestAndMode5FreesAtOnce) {
  SettingsSession* s1 = Open(1, kKindConstraint);
  SettingsSession* s2 = Open(2, kKindConstraint);
  SettingsSession* s3 = Open(3, kKindConstraint);
  CloseSettingsSession(s1);
  HlcsSetTickCount(1010);
  CloseSettingsSession(s2);
  HlcsSetTickCount(1020);
  CloseSettingsSession(s3);  // s1 (smallest stamp) is freed
  SettingsSession* again1 = Open(1, kKindConstraint);
  EXPECT_NE(again1, nullptr);
  EXPECT_EQ(Open(2, kKindConstraint), s2);
  EXPECT_EQ(Open(3, kKindConstraint), s3);
  DestroySettingsSession(again1, 5);
  DestroySettingsSession(s3, 5);  // frees although a slot is free
  EXPECT_EQ(PurgeSessionCache(1), 0);
  DestroySettingsSession(s2, 5);
}

TEST_F(SessionCacheTest, AGatheringSessionIsNeverCached) {
  SettingsSession* s = Open(1, kKindConstraint);
  s->record = AllocRecord();
  SetSetting(s, Setting::pdmGatherDesk, 1);
  CloseSettingsSession(s);
  EXPECT_EQ(PurgeSessionCache(1), 0);
}

TEST_F(SessionCacheTest, DocumentPropertiesModeTwoNeedsARecordedModeTwo) {
  SettingsSession* a = Open(1, kKindDocPropsNoUi, kFlagReuseAnyFlags, u"Office", 1);
  CloseSettingsSession(a);
  SettingsSession* b = Open(1, kKindDocPropsNoUi, kFlagReuseAnyFlags, u"Office", 2);
  EXPECT_NE(b, a);
  CloseSettingsSession(b);  // evicts nothing: two slots
  EXPECT_EQ(Open(1, kKindDocPropsNoUi, kFlagReuseAnyFlags, u"Office", 2), b);
  EXPECT_EQ(Open(1, kKindDocPropsNoUi, kFlagReuseAnyFlags, u"Office", 5), a);  // other modes: any
  DestroySettingsSession(a, 5);
  DestroySettingsSession(b, 5);
}

TEST_F(SessionCacheTest, GraphicsKindIsStoredAsItsOwnKind) {
  SettingsSession* g = Open(1, kKindGraphicsEnable);
  EXPECT_EQ(g->work->kind, kKindGraphicsStored);
  CloseSettingsSession(g);
  SettingsSession* other = Open(1, kKindGraphicsStored | kKindNoUserIni);
  EXPECT_NE(other, g);
  DestroySettingsSession(other, 5);
  EXPECT_EQ(Open(1, kKindGraphicsEnable), g);
  DestroySettingsSession(g, 5);
}

TEST_F(SessionCacheTest, PurgeAtDetachDestroysEverySession) {
  CloseSettingsSession(Open(1, kKindConstraint));
  DestroySettingsSession(Open(1, kKindCapabilities), 4);
  EXPECT_EQ(PurgeSessionCache(0), 0);
  EXPECT_EQ(PurgeSessionCache(1), 2);
}

TEST_F(SessionCacheTest, OpenModesNeedingTheModelImageFailWithoutIt) {
  auto info = PrinterNamed(u"Office");
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(CreateSettingsSession(H(1), H(1), 0, 0, kKindConstraint, 0, &info, nullptr), nullptr);
  EXPECT_EQ(CreateSettingsSession(H(1), H(1), 0, 3, kKindConstraint, 0, &info, nullptr), nullptr);
}

TEST_F(SessionCacheTest, AllocationFailureGivesNoSession) {
  auto info = PrinterNamed(u"Office");
  for (unsigned after = 0; after < 4; ++after) {
    HlcsFailAllocations(after, 1000);
    SettingsSession* s = CreateSettingsSession(H(1), H(1), 0, 4, kKindConstraint, 0, &info, nullptr);
    HlcsFailAllocations(0, 0);
    EXPECT_EQ(s, nullptr) << after;
  }
}

TEST_F(SessionCacheTest, SnapshotGivesTheSavedCopyItsOwnFontLists) {
  SettingsSession* s = Open(1, kKindConstraint);
  s->record = AllocRecord();
  void* fonts = AllocZero(2 * 128);
  static_cast<uint8_t*>(fonts)[130] = 0x42;
  SetSetting(s, Setting::pdmFontTableNum, 2);
  SetSetting(s, Setting::pdmFontTable, reinterpret_cast<uintptr_t>(fonts));
  SetSetting(s, Setting::pdmDeviceFontNum, 3);  // a count without a list: the saved copy gets count 0
  ASSERT_EQ(SnapshotSavedRecord(s), 1);
  auto* saved = reinterpret_cast<uint8_t*>(GetSavedSetting(s, Setting::pdmFontTable));
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(saved, fonts);
  EXPECT_EQ(saved[130], 0x42);
  EXPECT_EQ(GetSavedSetting(s, Setting::pdmDeviceFontNum), 0u);
  DestroySettingsSession(s, 5);  // frees both lists (the sanitizer build checks)
}

TEST_F(SessionCacheTest, TheGlobalLockIsRecursiveAndSkippedWithFlag0x100) {
  SettingsSession* s = Open(1, kKindConstraint);
  LockGlobalMutex(s);
  LockGlobalMutex(s);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    LockGlobalMutex(nullptr);
    entered = true;
    UnlockGlobalMutex(nullptr);
  });
  Sleep(50);
  EXPECT_FALSE(entered);
  UnlockGlobalMutex(s);
  Sleep(20);
  EXPECT_FALSE(entered);
  UnlockGlobalMutex(s);
  other.join();
  EXPECT_TRUE(entered);
  // A session opened with 0x100 neither waits nor releases.
  SettingsSession* free = Open(2, kKindConstraint, kFlagNoMutex);
  EXPECT_EQ(free->work->useMutex, 0u);
  LockGlobalMutex(s);
  std::thread third([&] {
    LockGlobalMutex(free);
    UnlockGlobalMutex(free);
  });
  third.join();  // would hang if the flag were ignored
  UnlockGlobalMutex(s);
  DestroySettingsSession(s, 5);
  DestroySettingsSession(free, 5);
}

// Each deliverable sets the core up on attach and frees every cached session on detach, loaded as the
// spooler loads it.
TEST_F(SessionCacheTest, DeliverablesAttachAndDetachThroughTheLoader) {
  ASSERT_TRUE(hlcs::test::InstallPrinter("Office HLCS 1", (hlcs::test::SourceDir() + "/samples/models/TV15C170.dat").c_str(),
                                 nullptr, hlcs::test::ModuleDir().c_str()));
  for (const char16_t* name : {u"hlcsui.dll", u"hlcsexc.dll", u"hlcsgr.dll"}) {
    std::u16string path = std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + name;
    HMODULE lib = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(lib, "DllMain"), nullptr);
    EXPECT_TRUE(FreeLibrary(lib));
  }
}

// Opens of an installed printer without printer information fetch it from the spooler; a cache hit
// frees what it fetched (the sanitizer build reports a leak otherwise).
TEST_F(SessionCacheTest, PrinterInformationIsFetchedAndFreedOnEveryPath) {
  ASSERT_TRUE(hlcs::test::InstallPrinter("Office HLCS 1", (hlcs::test::SourceDir() + "/samples/models/TV15C170.dat").c_str(),
                                 nullptr, hlcs::test::ModuleDir().c_str()))
      << GetLastError();
  std::u16string name = u"Office HLCS 1";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr));
  SettingsSession* a = CreateSettingsSession(printer, printer, 0, 4 | kFlagReuseAnyFlags, kKindConstraint, 0,
                                             nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::u16string(a->work->printerName), name);
  EXPECT_EQ(a->work->connectionState, 2u);
  ASSERT_NE(a->work->printerInfo, nullptr);
  EXPECT_EQ(std::u16string(a->work->printerInfo->printerName), name);
  CloseSettingsSession(a);
  EXPECT_EQ(CreateSettingsSession(printer, printer, 0, 4 | kFlagReuseAnyFlags, kKindConstraint, 0, nullptr, nullptr),
            a);
  DestroySettingsSession(a, 5);
  // An invalid handle gives no printer facts and no reuse, without a leak.
  SettingsSession* b = CreateSettingsSession(H(0x7777), H(0x7777), 0, 4, kKindConstraint, 0, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->work->printerInfo, nullptr);
  DestroySettingsSession(b, 5);
  ClosePrinter(printer);
}
