// Applying device replies: PJL sections through the tokenizer and readers, and IEEE 1284 device IDs.
#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

// A reply tree without a query (so it counts as complete) holding the given reply items.
struct Reply {
  // Owned by this struct: the destructor frees the whole tree, children included, so a test that
  // moves items elsewhere has to unlink them here first.
  CentroData* root;
  // A null pointer leaves its item out of the tree. Item 1000 carries PJL text and item 1002 the
  // device ID; root id 2 is the default, and the emulation test passes 3.
  explicit Reply(const std::string* pjl, const std::string* deviceId = nullptr, uint32_t rootId = 2) {
    root = Node(nullptr, rootId);
    if (pjl) Node(root, 1000, pjl->data(), uint32_t(pjl->size()));  // as received: no NUL
    if (deviceId) TextNode(root, 1002, *deviceId);
  }
  ~Reply() { FreeTree(root); }
  // Gives the PJL item as it stands now, which after SetCentroDataTo can differ from what was put
  // in, because the reader writes into the text. The length is passed along so that NULs inside
  // the text survive.
  std::string Pjl() const {
    for (const CentroData* c : Children(root))
      if (c->id == 1000) return std::string(reinterpret_cast<const char*>(c->data()), c->length);
    return "";
  }
};

struct Outcome {
  BOOL ok;
  DWORD err;
};
// The returned Outcome is built before r is destroyed, so freeing the tree cannot disturb the
// saved error. Callers read rec after the tree is gone, so nothing the record points to may lie
// inside the reply. Each bit in required names a group the reply has to supply; with 0 no group is
// demanded.
Outcome Apply(PrnInfoEx* rec, const std::string& pjl, DWORD required = 0) {
  Reply r(&pjl);
  BOOL ok = Lum().SetCentroDataTo(r.root, required, rec, 2);
  return {ok, GetLastError()};
}
// Same as Apply, but the tree holds just a device ID item, so the groups can come from nowhere
// else.
Outcome ApplyId(PrnInfoEx* rec, const std::string& id, DWORD required = 0) {
  Reply r(nullptr, &id);
  BOOL ok = Lum().SetCentroDataTo(r.root, required, rec, 2);
  return {ok, GetLastError()};
}

// Each list header announces how many TAB lines follow, and the form feed closes the section. FOO
// is an unknown list placed between known ones, so it has to be skipped together with its entry.
// The VERSION entries put either a space or an equals sign before the quoted text, and both forms
// must be read.
const char kConfig[] =
    "@PJL INFO CONFIG\r\nMEMORY=65536\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n"
    "DUPLEX [1 ENUMERATED]\r\n\tX\r\nFOO [1 ENUMERATED]\r\n\tBAR\r\n"
    "OUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAYSTANDARD\r\n\tOUTTRAYSHIFTUNIT\r\n"
    "PUNCH [2 ENUMERATED]\r\n\tJP2\r\n\tUS3\r\nVERSION [3 ENUMERATED]\r\n\tFIRMWARE \"1.00\"\r\n"
    "\tTPDL \"2.10\"\r\n\tPOSTSCRIPT=\"3.0123456789abcdefXYZ\"\r\n\f";

TEST(LumReply, ConfigurationSectionFillsDevicesTraysAndEmulations) {
  Record rec;
  std::string text = kConfig;
  // Built by hand instead of through Apply, because the reply text is looked at again after the
  // call.
  Reply r(&text);
  ASSERT_TRUE(Lum().SetCentroDataTo(r.root, 0x20104, rec.get(), 2));
  EXPECT_EQ(GetLastError(), 0u);
  // The reply counts in units 1024 times smaller than the record: 65536 / 1024 = 64.
  EXPECT_EQ(rec->memorySize, 64u);
  EXPECT_EQ(Codes(rec->pTrayInfo), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(rec->trayInfoCount, 2u);
  // 1 comes from DUPLEX, 31 from the two output trays together, and 139 from the punch pair JP2
  // and US3. FOO adds nothing.
  EXPECT_EQ(Codes(rec->pDeviceInfo), (std::vector<uint32_t>{1, 31, 139})) << "shift tray replaces the standard tray";
  EXPECT_EQ(rec->deviceInfoCount, 3u);
  ASSERT_NE(rec->pSYSVersion, nullptr);
  EXPECT_STREQ(rec->pSYSVersion, "1.00");
  auto emuls = Items<EmulationItem>(rec->pLoadedEmul);
  ASSERT_EQ(emuls.size(), 2u) << "FIRMWARE gives no emulation item";
  EXPECT_EQ(emuls[0]->code, 1);
  EXPECT_STREQ(emuls[0]->version, "2.10");
  EXPECT_STREQ(rec->pMainProgVersion, "2.10");
  EXPECT_EQ(emuls[1]->code, 2);
  EXPECT_STREQ(emuls[1]->version, "3.0123456789abc") << "first 15 characters";
  EXPECT_STREQ(rec->pTPSVersion, "3.0123456789abc");
  // The CR of every list line is now a NUL in the reply text.
  std::string after = r.Pjl();
  // The length 10 is given explicitly (TAB, seven letters, NUL, LF), since a plain literal would
  // end at the embedded NUL and the search would prove nothing about it.
  EXPECT_NE(after.find(std::string("\tINTRAY1\0\n", 10)), std::string::npos);
  EXPECT_NE(after.find(std::string("\tINTRAY2\0\n", 10)), std::string::npos);
}

TEST(LumReply, AGenericConfigurationReplyIsReadWhole) {
  // Features on lines of their own (DUPLEX, DISK) and lists the driver does not know, as devices send them.
  Record rec;
  std::string text = hlcs::test::ReadHostFile(hlcs::test::SourceDir() + "/tests/fixtures/pjl/info_config_generic.pjl");
  // Stops here when the fixture gave no text, so that a missing input is not mistaken for a reader
  // failure.
  ASSERT_FALSE(text.empty());
  Outcome o = Apply(rec.get(), text, 0x20104);
  EXPECT_TRUE(o.ok) << o.err;
  EXPECT_EQ(rec->memorySize, 256u);
  EXPECT_EQ(Codes(rec->pTrayInfo), (std::vector<uint32_t>{3, 4, 1}));
  EXPECT_EQ(Codes(rec->pDeviceInfo), (std::vector<uint32_t>{1, 16, 6, 39, 3})) << "duplex unit, bypass, bins, disk";
  auto emuls = Items<EmulationItem>(rec->pLoadedEmul);
  ASSERT_EQ(emuls.size(), 2u);
  EXPECT_STREQ(rec->pMainProgVersion, "4.20");
  EXPECT_STREQ(rec->pTPSVersion, "3.02");
}

TEST(LumReply, AMalformedConfigurationLineIsDroppedAlone) {
  const std::string head = "@PJL INFO CONFIG\r\nMEMORY=65536\r\n";
  const std::string trays = "IN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n";
  // Each text holds one bad line among good ones. The good lines after it must still be read, so
  // the reader has to find the next line start by itself. In the last case the second tray line
  // lacks its CR LF, so one tray of the announced two remains.
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint32_t> trays;
  } cases[] = {
      {"a list count that is no number", head + "PUNCH [x ENUMERATED]\r\n\tJP2\r\n" + trays + "\f", {3, 4}},
      {"a list header without its count", head + "DUPLEX [\r\n" + trays + "\f", {3, 4}},
      {"a list header of junk", head + "OUT TRAYS junk\r\n" + trays + "\f", {3, 4}},
      {"a memory line without a number", "@PJL INFO CONFIG\r\nMEMORY=lots\r\nMEMORY=65536\r\n" + trays + "\f", {3, 4}},
      {"a list line cut off by the form feed", head + "IN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\f", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record rec;
    // The texts have no VERSION list and add no device, yet the full mask 0x20104 is met: the
    // section as a whole supplies these groups, not the single lists in it.
    Outcome o = Apply(rec.get(), c.text, 0x20104);
    EXPECT_TRUE(o.ok) << o.err;
    EXPECT_EQ(rec->memorySize, 64u);
    EXPECT_EQ(Codes(rec->pTrayInfo), c.trays);
    EXPECT_EQ(Codes(rec->pDeviceInfo), std::vector<uint32_t>{}) << "the malformed line adds nothing";
  }
}

TEST(LumReply, TrayListWithTheKnownCountKeepsTheLearntTrays) {
  Record rec;
  // Four sections in one reply describe two trays. Sections naming the same tray fill one item, so
  // INTRAY1SIZE and INTRAY1MEDIA both end up in the item with code 3.
  ASSERT_TRUE(Apply(rec.get(), "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f@PJL INQUIRE INTRAYLCTQUANT\r\n2/5\r\n\f"
                               "@PJL INQUIRE INTRAY1MEDIA\r\nRECYCLED\r\n\f@PJL INQUIRE INTRAYLCT\r\nLOCKED\r\n\f")
                  .ok);
  auto trays = Items<TrayItem>(rec->pTrayInfo);
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_EQ(trays[0]->code, 3);
  EXPECT_EQ(trays[0]->paperSize, 9);
  EXPECT_EQ(trays[0]->media, 2);
  EXPECT_EQ(trays[1]->code, 11);
  // The quantity 2/5 becomes a percentage: 2 * 100 / 5 = 40.
  EXPECT_EQ(trays[1]->level, 40);
  EXPECT_EQ(trays[1]->flags, 1u);

  // The record already holds two trays and the list announces two, so the items stay with their
  // paper size and media. The device list is still filled from the section: INTRAYLCT gives 104.
  ASSERT_TRUE(Apply(rec.get(), "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAYLCT\r\n\f").ok);
  // Fetched again because the items are pointers into the record, and a further reply may have
  // replaced what they pointed to.
  trays = Items<TrayItem>(rec->pTrayInfo);
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_EQ(trays[0]->paperSize, 9) << "equal count: the list stays";
  EXPECT_EQ(Codes(rec->pDeviceInfo), (std::vector<uint32_t>{104}));

  // A list announcing three lines of which two begin with TAB: the two are read.
  ASSERT_TRUE(Apply(rec.get(), "@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY3\r\n\tINTRAYMANUAL\r\n"
                               "MEMORY=2048\r\n\f")
                  .ok);
  // Two trays were held and two lines are read, yet the list is rebuilt, so it is the announced
  // count of 3 that is compared. The learnt data goes with the old items.
  EXPECT_EQ(Codes(rec->pTrayInfo), (std::vector<uint32_t>{5, 1}));
  // The MEMORY line stands where the third entry was announced. It must be taken as a line of its
  // own, not swallowed by the list: 2048 / 1024 = 2.
  EXPECT_EQ(rec->memorySize, 2u);
  // The device list is replaced, not added to: 104 from the previous reply is gone and
  // INTRAYMANUAL gives 16.
  EXPECT_EQ(Codes(rec->pDeviceInfo), (std::vector<uint32_t>{16}));
}

TEST(LumReply, PrintTrayRolesAreSetNeverCleared) {
  Record rec;
  // The value NONE creates no tray item, which is why the list below has two trays and not three.
  ASSERT_TRUE(Apply(rec.get(), "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\nTRAY1\r\n\f"
                               "@PJL INQUIRE CHAPTERPRINTTRAY2\r\nNONE\r\n\f")
                  .ok);
  ASSERT_TRUE(Apply(rec.get(), "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\nTRAY2\r\n\f"
                               "@PJL INQUIRE SLIPSHEETPRINTTRAY\r\nTRAY2\r\n\f")
                  .ok);
  auto trays = Items<TrayItem>(rec->pTrayInfo);
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_EQ(trays[0]->code, 3);
  // The second reply moved the front cover role to TRAY2, but bit 0x4 set by the first reply stays
  // on tray 3. Roles therefore add up over replies, as 0x4 and 0x8 do on tray 4.
  EXPECT_EQ(trays[0]->flags, 0x4u);
  EXPECT_EQ(trays[1]->code, 4);
  EXPECT_EQ(trays[1]->flags, 0x4u | 0x8u);
}

// The entries are judged as a set, not line by line: US2 with US3 gives 132, but adding EU4 to
// them gives no device at all. An unknown entry gives none either.
TEST(LumReply, PunchCombinations) {
  struct Case {
    const char* lines;
    std::vector<uint32_t> devices;
  } cases[] = {
      {"\tJP2\r\n\tUS3\r\n", {139}}, {"\tUS2\r\n\tUS3\r\n\tEU4\r\n", {}}, {"\tNEU4\r\n", {134}},
      {"\tJP2\r\n\tEU4\r\n", {133}}, {"\tUS2\r\n\tUS3\r\n", {132}},      {"\tXX\r\n", {}},
  };
  for (const Case& c : cases) {
    Record rec;
    int n = 0;
    // Counts the TABs, one per entry, so that the header announces the true number of lines in
    // each case.
    for (const char* p = c.lines; *p; ++p) n += *p == '\t';
    std::string text = "@PJL INFO CONFIG\r\nPUNCH [" + std::to_string(n) + " ENUMERATED]\r\n" + c.lines + "\f";
    ASSERT_TRUE(Apply(rec.get(), text).ok) << c.lines;
    EXPECT_EQ(Codes(rec->pDeviceInfo), c.devices) << c.lines;
  }
}

TEST(LumReply, OutputBinStatusAndUnknownValues) {
  Record rec;
  ASSERT_TRUE(Apply(rec.get(), "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\nOPTIONALOUTPUTBIN2=FULL\r\n"
                               "FINISHERBOOKLET=PAPEREXIST\r\n\f", 0x10)
                  .ok);
  EXPECT_EQ(rec->outBinWord, 255u);
  auto bins = Items<OutBinItem>(rec->pOutBinInfo);
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins[0]->code, 3);
  // The states run READY 0, PAPEREXIST 1 and FULL 2, as the three bins show.
  EXPECT_EQ(bins[0]->state, 0);
  EXPECT_EQ(bins[1]->code, 7);
  EXPECT_EQ(bins[1]->state, 2);
  EXPECT_EQ(bins[2]->code, 27);
  EXPECT_EQ(bins[2]->state, 1);

  // A bin with a value no row knows is skipped; the bins after it are still read.
  ASSERT_TRUE(Apply(rec.get(), "@PJL INFO OUTBINSTATUS\r\nUPPER=JAMMED\r\nOPTIONALOUTPUTBIN2=FULL\r\n"
                               "OPTIONALOUTPUTBIN3=READY\r\nOPTIONALOUTPUTBIN4=BOGUS\r\nFINISHERSHIFT=FULL\r\n\f", 0x10)
                  .ok);
  // The new section replaces the bin list: codes 3 and 27 from the first reply are gone. The order
  // follows the reply, not the codes, so 4 comes after 8.
  bins = Items<OutBinItem>(rec->pOutBinInfo);
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins[0]->code, 7);
  EXPECT_EQ(bins[1]->code, 8);
  EXPECT_EQ(bins[2]->code, 4);
  EXPECT_EQ(bins[2]->state, 2);
}

TEST(LumReply, SectionStartsAndMalformedSections) {
  // A section counts once its mark, a known value and the closing form feed are all there in
  // order. After a false start such as "@P" the search has to begin again at the next at-sign, or
  // the real mark would be missed.
  struct Case {
    const char* text;
    bool supplied;  // the tray group was supplied
  } cases[] = {
      {"@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f", true},
      {"@@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f", true},           // a second at-sign starts the mark
      {"@P@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f", true},
      {"junk\x01\x02@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f", true},
      {"@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\r\n\f", false},       // blank line before the form feed
      {"@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n", false},             // text ends in the section
      {"@PJL INQUIRE INTRAY1SIZE\r\n\f", false},                    // form feed in a value state
      {"PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f", false},            // no mark
      {"@PJL INQUIRE INTRAY1SIZE\r\nA4S", false},
      {"@PJL INQUIRE INTRAY1SIZE\r\nWHATEVER\r\n\f", false},        // unknown value: skipped without entry
  };
  for (const Case& c : cases) {
    Record rec;
    Outcome o = Apply(rec.get(), c.text, 0x8);
    EXPECT_EQ(o.ok, c.supplied ? TRUE : FALSE) << c.text;
    // Success also sets the last error to 0, so a caller can rely on it without clearing it first.
    // An unknown value is not an error by itself; the call fails because group 0x8 got no entry.
    EXPECT_EQ(o.err, c.supplied ? 0u : kReplyIncomplete) << c.text;
    if (c.supplied) {
      ASSERT_EQ(Codes(rec->pTrayInfo), (std::vector<uint32_t>{3})) << c.text;
      EXPECT_EQ(Items<TrayItem>(rec->pTrayInfo)[0]->paperSize, 9);
    }
  }
}

// Unlike a malformed line, which is dropped alone, too many entries discard the whole section,
// even the trays that would have fitted. The header announces the true number, so a wrong count is
// not the cause.
TEST(LumReply, MoreEntriesThanASectionHoldsEndTheReading) {
  std::string text = "@PJL INFO CONFIG\r\nIN TRAYS [200 ENUMERATED]\r\n";
  for (int i = 0; i < 200; ++i) text += "\tINTRAY1\r\n";
  text += "\f";
  Record rec;
  Outcome o = Apply(rec.get(), text, 0x4);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.err, kReplyIncomplete);
  EXPECT_EQ(rec->pTrayInfo, nullptr) << "a section that cannot be tokenized is not applied";
}

TEST(LumReply, EmulationReplyFillsItsOwnItem) {
  Record rec;
  std::string text = "@PJL INFO HLCS\r\nMEMORYUSAGE=USER\r\nIMAGEROTATION=IMPOSSIBLE\r\nOTHER=\"abc def\" x\r\n\f";
  // Serves just to build the PJL item; its children are moved below to a root that carries data.
  Reply r(&text, nullptr, 3);
  uint32_t code = 15;
  r.root->length = 0;
  // A root with id 3 needs the emulation code as its four-byte payload, which the Reply
  // constructor does not provide.
  CentroData* root = Node(nullptr, 3, &code, 4);
  root->firstChild = r.root->firstChild;
  root->lastChild = r.root->lastChild;
  // Ownership of the children passes to the new root. Without this both r and the FreeTree below
  // would free them.
  r.root->firstChild = r.root->lastChild = nullptr;
  // The moved items still name the old root as their parent, so each link has to be set anew.
  for (CentroData* c = root->firstChild; c; c = c->next) c->parent = root;
  // For root 2 the same bit 0x10 stands for the output bins, so the meaning of the mask depends on
  // the root id.
  EXPECT_TRUE(Lum().SetCentroDataTo(root, 0x10, rec.get(), 2)) << "the emulation group counts for root 3";
  auto items = Items<EmulUniqItem>(rec->pEmulUniqInfo);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->code, 15);
  EXPECT_EQ(items[0]->memoryUsageMode, 2u);
  EXPECT_EQ(items[0]->imageRotation, 2u);
  // Only the quoted part is kept; the quotes and the x after them are dropped.
  EXPECT_STREQ(items[0]->otherText, "abc def");
  // The code is changed in place in the payload. 14 is refused as a bad parameter, although the
  // reply text is the same and no group is required.
  code = 14;
  memcpy(root->data(), &code, 4);
  EXPECT_FALSE(Lum().SetCentroDataTo(root, 0, rec.get(), 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FreeTree(root);
}

// All three calls require no group, so the failures come from the checks on the arguments and give
// ERROR_INVALID_PARAMETER, not kReplyIncomplete.
TEST(LumReply, EmptyReplyItemsAndWrongRoots) {
  Record rec;
  CentroData* root = Node(nullptr, 2);
  Node(root, 1000);
  EXPECT_FALSE(Lum().SetCentroDataTo(root, 0, rec.get(), 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  root->id = 1;
  EXPECT_FALSE(Lum().SetCentroDataTo(root, 0, rec.get(), 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FreeTree(root);
  // The reply is well formed here; it is the record made with 403 that is refused.
  Record old(403);
  std::string text = "@PJL INFO CONFIG\r\n\f";
  Reply r(&text);
  EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, old.get(), 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LumReply, GarbageAndHugeRepliesFailCleanly) {
  std::string binary(1 << 18, '\0');
  // A fixed formula rather than a random source, so that a failure can be repeated with the same
  // bytes.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 2654435761u) >> 13);
  std::string huge = std::string(1 << 20, 'A') + "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f";
  std::string noMark = std::string(1 << 16, '\f');
  for (const std::string* text : {&binary, &huge, &noMark}) {
    Record rec;
    Outcome o = Apply(rec.get(), *text, 0x8);
    // Chance bytes may or may not form a section, so either result is accepted, but the error has
    // to agree with it.
    EXPECT_TRUE(o.ok ? o.err == 0 : o.err == kReplyIncomplete) << o.err;
  }
  Record rec;
  // Repeated with a fresh record because the loop above would also accept a failure for this text.
  EXPECT_TRUE(Apply(rec.get(), huge, 0x8).ok) << "the section after a long prefix is read";
  // The megabyte in CLS must be passed over to reach MFG, whose value has no closing semicolon and
  // is cut to 1023 characters.
  std::string id = "CLS:" + std::string(1 << 20, 'y') + ";MFG:" + std::string(1 << 16, 'x');
  Record idRec;
  EXPECT_TRUE(ApplyId(idRec.get(), id).ok);
  ASSERT_NE(idRec->pMakerName, nullptr);
  EXPECT_EQ(strlen(idRec->pMakerName), 1023u);
}

TEST(LumDeviceId, PairsInAnyOrder) {
  Record rec;
  Outcome o = ApplyId(rec.get(), "CLS:PRINTER;MFG:FixMaker;MDL:FixModel 9;DES:A test device;CMD:HLCS,PJL;STS:10001,1;");
  ASSERT_TRUE(o.ok);
  EXPECT_STREQ(rec->pMakerName, "FixMaker");
  EXPECT_STREQ(rec->pModelName, "FixModel 9");
  EXPECT_STREQ(rec->pDescription, "A test device");
  EXPECT_EQ(rec->modelCode, 255);
  EXPECT_EQ(rec->pLoadedEmul, nullptr) << "no command-set table in this build";
  auto status = Items<EngineStatusItem>(rec->pEngineStatus);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0]->statusCode, 10001u);
  EXPECT_EQ(status[0]->code, 10001);
  EXPECT_EQ(rec->stateValue, 1);
  EXPECT_EQ(rec->notReady, 0);
  EXPECT_EQ(rec->hasError, 0);

  // Slashes separate the status codes and the number after the comma is the state. The empty place
  // between the two slashes gives no item, so three codes remain.
  ASSERT_TRUE(ApplyId(rec.get(), "STS:40300/10001//-254,2;MFG:Other").ok);
  status = Items<EngineStatusItem>(rec->pEngineStatus);
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0]->statusCode, 40300u);
  EXPECT_EQ(status[2]->statusCode, uint32_t(-254));
  // The negative code is kept in both widths by wrapping: 4294967042 in 32 bits and 65282 in 16.
  EXPECT_EQ(status[2]->code, uint16_t(-254));
  EXPECT_EQ(rec->engineStatusCount, 3u);
  EXPECT_EQ(rec->stateValue, 2);
  EXPECT_EQ(rec->notReady, 1);
  EXPECT_EQ(rec->hasError, 1);
  EXPECT_STREQ(rec->pMakerName, "Other") << "a last pair without semicolon";
}

// The error flag is no plain range test: 40001 sets it but 40342 does not, and 50106 sets it
// between 50105 and 50108, which do not. The state is 1 throughout, so the code alone makes the
// difference.
TEST(LumDeviceId, ErrorStatusCodes) {
  struct Case {
    const char* sts;
    BYTE error;
  } cases[] = {{"10001", 0}, {"10002", 1}, {"-254", 1},  {"40000", 0}, {"40001", 1}, {"40342", 0},
               {"40344", 0}, {"40440", 0}, {"40441", 0}, {"50101", 0}, {"50105", 0}, {"50106", 1},
               {"50108", 0}, {"50114", 0}, {"50115", 1}, {"-1", 1},    {"39999", 0}};
  for (const Case& c : cases) {
    Record rec;
    ASSERT_TRUE(ApplyId(rec.get(), std::string("STS:") + c.sts + ",1;").ok);
    EXPECT_EQ(rec->hasError, c.error) << c.sts;
  }
}

TEST(LumDeviceId, OverLongFieldsDoNotShiftTheFollowingPairs) {
  Record rec;
  // Key, value and status code each exceed a sensible length in turn. An overlong part must still
  // be consumed up to its separator, or its tail would be read as the next pair.
  std::string id = std::string(300, 'K') + ":value;MFG:Maker;MDL:" + std::string(2000, 'M') + ";DES:Desc;STS:" +
                   std::string(40, '1') + "/10001,1;";
  ASSERT_TRUE(ApplyId(rec.get(), id).ok);
  EXPECT_STREQ(rec->pMakerName, "Maker");
  ASSERT_NE(rec->pModelName, nullptr);
  EXPECT_EQ(strlen(rec->pModelName), 1023u) << "a long value is cut to its room";
  EXPECT_STREQ(rec->pDescription, "Desc");
  // The forty-digit code still counts as one entry beside 10001.
  EXPECT_EQ(rec->engineStatusCount, 2u);
  EXPECT_EQ(rec->stateValue, 1);
}

TEST(LumDeviceId, GroupsSuppliedTogetherWithPjl) {
  std::string pjl = "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f";
  std::string id = "MFG:M;STS:10001,1;";
  {
    Record rec;
    Reply r(&pjl, &id);
    // The mask is checked against both items together: the PJL text supplies 0x8 and the device ID
    // 0x2.
    EXPECT_TRUE(Lum().SetCentroDataTo(r.root, 0x8 | 0x2, rec.get(), 2));
    EXPECT_EQ(GetLastError(), 0u);
  }
  {
    Record rec;
    Reply r(&pjl, &id);
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0x10, rec.get(), 2));
    EXPECT_EQ(GetLastError(), kReplyIncomplete);
  }
  {
    Record rec;
    hlcs::test::TempSysRoot root;
    Reply r(nullptr, &id);
    // Switched on after the record and the reply tree are built, so that the failure hits the call
    // under test and not the setup.
    HlcsFailAllocations(0, 1);
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Has to be reached on every path, which is why the checks above are EXPECT and not ASSERT;
    // later allocations would be affected otherwise.
    HlcsFailAllocations(0, 0);
  }
}

}  // namespace
}  // namespace lumdat::test
