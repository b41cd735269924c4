// Building PJL status queries and checking that a reply answers every command of its query.
#include "pjl_query.h"

#include <cstring>

#include "lists.h"

namespace lumdat {
namespace {

// Writes status queries as PJL text into a data tree and judges whether a reply tree answers them.
// BuildPjlQuery and BuildEmulUniqQuery add the query items; CheckReplyComplete finds a query among
// the reply's children and hands both texts to CheckAnswers. That runs NextPjlWord over the query
// and, for each plain subject, again over the reply. State and cursor live in PjlLexer between
// calls, so a text must be read through with one lexer.
const char kUel[] = "\x1b%-12345X";

// The subjects to ask for one tray, ended by null unless all four are used. Optional rows are
// asked only when the record lists the tray.
struct TrayInquiry {
  uint16_t tray;
  bool optional;
  const char* subjects[4];
};
const TrayInquiry kTrayInquiries[] = {
    {11, true, {"INTRAYLCTSIZE", "INTRAYLCTQUANT", "INTRAYLCTMEDIA", "INTRAYLCT"}},
    {1, false, {"INTRAYMSIZE", "INTRAYMMEDIA", "INTRAYMULTI", nullptr}},
    {3, false, {"INTRAY1SIZE", "INTRAY1QUANT", "INTRAY1MEDIA", "INTRAY1"}},
    {4, false, {"INTRAY2SIZE", "INTRAY2QUANT", "INTRAY2MEDIA", "INTRAY2"}},
    {5, false, {"INTRAY3SIZE", "INTRAY3QUANT", "INTRAY3MEDIA", "INTRAY3"}},
    {6, false, {"INTRAY4SIZE", "INTRAY4QUANT", "INTRAY4MEDIA", "INTRAY4"}},
    {101, true, {"INTRAYINSERTERSIZE", nullptr, nullptr, nullptr}},
};

void AddInquiries(std::string& text, const TrayInquiry& row) {
  for (const char* s : row.subjects) {
    if (!s) break;
    text += "@PJL INQUIRE ";
    text += s;
    text += "\r\n";
  }
}

bool AddText(CentroData* root, const std::string& text) {
  return AddDataItem(root, kItemPjlText, text.c_str(), uint32_t(text.size() + 1)) != nullptr;
}

}  // namespace

DWORD BuildPjlQuery(const PrnInfoEx* rec, uint32_t groups, CentroData* root) {
  if (!rec || !root || rec->version < kMinRecordVersion) return ERROR_INVALID_PARAMETER;
  try {
    // A tray list that repeats codes asks again for each repeat; the text is built in an
    // area that grows with it rather than being cut.
    std::string text = std::string(kUel) + "@PJL\r\n";
    // The empty id item marks that a device id is wanted; CheckReplyComplete then insists on a
    // non-empty one in the reply.
    if (groups & (kGroupState | kGroupEngineStatus | kGroupModel)) {
      if (!AddDataItem(root, kItemDeviceId, nullptr, 0)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (groups == 0) return ERROR_SUCCESS;
    text += "@PJL INFO CONFIG\r\n";
    if (groups & kGroupTrays) {
      text += "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n"
              "@PJL INQUIRE CHAPTERPRINTTRAY1\r\n@PJL INQUIRE CHAPTERPRINTTRAY2\r\n";
      // A tray list sets the order of the inquiries, and a code without a row adds none. With no
      // list, the rows not marked optional are asked in table order.
      if (rec->pTrayInfo) {
        for (const ListItem* it = rec->pTrayInfo; it; it = it->next)
          for (const TrayInquiry& row : kTrayInquiries)
            if (row.tray == it->code) AddInquiries(text, row);
      } else {
        for (const TrayInquiry& row : kTrayInquiries)
          if (!row.optional) AddInquiries(text, row);
      }
    }
    if (groups & kGroupBins) text += "@PJL INFO OUTBINSTATUS\r\n";
    text += kUel;
    if (!AddText(root, text)) return ERROR_NOT_ENOUGH_MEMORY;
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD BuildEmulUniqQuery(const PrnInfoEx* rec, uint32_t emulation, CentroData* root) {
  // Only the low 16 bits of emulation are compared, so higher bits may be set.
  if (!rec || !root || rec->version < kMinRecordVersion || (emulation & 0xFFFF) != 15)
    return ERROR_INVALID_PARAMETER;
  static const char kText[] = "\x1b%-12345X@PJL\r\n@PJL INFO HLCS\r\n\x1b%-12345X";
  if (!AddDataItem(root, kItemPjlText, kText, sizeof(kText))) return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_SUCCESS;
}

namespace {

bool IsWordStop(char c) { return c == '\n' || c == '\r' || c == ' ' || c == ':' || c == '='; }

void SkipBlanksAndCr(PjlLexer& lx) {
  while (lx.cur < lx.end && (*lx.cur == ' ' || *lx.cur == '\r')) ++lx.cur;
}

// ReadPjlWord - a word up to a stop character (blanks and CRs after it skipped), or the single
// LF (kind 3) or end (kind 255) at the cursor; answers 0 for an ordinary word.
int ReadPjlWord(PjlLexer& lx, std::string* word) {
  word->clear();
  if (lx.cur >= lx.end) return kWordEnd;
  if (*lx.cur == '\n') {
    ++lx.cur;
    return kWordLineEnd;
  }
  // The stop character stays at the cursor for the caller to consume. When the cursor is already
  // at ':' or '=', the word is empty but the answer is still 0.
  const char* start = lx.cur;
  while (lx.cur < lx.end && !IsWordStop(*lx.cur)) ++lx.cur;
  word->assign(start, size_t(lx.cur - start));
  SkipBlanksAndCr(lx);
  return 0;
}

// Back in state 1, a further call would search for the next @PJL from the cursor. The caller's
// word and kind are left as they were.
bool Fail(PjlLexer& lx) {
  lx.state = 1;
  return false;
}

}  // namespace

// The state tells what is expected next: 1 @PJL, 2 a command, 3 a subject, 4 the word after a
// colon, 5 the value after an equals sign, 6 the line end. A line @PJL SET COPIES=2 passes through
// 1, 2, 3, 5 and 6, and its LF leads back to 1.
bool NextPjlWord(PjlLexer& lx, std::string* word, int* kind) {
  std::string w;
  int k;
  switch (lx.state) {
    case 1: {
      const char* p = lx.cur;
      for (; lx.end - p >= 4; ++p)
        if (memcmp(p, "@PJL", 4) == 0) break;
      // Text before @PJL, such as the UEL or answer lines, is passed over. Reaching the end is a
      // success only in this state; in the middle of a line it fails.
      if (lx.end - p < 4) {
        lx.cur = lx.end;
        *kind = kWordEnd;
        word->clear();
        return true;
      }
      lx.cur = p + 4;
      SkipBlanksAndCr(lx);
      *word = "@PJL";
      *kind = kWordPjl;
      lx.state = 2;
      return true;
    }
    case 2:
      k = ReadPjlWord(lx, &w);
      if (k == kWordEnd) return Fail(lx);
      if (k == kWordLineEnd) {
        lx.state = 1;
        *kind = k;
      } else {
        lx.state = 3;
        *kind = kWordCommand;
      }
      break;
    case 3:
      k = ReadPjlWord(lx, &w);
      if (k == kWordEnd) return Fail(lx);
      if (k == kWordLineEnd) {
        lx.state = 1;
        *kind = k;
      } else if (lx.cur < lx.end && *lx.cur == ':') {
        ++lx.cur;
        SkipBlanksAndCr(lx);
        lx.state = 4;
        *kind = kWordSubjectColon;
      } else if (lx.cur < lx.end && *lx.cur == '=') {
        ++lx.cur;
        SkipBlanksAndCr(lx);
        lx.state = 5;
        *kind = kWordSubject;
      } else {
        lx.state = 6;
        *kind = kWordSubject;
      }
      break;
    case 4:
      k = ReadPjlWord(lx, &w);
      if (k != 0) return Fail(lx);
      // A subject may still follow, as COPIES does in LPARM:PCL COPIES.
      lx.state = 3;
      *kind = kWordAfterColon;
      break;
    case 5:
      k = ReadPjlWord(lx, &w);
      if (k == kWordEnd) return Fail(lx);
      if (k == kWordLineEnd) {
        lx.state = 1;
        *kind = k;
      } else {
        lx.state = 6;
        *kind = kWordAfterEquals;
      }
      break;
    case 6:
      k = ReadPjlWord(lx, &w);
      // One more word after the subject or value is a failure, not something to skip.
      if (k != kWordLineEnd) return Fail(lx);
      lx.state = 1;
      *kind = k;
      break;
    default:
      return Fail(lx);
  }
  *word = std::move(w);
  return true;
}

DWORD CheckAnswers(const char* query, const char* queryEnd, const char* reply, const char* replyEnd) {
  try {
    PjlLexer q(query, queryEnd);
    std::string subject;
    int kind = 0;
    for (;;) {
      if (!NextPjlWord(q, &subject, &kind)) return kErrNotFound;
      if (kind == kWordEnd) return ERROR_SUCCESS;
      if (kind != kWordSubject) continue;
      // Starting the reply afresh for each subject lets answers come in any order, and one answer
      // serves a repeated inquiry.
      PjlLexer r(reply, replyEnd);
      std::string word;
      int rk = 0;
      bool answered = false;
      for (;;) {
        if (!NextPjlWord(r, &word, &rk)) return kErrReplyIncomplete;
        if (rk == kWordEnd) break;
        if (rk == kWordSubject && word == subject) {
          // The echoed subject alone is not enough: a form feed must follow somewhere in the rest
          // of the reply. A text cut off right after @PJL INFO CONFIG is thus incomplete. The
          // first echo decides.
          answered = memchr(r.cur, '\x0c', size_t(r.end - r.cur)) != nullptr;
          break;
        }
      }
      if (!answered) return kErrReplyIncomplete;
    }
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CheckReplyComplete(CentroData* reply) {
  if (!reply || (reply->id != kItemReply && reply->id != kItemEmulReply)) return ERROR_INVALID_PARAMETER;
  CentroData* query = FindDataItem(FirstChild(reply), kItemQuery);
  // Without a stored query there is nothing to compare, which counts as complete.
  if (!query) return ERROR_SUCCESS;
  if (FindDataItem(FirstChild(query), kItemDeviceId)) {
    CentroData* id = FindDataItem(FirstChild(reply), kItemDeviceId);
    if (!id || id->length == 0) return kErrReplyIncomplete;
  }
  CentroData* qText = FindDataItem(FirstChild(query), kItemPjlText);
  if (!qText) return ERROR_SUCCESS;
  CentroData* rText = FindDataItem(FirstChild(reply), kItemPjlText);
  if (!rText || rText->length == 0) return kErrReplyIncomplete;
  const char* q = reinterpret_cast<const char*>(qText->data());
  const char* r = reinterpret_cast<const char*>(rText->data());
  return CheckAnswers(q, NodeTextEnd(qText), r, NodeTextEnd(rText));
}

}  // namespace lumdat
