// The records of the colour, output, finishing, layout, preset, driver-information, authentication, tray and
// chapter status items, as the caller lays them out; the host command reads them by field through the table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::exc::records {

// One colour setting with its text, line and image variants.
struct ObjectColorRecord {
  uint32_t version;
  uint32_t unused4;
  int16_t value;
  int16_t text;
  int16_t line;
  int16_t image;
  uint8_t unused16[16];
};
static_assert(sizeof(ObjectColorRecord) == 32 && offsetof(ObjectColorRecord, value) == 8 &&
              offsetof(ObjectColorRecord, image) == 14);

struct ColorBalanceRecord {
  uint32_t version;
  uint32_t unused4;
  int16_t rgb[3];
  int16_t text[3];
  int16_t line[3];
  int16_t image[3];
};
static_assert(sizeof(ColorBalanceRecord) == 32 && offsetof(ColorBalanceRecord, text) == 14 &&
              offsetof(ColorBalanceRecord, image) == 26);

// A 32-byte record of three values and a function switch at byte 28.
struct SwitchRecord {
  uint32_t version;
  uint32_t value;
  uint32_t second;
  uint32_t third;
  uint32_t unused16[3];
  uint32_t on;
};
static_assert(sizeof(SwitchRecord) == 32 && offsetof(SwitchRecord, third) == 12 && offsetof(SwitchRecord, on) == 28);

constexpr int kHeaderFooterFontBytes = 32;
constexpr int kHeaderFooterTextBytes = 36;
struct HeaderFooterRecord {
  uint32_t version;
  uint32_t parts;  // bit 0 date, bit 1 page number, bit 2 text
  char font[kHeaderFooterFontBytes];
  uint32_t point;
  uint32_t datePosition;
  uint32_t dateForm;
  uint32_t pagePosition;
  uint32_t pageForm;
  uint32_t textPosition;
  uint32_t textForm;
  char text[kHeaderFooterTextBytes];
  uint32_t order;  // version 2 only
};
static_assert(sizeof(HeaderFooterRecord) == 108 && offsetof(HeaderFooterRecord, point) == 40 &&
              offsetof(HeaderFooterRecord, textForm) == 64 && offsetof(HeaderFooterRecord, text) == 68 &&
              offsetof(HeaderFooterRecord, order) == 104);
constexpr int32_t kHeaderFooterSizeV1 = 104;

constexpr int kCopyGuardTextBytes = 65;
constexpr int kCopyGuardFontBytes = 35;
struct CopyGuardRecord {
  uint32_t version;
  uint32_t mode;  // 0 off, 1 copy guard, 2 pattern, 3 pattern with copy guard
  uint32_t color;
  uint32_t density;
  uint32_t tile;  // 0: no mask pattern
  uint32_t switching;
  char text[kCopyGuardTextBytes];
  char font[kCopyGuardFontBytes];
  uint32_t point;
  uint32_t style;
  uint32_t angle;
  uint32_t position;  // 64: repeated over the page
  uint32_t pitch;
  uint32_t reverse;
  uint32_t background;  // 0 plain, 3 outline, 255 white
  uint8_t unused152[20];
};
static_assert(sizeof(CopyGuardRecord) == 172 && offsetof(CopyGuardRecord, text) == 24 &&
              offsetof(CopyGuardRecord, font) == 89 && offsetof(CopyGuardRecord, point) == 124 &&
              offsetof(CopyGuardRecord, background) == 148);

constexpr int kPresetNameBytes = 37;
constexpr int kPresetCommentBytes = 513;
struct PresetRecord {
  uint32_t version;
  uint8_t unused4[260];
  char name[kPresetNameBytes];
  char comment[kPresetCommentBytes];
  uint8_t unused814[2];
  int32_t number;  // 1-based; 0 in a get: the current preset
  uint8_t unused820[4];
};
static_assert(sizeof(PresetRecord) == 824 && offsetof(PresetRecord, name) == 264 &&
              offsetof(PresetRecord, comment) == 301 && offsetof(PresetRecord, number) == 816);

constexpr int kDriverInfoTextBytes = 260;
struct DriverInfoRecord {
  uint32_t version;
  uint32_t subItem;
  union {
    char versionText[32];  // sub-item 0
    struct {
      uint8_t unused8[16];
      uint32_t value;
      uint32_t value2;
      uint8_t unused32[8];
    } v;
  };
  char text[kDriverInfoTextBytes];
};
static_assert(sizeof(DriverInfoRecord) == 300 && offsetof(DriverInfoRecord, v.value) == 24 &&
              offsetof(DriverInfoRecord, v.value2) == 28 && offsetof(DriverInfoRecord, text) == 40);

constexpr int kAuthNameBytes = 257;
constexpr int kAuthPasswordBytes = 259;
struct AuthenticationRecord {
  uint32_t version;
  uint32_t mode;
  char name[kAuthNameBytes];
  char password[kAuthPasswordBytes];
};
static_assert(sizeof(AuthenticationRecord) == 524 && offsetof(AuthenticationRecord, password) == 265);

constexpr int kNetworkKeyBytes = 33;
struct NetworkKeyRecord {
  uint32_t version;
  uint32_t mode;
  char key[kNetworkKeyBytes];
  uint8_t unused41[3];
};
static_assert(sizeof(NetworkKeyRecord) == 44 && offsetof(NetworkKeyRecord, key) == 8);

struct TrayInfoRecord {
  uint32_t version;
  uint32_t source;
  uint32_t paper;
  uint32_t orientation;
  uint32_t media;
  uint32_t lock;
  int32_t portrait[4];   // length max, length min, width max, width min
  int32_t landscape[4];
};
static_assert(sizeof(TrayInfoRecord) == 56 && offsetof(TrayInfoRecord, portrait) == 24 &&
              offsetof(TrayInfoRecord, landscape) == 40);

struct ChapterRecord {
  uint32_t version;
  uint32_t on;
  uint32_t operation;  // 0 switch, 1 add, 2 delete one, 3 delete all
  uint32_t count;
  uint32_t entry;  // 1-based
  uint32_t firstPage;
  uint32_t kind;
  uint32_t tray;
  uint32_t printMode;
  uint32_t lastPage;  // version 2 only
};
static_assert(sizeof(ChapterRecord) == 40 && offsetof(ChapterRecord, firstPage) == 20 &&
              offsetof(ChapterRecord, lastPage) == 36);
constexpr int32_t kChapterSizeV1 = 36;

}  // namespace hlcs::exc::records
