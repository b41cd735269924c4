// Installed-option discovery in the delivered feature set, where it is not built in: the entry points only clear
// the bidirectional flag and never load the library.
#include <gtest/gtest.h>

#include "printer_fixture.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "standin_test/call_log.h"
#include "storage/option_discovery.h"

namespace hlcs::test {
namespace {

using namespace core;

TEST_F(PrinterTest, DiscoveryIsOffInTheDeliveredBuild) {
  ASSERT_EQ(IsBuildFeature(BuildFeature::NoOptionDiscovery), 1);
  SettingsSession* s = FullSession(printer_);
  ASSERT_TRUE(s && s->record);
  standin::test::StartCallLog(standin::test::kBidiLibrary);
  SetPdmBiDirect(s, 1);
  EXPECT_EQ(AutoConfigureDeviceNow(s), 1);
  EXPECT_EQ(GetPdmBiDirect(s), 0);
  SetPdmBiDirect(s, 1);
  EXPECT_EQ(UpdateBidiSupportFlag(s), 1);
  EXPECT_EQ(GetPdmBiDirect(s), 0);
  DeviceRecordParameter p{s->record, 0};
  NotifyModules(s, ModuleEvent::DeviceRecordOpened, &p);
  EXPECT_EQ(p.result, 1);
  EXPECT_TRUE(standin::test::CallLog(standin::test::kBidiLibrary).empty());
}

}  // namespace
}  // namespace hlcs::test
