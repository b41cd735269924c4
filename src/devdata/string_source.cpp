// Loading string resources of the selected language and converting them with its ANSI code page.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hlcs/memory_error.h"
#include "lists.h"
#include "module_state.h"
#include "status_text.h"

namespace lumdat {

namespace {

// ConvertBounded - wide text into at most room - 1 bytes of the code page, cut at a whole
// character when it does not fit; ERROR_NOT_ENOUGH_MEMORY (the text empty) when memory failed the conversion.
DWORD ConvertBounded(UINT codePage, const WCHAR* text, int length, char* buf, size_t room) {
  buf[0] = '\0';
  if (length <= 0 || room < 2) return ERROR_SUCCESS;
  int fit = length;
  for (;;) {
    int n = WideCharToMultiByte(codePage, 0, text, fit, nullptr, 0, nullptr, nullptr);
    if (n > 0 && size_t(n) < room) {
      n = WideCharToMultiByte(codePage, 0, text, fit, buf, int(room - 1), nullptr, nullptr);
      buf[n > 0 ? n : 0] = '\0';
      return n <= 0 && HlcsIsMemoryError(GetLastError()) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
    }
    if (n <= 0 && HlcsIsMemoryError(GetLastError())) return ERROR_NOT_ENOUGH_MEMORY;
    if (n <= 0 || fit <= 1) return ERROR_SUCCESS;
    --fit;
  }
}

}  // namespace

DWORD LoadLocalizedString(uint32_t id, char* buf, size_t room) {
  if (!buf || room == 0) return ERROR_INVALID_PARAMETER;
  buf[0] = '\0';
  const LANGID lang = CurrentLanguage();
  WCHAR cpText[16] = {};
  if (GetLocaleInfoW(MAKELCID(lang, 0), LOCALE_IDEFAULTANSICODEPAGE, cpText, 16) <= 0) return kErrUnknownLocale;
  UINT codePage = 0;
  for (const WCHAR* p = cpText; *p >= u'0' && *p <= u'9'; ++p) codePage = codePage * 10 + UINT(*p - u'0');

  HMODULE module = ModuleHandle();
  HRSRC res = FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), lang);
  if (!res) return kErrNotFound;
  HGLOBAL loaded = LoadResource(module, res);
  const WORD* block = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
  DWORD bytes = SizeofResource(module, res);
  if (!block) return kErrNotFound;
  const size_t words = bytes / 2;
  size_t at = 0;
  for (uint32_t skip = id % 16; skip > 0; --skip) {
    if (at >= words) return kErrNotFound;
    at += 1 + block[at];
  }
  if (at >= words) return kErrNotFound;
  size_t length = block[at];
  if (at + 1 + length > words) return kErrNotFound;
  if (length == 0) return ERROR_SUCCESS;
  std::vector<WCHAR> text;
  try {
    text.assign(reinterpret_cast<const WCHAR*>(block + at + 1), reinterpret_cast<const WCHAR*>(block + at + 1) + length);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ConvertBounded(codePage, text.data(), int(length), buf, room);
}

}  // namespace lumdat
