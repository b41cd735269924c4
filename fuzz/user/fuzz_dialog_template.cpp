// Fuzz target: the dialog-template reader on arbitrary bytes, and dialog creation from what it accepts.
#include <cstring>
#include <vector>

#include "user/dialog_template.h"
#include "win/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hlcs::user::DialogTemplate t;
  if (!hlcs::user::ParseDialogTemplate(data, size, t)) return 0;
  // The reader stopped inside the bytes, so the unbounded Win32 entry point reads no further.
  std::vector<uint32_t> aligned(size / 4 + 1, 0);
  std::memcpy(aligned.data(), data, size);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), nullptr, nullptr, 0);
  if (dlg) DestroyWindow(dlg);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  return 0;
}
