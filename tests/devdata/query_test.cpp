// PJL status queries and the completeness check of replies, through the query and reply exports.
#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

const std::string kUel = "\x1b%-12345X";

std::string QueryText(CentroData* q) {
  // Takes the first child with id 1000. An empty result means the query has no text node.
  for (const CentroData* c : Children(q))
    if (c->id == 1000) return NodeText(c);
  return "";
}
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LumQuery, GroupsShapeTheQuery) {
  Record rec;
  // The low byte of 0x102 is the accepted 2. With no group bits the result is a bare root and not
  // a null pointer, and the caller frees it.
  CentroData* q = Lum().CreateQueryInfo(rec.get(), 0x102, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(q->id, 1u);
  EXPECT_EQ(q->length, 0u);
  EXPECT_TRUE(Children(q).empty());
  FreeTree(q);

  q = Lum().CreateQueryInfo(rec.get(), 2, 0x2);
  ASSERT_NE(q, nullptr);
  auto kids = Children(q);
  ASSERT_EQ(kids.size(), 2u);
  // Group 0x2 also asks for the device ID, as an empty node of id 1002 placed before the text.
  // Group 0x10 below adds no such node.
  EXPECT_EQ(kids[0]->id, 1002u);
  EXPECT_EQ(kids[0]->length, 0u);
  EXPECT_EQ(kids[1]->id, 1000u);
  EXPECT_EQ(NodeText(kids[1]), kUel + "@PJL\r\n@PJL INFO CONFIG\r\n" + kUel);
  EXPECT_EQ(kids[1]->length, NodeText(kids[1]).size() + 1) << "the text is stored with its NUL";
  FreeTree(q);

  q = Lum().CreateQueryInfo(rec.get(), 2, 0x10);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Children(q).size(), 1u);
  EXPECT_EQ(QueryText(q), kUel + "@PJL\r\n@PJL INFO CONFIG\r\n@PJL INFO OUTBINSTATUS\r\n" + kUel);
  FreeTree(q);
}

TEST(LumQuery, TrayInquiriesFollowTheTrayList) {
  Record rec;
  CentroData* q = Lum().CreateQueryInfo(rec.get(), 2, 0x8);
  ASSERT_NE(q, nullptr);
  std::string text = QueryText(q);
  // Without a tray list the query falls back to a default set: four inquiries for the cover, slip
  // sheet and chapter trays, then 19 for input trays, 23 in all.
  EXPECT_EQ(CountOf(text, "@PJL INQUIRE "), 4 + 19);
  EXPECT_EQ(CountOf(text, "LCT"), 0);
  EXPECT_EQ(CountOf(text, "INSERTER"), 0);
  EXPECT_NE(text.find("@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n"
                      "@PJL INQUIRE CHAPTERPRINTTRAY1\r\n@PJL INQUIRE CHAPTERPRINTTRAY2\r\n"
                      "@PJL INQUIRE INTRAYMSIZE\r\n"),
            std::string::npos);
  FreeTree(q);

  // With trays listed, only those are asked about. Code 11 brings four LCT lines, code 101 just
  // the inserter's size; the four cover, slip sheet and chapter lines stay.
  rec.AddTray(11);
  rec.AddTray(101);
  q = Lum().CreateQueryInfo(rec.get(), 2, 0x8);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(QueryText(q), kUel + "@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n"
                                 "@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n@PJL INQUIRE CHAPTERPRINTTRAY1\r\n"
                                 "@PJL INQUIRE CHAPTERPRINTTRAY2\r\n@PJL INQUIRE INTRAYLCTSIZE\r\n"
                                 "@PJL INQUIRE INTRAYLCTQUANT\r\n@PJL INQUIRE INTRAYLCTMEDIA\r\n"
                                 "@PJL INQUIRE INTRAYLCT\r\n@PJL INQUIRE INTRAYINSERTERSIZE\r\n" + kUel);
  FreeTree(q);
}

TEST(LumQuery, RepeatedTrayCodesAreAskedAgainWithoutOverrunningTheText) {
  Record rec;
  // The same code 40 times yields 40 separate inquiries, so the text grows with the list's length
  // and not with the number of distinct trays.
  for (int i = 0; i < 40; ++i) rec.AddTray(3);
  CentroData* q = Lum().CreateQueryInfo(rec.get(), 2, 0x8);
  ASSERT_NE(q, nullptr);
  std::string text = QueryText(q);
  EXPECT_EQ(CountOf(text, "@PJL INQUIRE INTRAY1SIZE\r\n"), 40);
  // The closing sequence is the last thing written, so finding it at the end shows that the long
  // text was not cut.
  EXPECT_EQ(text.substr(text.size() - kUel.size()), kUel);
  FreeTree(q);
}

TEST(LumQuery, OldRecordsAndWrongEmulationLeaveNothingAllocated) {
  Record old(403), rec;
  hlcs::test::TempSysRoot root;
  EXPECT_EQ(Lum().CreateQueryInfo(old.get(), 2, 0x1E), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 14 is refused and 15 accepted. The later 0x1000F passes because its low 16 bits are 15.
  EXPECT_EQ(Lum().CreateEmulUniqQueryInfo(rec.get(), 2, 14, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Lum().CreateEmulUniqQueryInfo(old.get(), 2, 15, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CentroData* q = Lum().CreateEmulUniqQueryInfo(rec.get(), 2, 0x1000F, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(QueryText(q), kUel + "@PJL\r\n@PJL INFO HLCS\r\n" + kUel);
  FreeTree(q);
  // A refused root allocation reports 8.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(Lum().CreateQueryInfo(rec.get(), 2, 0x10), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // Allocation refusal is global to the process, so it is switched off before the next test runs.
  HlcsFailAllocations(0, 0);
}

// A reply tree carrying the query built for groups, with the given reply items.
struct Reply {
  CentroData* root;
  Reply(PrnInfoEx* rec, DWORD groups, const char* pjl, const char* deviceId, uint32_t rootId = 2) {
    root = Node(nullptr, rootId);
    CentroData* q = Lum().CreateQueryInfo(rec, 2, groups);
    // The library's query tree is adopted as the root's first child, so freeing the root frees it
    // too. Setting lastChild as well makes the reply items line up behind it.
    q->parent = root;
    root->firstChild = root->lastChild = q;
    if (pjl) TextNode(root, 1000, pjl);
    if (deviceId) TextNode(root, 1002, deviceId);
  }
  ~Reply() { FreeTree(root); }
};

TEST(LumCompleteness, EveryQueriedSubjectNeedsAnAnswerBeforeAFormFeed) {
  Record rec;
  {
    // Group 0 builds a query without text, so there is nothing to answer and an empty reply counts
    // as complete.
    Reply r(rec.get(), 0, nullptr, nullptr);
    EXPECT_TRUE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2));
  }
  {
    // Both subjects are answered, but no form feed closes either answer, so the reply is taken as
    // still arriving.
    Reply r(rec.get(), 0x10, "@PJL INFO CONFIG\r\nMEMORY=1024\r\n@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n", nullptr);
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2));
    EXPECT_EQ(GetLastError(), kReplyIncomplete);
  }
  {
    Reply r(rec.get(), 0x2, nullptr, nullptr);  // the device ID was asked for
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2));
    EXPECT_EQ(GetLastError(), kReplyIncomplete);
  }
  {
    // Codes 3 and 4 make the query ask about trays 1 and 2; the reply below covers everything
    // except tray 2.
    rec.AddTray(3);
    rec.AddTray(4);
    Reply r(rec.get(), 0x8,
            "@PJL INFO CONFIG\r\n\f@PJL INQUIRE FRONTCOVERPRINTTRAY\r\nNONE\r\n\f"
            "@PJL INQUIRE SLIPSHEETPRINTTRAY\r\nNONE\r\n\f@PJL INQUIRE CHAPTERPRINTTRAY1\r\nNONE\r\n\f"
            "@PJL INQUIRE CHAPTERPRINTTRAY2\r\nNONE\r\n\f@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f"
            "@PJL INQUIRE INTRAY1QUANT\r\nFULL\r\n\f@PJL INQUIRE INTRAY1MEDIA\r\nPLAIN\r\n\f"
            "@PJL INQUIRE INTRAY1\r\nUNLOCKED\r\n\f",
            nullptr);
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2)) << "tray 2 was not answered";
    EXPECT_EQ(GetLastError(), kReplyIncomplete);
    // Empties the tray list so that the blocks below start from a record without trays.
    rec.Clear();
  }
  {
    // The same subjects as in the refused reply above, now each closed by a form feed.
    Reply r(rec.get(), 0x10, "@PJL INFO CONFIG\r\n\f@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f", nullptr);
    EXPECT_TRUE(Lum().SetCentroDataTo(r.root, 0x10, rec.get(), 2));
    EXPECT_EQ(GetLastError(), 0u);
  }
  {
    // The query text of the reply tree cannot be read as PJL lines.
    Reply r(rec.get(), 0x10, "@PJL INFO CONFIG\r\n\f", nullptr);
    // The query is the root's first child and its text node is the query's last child.
    CentroData* qtext = r.root->firstChild->lastChild;
    // 13 bytes are the 12 characters plus the NUL, which ends the longer original text early. The
    // error is then kNotFound and not kReplyIncomplete, because the question itself cannot be
    // read.
    memcpy(qtext->data(), "@PJL INFO:\r\n", 13);
    EXPECT_FALSE(Lum().SetCentroDataTo(r.root, 0, rec.get(), 2));
    EXPECT_EQ(GetLastError(), kNotFound);
  }
}

}  // namespace
}  // namespace lumdat::test
