// What memory that runs out while a session loads its model image leaves held.
#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "model/model_cache.h"
#include "record/session.h"
#include "refusing_new.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "win/spooler.h"
#include "win/sync.h"

namespace hlcs::test {
namespace {

using namespace core;

// MutexFreeForOthers - whether another thread can take the driver's named mutex at once (and gives it back).
bool MutexFreeForOthers() {
  bool free = false;
  std::thread other([&free] {
    HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                          reinterpret_cast<LPCWSTR>(u"Global\\HlcsMutexTse"));
    if (!h) return;
    const DWORD waited = WaitForSingleObject(h, 0);
    free = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (free) ReleaseMutex(h);
    CloseHandle(h);
  });
  other.join();
  return free;
}

class ModelImageUnwind : public SysRootTest {};

// Memory that runs out at any allocation while the model image is looked up under the named mutex leaves the mutex
// free for the other threads and processes of the machine.
TEST_F(ModelImageUnwind, MemoryThatRunsOutUnderTheMutexLeavesItFree) {
  ASSERT_TRUE(InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                             ModuleDir().c_str()));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(u"Office")), &printer, nullptr));
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 1, kKindConstraint, 0, nullptr, nullptr);
  ASSERT_TRUE(s);
  ASSERT_TRUE(MutexFreeForOthers());
  // Each allocation of the look-up refused in turn, until one look-up needs no more than were let through. The
  // platform reads its machine facts again once a second, which can add allocations before the look-up's own from
  // one try to the next and so step past the one that throws: the sweep is made again until one has thrown.
  int thrown = 0;
  for (int sweep = 0; sweep < 5 && thrown == 0; ++sweep) {
    for (long allowed = 0;; ++allowed) {
      RefuseNewAfter(allowed);
      try {
        GetModelImage(s);
      } catch (const std::bad_alloc&) {
        ++thrown;
      }
      const bool refused = NewRefused();
      RefuseNewAfter(-1);
      EXPECT_TRUE(MutexFreeForOthers()) << "after " << allowed << " allocations";
      if (!refused) break;
    }
  }
  EXPECT_GT(thrown, 0);
  DestroySettingsSession(s, 5);
  ClosePrinter(printer);
  FreeModelImageCache();
}

}  // namespace
}  // namespace hlcs::test
