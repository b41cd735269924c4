// lumdat64 exports: loading, argument checks, the peripheral profile, version and picture record release.
#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

TEST(LumInterface, PeripheralProfileSizeExchangeAndKinds) {
  BYTE profile[24];
  // The 0xAB fill makes any byte the export leaves alone recognisable in later checks.
  memset(profile, 0xAB, sizeof(profile));
  // 19 is one byte short of the 20 the profile needs, so the call fails and hands the needed size
  // back through the same variable.
  DWORD size = 19;
  EXPECT_FALSE(Lum().GetPeripheralProfile(1, profile, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 20u);

  // The expected words at offsets 8 and 12 for each kind. Kind 0x80000001 expects the same 3 and 2
  // as kind 1, so the top bit must not change the profile.
  struct Case {
    DWORD kind;
    uint32_t third, fourth;
  } cases[] = {{1, 3, 2}, {2, 3, 0}, {4, 3, 0}, {8, 3, 0}, {0x8000, 66, 0}, {0x80000001, 3, 2}};
  for (const Case& c : cases) {
    memset(profile, 0xAB, sizeof(profile));
    // Reset on each pass because the call overwrites it. 24 goes in and 20 comes back: the size
    // used, not the size offered.
    size = 24;
    ASSERT_TRUE(Lum().GetPeripheralProfile(c.kind, profile, &size)) << c.kind;
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(Get32(profile, 0), 0x00020000u);
    EXPECT_EQ(Get32(profile, 4), 1u);
    EXPECT_EQ(Get32(profile, 8), c.third);
    EXPECT_EQ(Get32(profile, 12), c.fourth);
    // The reported 20 bytes include this word at offset 16, yet it keeps the fill, so a caller
    // must not read it as data.
    EXPECT_EQ(Get32(profile, 16), 0xABABABABu) << "the fifth word is not written";
  }
  // The size is sufficient here, so the refusal can only come from kind 3, which combines the bits
  // of kinds 1 and 2.
  size = 20;
  EXPECT_FALSE(Lum().GetPeripheralProfile(3, profile, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetPeripheralProfile(1, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetPeripheralProfile(1, profile, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LumInterface, DllVersionArgumentsAndUntouchedTail) {
  BYTE info[64];
  memset(info, 0x5A, sizeof(info));
  // The first word carries the caller's structure size. 31 is one below the 32 bytes the export
  // may fill.
  Put32(info, 0, 31);
  EXPECT_FALSE(Lum().GetDllVersion(info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetDllVersion(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The size claims all 64 bytes, but only the first 32 may change; the 0x5A fill proves that the
  // tail is left alone.
  Put32(info, 0, 64);
  BOOL ok = Lum().GetDllVersion(info);
  // Read straight after the call, before the checks below can run anything that changes the last
  // error.
  DWORD err = GetLastError();
  EXPECT_EQ(Get32(info, 0), 64u);
  for (int i = 32; i < 64; ++i) EXPECT_EQ(info[i], 0x5A) << "byte " << i;
  // Both outcomes pass, since the version may be unreadable where the test runs; each has its own
  // rules for the output.
  if (ok) {
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Get32(info, 4), 0x01010100u);
    EXPECT_EQ(Get32(info, 8), 0x02000000u);
    EXPECT_EQ(Get32(info, 12), 0x03040000u);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(info[i], 0) << "byte " << i;
  } else {
    // A version that cannot be read is a failure with a reason, never a version of 0.
    EXPECT_NE(err, 0u);
    // On failure the version word is cleared, so it reads 0 instead of the 0x5A fill.
    EXPECT_EQ(Get32(info, 4), 0u);
  }
}

TEST(LumInterface, DisposeBitmapInfoChecksSignature) {
  // GPTR zeroes the block, so the layer count and array pointer start empty and only the signature
  // has to be set.
  auto* info = static_cast<BitmapLayerInfo*>(GlobalAlloc(GPTR, sizeof(BitmapLayerInfo)));
  info->signature = 199;
  EXPECT_FALSE(Lum().DisposeBitmapInfo(info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // GlobalSize is asked about the same pointer after the refusal; it matches only if the failed
  // call did not free the record.
  EXPECT_EQ(GlobalSize(info), sizeof(BitmapLayerInfo)) << "the record is still allocated";
  info->signature = 200;  // no layer array: only the record is freed
  EXPECT_TRUE(Lum().DisposeBitmapInfo(info));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(Lum().DisposeBitmapInfo(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LumInterface, NullAndVersionByteChecks) {
  Record rec;
  char buf[16];
  DWORD size = sizeof(buf);
  EXPECT_FALSE(Lum().SetLocale(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetStatusString(1, nullptr, 3, 1, buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One record serves as both the common and the kind's record, because these calls are to be
  // refused for their other arguments.
  StatusTree tree(rec.get(), 1, rec.get());
  EXPECT_FALSE(Lum().GetStatusString(1, tree.root, 2, 1, buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetStatusString(1, tree.root, 3, 1, buf, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Picture passes 3 in this position; 4 must be refused even though the tree is well formed.
  EXPECT_EQ(Lum().CreateBitmapInfo(1, tree.root, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The query export takes 2 here, so the 3 that suits the picture export is refused.
  EXPECT_EQ(Lum().CreateQueryInfo(rec.get(), 3, 0x10), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Lum().LoadBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().GetDeviceName(1, "Tray 1", 0x97, buf, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(1, nullptr, 'd', 0, rec.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BYTE out[2400];
  EXPECT_FALSE(Lum().PrnInfoExToPrnInfo(nullptr, out, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  Record old(403);
  EXPECT_FALSE(Lum().PrnInfoExToPrnInfo(old.get(), out, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LumInterface, UnknownKindsAndOldRecordsAreRefusedByTheMerge) {
  Record common, own, old(403);
  own->pEngineStatus = nullptr;
  // None of these is among the kinds 1, 2, 4, 8 and 0x8000 used elsewhere; 3 shows that kinds
  // cannot be combined.
  for (DWORD kind : {0u, 3u, 16u, 0x4000u}) {
    StatusTree tree(common.get(), 1, own.get());
    EXPECT_EQ(Lum().CreateBitmapInfo(kind, tree.root, 3), nullptr) << kind;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The record under child 1 has version 403, one below the default 404. The low byte of 0x103 is
  // still the usual 3, so the record is what is wrong.
  StatusTree stale(common.get(), 1, old.get());
  EXPECT_EQ(Lum().CreateBitmapInfo(1, stale.root, 0x103), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A root that is not a status-data root, and a record pointer of the wrong width.
  StatusTree tree(common.get(), 1, own.get());
  tree.root->id = 2;
  EXPECT_EQ(Lum().CreateBitmapInfo(1, tree.root, 3), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The root id is put back first, so the next refusal has the short length as its only cause.
  tree.root->id = 10;
  // The kind's record was linked last, so lastChild is its node. Its payload is an 8-byte pointer,
  // and a length of 4 would cover only half of it.
  tree.root->lastChild->length = 4;
  EXPECT_EQ(Lum().CreateBitmapInfo(1, tree.root, 3), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  tree.root->lastChild->length = 8;
}

}  // namespace
}  // namespace lumdat::test
