// Test interface of the job-code stand-in: writes its library-wide script.
#include "standin_test/jobcode.h"

#include "jobcode/jobcode_script.h"
#include "standin_common.h"
#include "standin_test/call_log.h"

namespace hlcs::standin::test {

// Turns a job-code script into sectioned key text and writes it as one file for the whole library,
// so a new script replaces the previous one entirely. Clearing deletes that same file. The
// assertion ties the folder name the call-log functions take to the one these paths are built
// from.
static_assert(std::u16string_view(kJobCodeLibrary) == jobcode::kLibrary, "one folder name");

bool ScriptJobCode(const JobCodeScript& script) {
  using namespace jobcode;
  KeyFileWriter w;
  w.Section(kLibrarySection).Number(kRefuseLoadKey, script.refuseLoad).Number(kAttribute9Key, script.attribute9);
  // An absent list writes no key at all, which keeps it distinct from a list that is present but
  // empty.
  if (script.versions) w.Numbers(kVersionsKey, std::vector<uint32_t>(script.versions->begin(), script.versions->end()));
  w.Section(kErrorsSection);
  for (const auto& [operation, code] : script.errors) w.Number(operation, code);
  for (const auto& [item, answer] : script.items) {
    w.Section(kItemSectionPrefix + std::to_string(item)).Number(kFlagsKey, answer.flags).Bytes(kBytesKey, answer.bytes);
    if (answer.needed) w.Number(kNeededKey, *answer.needed);
  }
  for (const auto& [type, answer] : script.transforms) {
    w.Section(kTransformSectionPrefix + std::to_string(type)).Bytes(kBytesKey, answer.bytes);
    if (answer.needed) w.Number(kNeededKey, *answer.needed);
  }
  return WriteWholeFile(LibraryScriptPath(kLibrary), w.Text());
}

bool ClearJobCodeScript() { return RemoveFile(LibraryScriptPath(jobcode::kLibrary)); }

std::u16string JobCodeStorePath(std::u16string_view printer) { return jobcode::StorePath(printer); }

std::vector<BYTE> Utf16Bytes(std::u16string_view text, bool withZero) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    // Low byte first, whatever the host's byte order: "A" becomes 41 00, followed by 00 00 when
    // the zero is wanted.
    out.push_back(static_cast<BYTE>(c & 0xff));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (withZero) out.insert(out.end(), 2, 0);
  return out;
}

}  // namespace hlcs::standin::test
