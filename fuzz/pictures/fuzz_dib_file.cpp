// Fuzz target: arbitrary bytes as a DIB file picture, loaded and, when it loads, drawn into a memory DC.
#include <stdint.h>

#include "fuzz_root.h"
#include "pictures/pictures.h"
#include "win/windows.h"

namespace {

constexpr char16_t kPath[] = u"C:\\picture.bmp";

void WriteWindowsFile(const uint8_t* data, size_t size) {
  // CREATE_ALWAYS empties the file first, so a short input keeps no tail of a longer one before
  // it.
  HANDLE h = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) abort();
  DWORD written = 0;
  WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hlcs::fuzz::MakeRoot("dib");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteWindowsFile(data, size);
  int width = 0, height = 0;
  HBITMAP bitmap = hlcs::ui::LoadDibFile(kPath, &width, &height);
  if (!bitmap) return 0;
  // A picture that loads must report a positive size, since both numbers become the source extent
  // of the stretch below.
  if (width <= 0 || height <= 0) abort();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, target);
  HDC source = CreateCompatibleDC(screen);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  // The whole picture is scaled into 8 by 8 pixels, so the target stays small whatever size the
  // input declares.
  StretchBlt(dc, 0, 0, 8, 8, source, 0, 0, width, height, SRCCOPY);
  // The old bitmaps go back first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  SelectObject(source, oldSource);
  SelectObject(dc, old);
  DeleteDC(source);
  DeleteDC(dc);
  DeleteObject(target);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return 0;
}
