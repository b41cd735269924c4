// Scripting the stand-ins from fuzz input.
#include "standin_test/script_bytes.h"

#include <iterator>

namespace hlcs::standin::test {
namespace {

// Error codes the callers tell apart.
constexpr DWORD kErrors[] = {ERROR_SEM_IS_SET, ERROR_ACCESS_DENIED, ERROR_INVALID_DATA, 0x20000001, 0x20000000,
                             10, 14, 56, ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND, ERROR_INSUFFICIENT_BUFFER};
// Sizes that test a reader's bounds.
constexpr DWORD kSizes[] = {0, 1, 2, 3, 4, 17, 18, 19, 34, 130, 257, 258, 386, 400, 4096, 0x10000, 0x7fffffff, 0xffffffff};
// Device tray numbers the answer maps know, and some they do not.
constexpr DWORD kTrays[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 70, 101, 0, 55};

// N comes from the array itself, so the index is always within it. Input that has run out picks
// the first element; with the 15 trays, byte 16 gives index 1, tray 2.
template <size_t N>
DWORD Pick(ScriptBytes& in, const DWORD (&values)[N]) {
  return values[in.Below(N)];
}

// Reads a count from 0 to most, then that many values. With trays set, three in four come from the
// tray table; the others are a full 32-bit number one time in three, else below 120.
std::vector<DWORD> Numbers(ScriptBytes& in, uint32_t most, bool trays) {
  std::vector<DWORD> out(in.Below(most + 1));
  for (auto& v : out) v = trays && !in.Rarely(4) ? Pick(in, kTrays) : (in.Rarely(3) ? in.Dword() : in.Below(120));
  return out;
}

}  // namespace

// Lowest byte first on any host, so a saved input keeps its meaning: 01 02 00 00 reads as 0x201.
// Bytes past the end count as 0.
uint32_t ScriptBytes::Dword() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
  return v;
}

uint32_t ScriptBytes::Below(uint32_t n) {
  // Returns before reading, so a choice with one outcome uses up no input.
  if (n <= 1) return 0;
  // Small ranges cost one byte, larger ones four. Changing this shifts every later decision and
  // gives saved inputs another meaning.
  uint32_t v = n <= 256 ? Byte() : Dword();
  return v % n;
}

std::vector<BYTE> ScriptBytes::Bytes(size_t max) {
  // The count is only an upper limit: the loop below also stops where the input ends. A max of 300
  // reads a four-byte count, a max of 24 a single byte.
  size_t n = Below(static_cast<uint32_t>(max + 1));
  std::vector<BYTE> out;
  while (out.size() < n && at_ < size_) out.push_back(data_[at_++]);
  return out;
}

std::string ScriptBytes::Text(size_t max) {
  std::string out;
  // Maps any byte into 32 to 126: 0 is a space, 94 is a tilde, and 95 is a space again.
  for (BYTE b : Bytes(max)) out += static_cast<char>(' ' + b % 95);
  return out;
}

DWORD ScriptBytes::Error() {
  // Of 16 kinds, 0 to 11 mean no error, 12 to 14 a listed code and 15 any 32-bit number, which may
  // itself be 0.
  uint32_t kind = Below(16);
  if (kind < 12) return 0;
  return kind < 15 ? Pick(*this, kErrors) : Dword();
}

JobCodeScript JobCodeScriptFromBytes(ScriptBytes& in) {
  static constexpr const char* kOperations[] = {"JCGetInterface", "JobCodeOpen", "JobCodeClose",
                                                "JobCodeGetItem", "JobCodeSetItem", "JobCodeNotify",
                                                "JobCodeSetLanguage", "JobCodeSetAccessMode", "JobCodeGetAttribute",
                                                "JobCodeGetItemInfo", "JobCodeCreateContext",
                                                "JobCodeSetParameters", "JobCodeTransform"};
  static constexpr DWORD kItems[] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  JobCodeScript s;
  // Present but empty, unlike absent, leaves JCGetInterface no version to give.
  if (in.Rarely(64)) s.versions = std::vector<WORD>{};
  s.attribute9 = in.Rarely(2) ? in.Dword() : kJobCodeLockAuthUserName;
  // Whole operations fail rarely, so that most inputs reach the items.
  for (const char* op : kOperations)
    if (in.Rarely(24)) s.errors[op] = in.Error();
  for (DWORD item : kItems) {
    // Both errors are drawn before the store check below, so an item answered from the store can
    // fail too. A code of 0 adds no entry.
    if (DWORD e = in.Error()) s.errors["JobCodeGetItem:" + std::to_string(item)] = e;
    if (DWORD e = in.Error()) s.errors["JobCodeGetItemInfo:" + std::to_string(item)] = e;
    if (!in.Rarely(3)) continue;  // answered from the store
    JobCodeItemAnswer a;
    a.flags = in.Rarely(4) ? in.Dword() : kJobCodeItemHasValue;
    a.bytes = in.Bytes(600);
    // Independent of the bytes just read: either a boundary size, up to 0xffffffff, or one below
    // 1200, about twice the longest value.
    if (in.Rarely(3)) a.needed = in.Rarely(2) ? Pick(in, kSizes) : in.Below(1200);
    s.items[item] = std::move(a);
  }
  for (DWORD type : {kJobCodeContextText, kJobCodeContextSecure, kJobCodeContextPlain}) {
    if (!in.Rarely(4)) continue;
    JobCodeItemAnswer a;
    a.bytes = in.Bytes(600);
    if (in.Rarely(3)) a.needed = in.Rarely(2) ? Pick(in, kSizes) : in.Below(1200);
    s.transforms[type] = std::move(a);
  }
  return s;
}

BidiDevice BidiDeviceFromBytes(ScriptBytes& in, const std::u16string& model) {
  static constexpr DWORD kAnswers[] = {1, 2, 8, 11, 20, 21, 23, 80, 81, 82, 83};
  static constexpr const char* kCalls[] = {"Open", "Close", "Request", "RequestValues", "ModelName"};
  BidiDevice d;
  d.ready = !in.Rarely(16);
  d.model = in.Rarely(16) ? std::u16string(u"Another model") : model;
  d.trays = Numbers(in, 12, true);
  // Per-tray answers as long as the trays, or shorter or longer.
  for (auto* list : {&d.trayPapers, &d.trayMedia, &d.trayFlags})
    *list = in.Rarely(4) ? Numbers(in, 14, false) : std::vector<DWORD>(d.trays.size());
  // Only the lengths drawn above are kept; the values are drawn again here, in a range that suits
  // each list.
  for (auto* list : {&d.trayPapers, &d.trayMedia})
    for (auto& v : *list) v = in.Below(290);
  for (auto& v : d.trayFlags) v = in.Below(1024);
  d.options = Numbers(in, 16, false);
  if (!in.Rarely(4)) d.memory = in.Rarely(2) ? in.Dword() : 262144;
  if (!in.Rarely(4)) d.systemVersion = in.Text(24);
  if (!in.Rarely(4)) d.emulationVersion = in.Text(24);
  if (!in.Rarely(4)) d.deviceInformation = in.Text(40);
  if (!in.Rarely(4)) d.memoryType = in.Below(4);
  // Braces evaluate left to right, so the three fields take their input in a fixed order.
  for (uint32_t n = in.Below(20); n > 0; --n) d.customMedia.push_back({in.Below(120), in.Below(256), in.Text(300)});
  // Exact answers, stated counts and last errors.
  for (uint32_t n = in.Below(4); n > 0; --n) {
    // Codes may repeat between rounds; the later bytes then replace the earlier ones.
    DWORD code = Pick(in, kAnswers);
    d.exactAnswers[code] = in.Bytes(300);
  }
  for (uint32_t n = in.Below(3); n > 0; --n) {
    DWORD code = Pick(in, kAnswers);
    // The cast lets counts go negative: 0xffffffff becomes -1.
    d.answerCounts[code] = static_cast<LONG>(in.Dword());
  }
  if (in.Rarely(4)) d.exactValues[in.Rarely(2) ? kBidiValueDeviceInformation : kBidiValueEmulationVersion] = in.Bytes(64);
  for (const char* call : kCalls)
    if (in.Rarely(20)) d.errors[call] = in.Rarely(2) ? in.Error() : ERROR_SEM_IS_SET;
  // Keys carry the number in decimal, as in "Answer:11"; codes of 0 are left out.
  for (DWORD code : kAnswers)
    if (DWORD e = in.Error()) d.errors["Answer:" + std::to_string(code)] = e;
  for (DWORD item : {kBidiValueEmulationVersion, kBidiValueMemoryType, kBidiValueDeviceInformation})
    if (DWORD e = in.Error()) d.errors["Value:" + std::to_string(item)] = e;
  return d;
}

}  // namespace hlcs::standin::test
