// The codes of an application's request block and the setting values they stand for.
#pragma once

#include <cstdint>

namespace hlcs::ui {

enum class RequestChoice { Sort, Staple, Tray, Resolution, PrintArea, Scale, Paper };
struct AppCode {
  RequestChoice choice;
  uint32_t code;
  int32_t value;
};
inline constexpr AppCode kAppCodes[] = {
#define APP_CODE(choice, code, value) {RequestChoice::choice, code, value},
#include "tables/application_codes.def"
#undef APP_CODE
};

}  // namespace hlcs::ui
