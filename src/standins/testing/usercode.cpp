// Test interface of the user-code provider stand-in: writes its script and its registration.
#include "standin_test/usercode.h"

#include "standin_common.h"
#include "usercode/usercode_script.h"
#include "usercode_abi.h"
#include "win/windows.h"

namespace hlcs::standin::test {

// Writes the provider's answer, code and open error into one key file for the library, while two
// further functions add and delete its registration in HKLM. Script and registration are
// independent, so a provider can be scripted without being registered, or the reverse.
bool ScriptUserCodeProvider(const UserCodeProviderScript& script) {
  using namespace usercode;
  KeyFileWriter w;
  w.Section(kProviderSection).Number(kAnswerKey, script.answer).Set(kCodeKey, script.code);
  w.Section(kErrorsSection).Number(kTUCOpenUCDataExport, script.openError);
  return WriteWholeFile(LibraryScriptPath(kLibrary), w.Text());
}

bool RegisterUserCodeProvider(std::optional<std::u16string> path, DWORD type) {
  std::u16string value = path ? *path : std::u16string(u"C:\\Windows\\System32\\") + kUserCodeProviderFile;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kUserCodeProviderKey), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The type changes only the label: the data is always the UTF-16 path with its zero, its size in
  // bytes.
  const LSTATUS rc = RegSetValueExW(key, reinterpret_cast<LPCWSTR>(kUserCodeProviderValue), 0, type,
                                    reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool UnregisterUserCodeProvider() {
  // Removes the key with its values; a key that is already gone counts as success below.
  const LSTATUS rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kUserCodeProviderKey));
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace hlcs::standin::test
