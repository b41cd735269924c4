// Tables of the status texts: status codes to string ids, name insertions, and device name rows.
#include "status_text.h"

namespace lumdat {
namespace {

// Main table: code -> text number n (short text 1000 + n, guidance message 2000 + n).
const StringIdRow kMainRows[] = {
    {10001, 0},   {-254, 1},    {10002, 2},   {10034, 3},   {10033, 4},   {10003, 5},   {10023, 6},
    {10035, 7},   {50101, 8},   {50102, 9},   {50103, 10},  {50104, 11},  {50108, 12},  {50110, 13},
    {50111, 14},  {50112, 15},  {50113, 16},  {50109, 17},  {50105, 18},  {50114, 19},  {30330, 20},
    {13000, 21},  {12001, 22},  {12901, 23},  {30540, 24},  {30301, 25},  {30303, 26},
    {30401, 27},  {10006, 28},  {30990, 29},  {40440, 30},  {40441, 31},  {40342, 32},  {10032, 33},
    {30743, 34},  {30740, 35},  {30763, 36},  {30720, 37},  {40910, 38},  {40911, 39},  {40912, 40},
    {40913, 41},  {40914, 42},  {40915, 43},  {40916, 44},  {40540, 45},  {46000, 46},  {47000, 47},
    {48000, 48},  {45000, 49},  {41000, 50},  {141000, 51}, {40300, 52},  {40010, 53},  {40011, 54},
    {40200, 55},  {40241, 55},  {40251, 55},  {40270, 55},  {240101, 55}, {42000, 56},  {42001, 56},
    {42005, 56},  {42007, 56},  {42010, 56},  {40800, 57},  {40801, 58},  {50199, 59},  {40763, 60},
    {510023, 61}, {550001, 62}, {30510, 63},  {540101, 64}, {140440, 65}, {140441, 66}, {340201, 67},
    {242001, 68}, {410023, 69}, {410028, 70}, {230001, 71}, {230002, 72}, {340101, 73}, {440101, 74},
    {47900, 75},  {141900, 76}, {41900, 77},  {30371, 78},  {40392, 79},  {40490, 80},  {40491, 81},
    {40902, 82},  {40371, 83},  {40137, 84},  {140342, 85}, {40380, 86},  {40381, 87},  {40382, 88},
    {40383, 89},  {30402, 90},  {30382, 91},  {30729, 92},  {140000, 93}, {12000, 94},
};
// Sizes both derived arrays, so a row added to the main table reaches the short and the guidance
// texts together.
constexpr size_t kMainCount = sizeof(kMainRows) / sizeof(kMainRows[0]);

// Both arrays hold zeros until g_buildMain's constructor runs at startup, so lookups from another
// file's static initializers may come too early.
StringIdRow g_shortRows[kMainCount];
StringIdRow g_guidanceRows[kMainCount];

// Expands each text number into two string ids: code 10034 with number 3 gets 1003 and 2003. Codes
// may share a number, as 40200 and 40241 share 55. Numbers must stay below 500, or the guidance
// ids would run into the alert ids starting at 2500.
struct BuildMain {
  BuildMain() {
    for (size_t i = 0; i < kMainCount; ++i) {
      g_shortRows[i] = {kMainRows[i].code, 1000 + kMainRows[i].id};
      g_guidanceRows[i] = {kMainRows[i].code, 2000 + kMainRows[i].id};
    }
  }
} g_buildMain;

// Position determines the string id: -254 gets 2500, 50101 gets 2501 and the last code, 30729,
// gets 2528. Inserting or moving a code shifts the message of those after it, so new codes belong
// at the end, with matching strings.
const int32_t kAlertCodes[] = {-254,  50101, 50102, 50103, 50104, 50108, 50112, 50113, 50109, 50105,
                               50114, 30401, 10032, 30743, 30740, 30763, 30720, 40011, 40800, 40801,
                               50199, 40763, 550001, 10006, 40010, 140440, 140441, 30402, 30729};
constexpr size_t kAlertCount = sizeof(kAlertCodes) / sizeof(kAlertCodes[0]);
// Catches a changed number of codes, but not a changed order.
static_assert(kAlertCount == 29, "alert messages 2500-2528");
StringIdRow g_alertRows[kAlertCount];
struct BuildAlert {
  BuildAlert() {
    for (size_t i = 0; i < kAlertCount; ++i) g_alertRows[i] = {kAlertCodes[i], uint32_t(2500 + i)};
  }
} g_buildAlert;

// Keys are the values MapStatusCodes derives from the x digit, with 10 for zero. Raw code 13200
// gives value 2 and so string 4002, the same string kTrayNameRows uses for "Tray 1". A value
// without a row, such as 6, makes BuildStatusString return an error.
const StringIdRow kPaperSourceRows[] = {{1, 4001}, {2, 4002}, {3, 4003}, {4, 4004}, {5, 4005}, {10, 4000}};
// Key 1 comes from raw codes 30330 and 40300, keys from 10 and from 30 from the 3034x and 4034x
// codes, and keys from 21 from 3035x and 4035x. Raw 30341 becomes 11 and string 4022, or 31 and
// string 4023 when item 38 is present.
const StringIdRow kOutputTrayRows[] = {{1, 4010},  {10, 4021}, {30, 4021}, {11, 4022}, {31, 4023}, {13, 4024},
                                       {33, 4024}, {21, 4012}, {22, 4013}, {23, 4014}, {24, 4015}, {25, 4016},
                                       {26, 4017}, {27, 4018}, {28, 4019}, {29, 4020}};
// Keys are the values set in the cover branch of MapStatusCodes; raw 40241 gives 3 and so string
// 4033. A new value there needs a row here.
const StringIdRow kCoverRows[] = {{1, 4031}, {2, 4032}, {3, 4033}, {4, 4034}, {5, 4035}, {6, 4036}, {7, 4037}};

// Holds the address of an array filled later, so the table sees the rows once the constructors
// have run.
const StringIdTable kShortTable = {g_shortRows, kMainCount};
const StringIdTable kGuidanceTable = {g_guidanceRows, kMainCount};
const StringIdTable kAlertTable = {g_alertRows, kAlertCount};
const StringIdTable kPaperSourceTable = {kPaperSourceRows, sizeof(kPaperSourceRows) / sizeof(kPaperSourceRows[0])};
const StringIdTable kOutputTrayTable = {kOutputTrayRows, sizeof(kOutputTrayRows) / sizeof(kOutputTrayRows[0])};
const StringIdTable kCoverTable = {kCoverRows, sizeof(kCoverRows) / sizeof(kCoverRows[0])};

}  // namespace

const StringIdTable* FindStringIdTable(TextTableKey key, uint32_t textKind) {
  if (key == kTableMain) return textKind == 1 ? &kShortTable : textKind == 2 ? &kGuidanceTable : nullptr;
  // Names and alerts exist only for guidance messages, text kind 2; the main table also serves
  // kind 1.
  if (textKind != 2) return nullptr;
  switch (key) {
    case kTableAlert: return &kAlertTable;
    case kTablePaperSources: return &kPaperSourceTable;
    case kTableOutputTrays: return &kOutputTrayTable;
    case kTableCovers: return &kCoverTable;
    default: return nullptr;
  }
}

// LookupDeviceName compares names exactly, including case and spaces, so the spelling here must
// match the keys callers pass.
const NameRow kTrayNameRows[] = {
    {"Tray 1", 4002, 3}, {"Tray 2", 4003, 4},      {"Tray 3", 4004, 5},           {"Tray 4", 4005, 6},
    {"LCT", 4000, 11},   {"Bypass Tray", 4001, 1}, {"Interposer Tray", 4006, 101},
};
// Counted here because the header declares the array without a size, so other files can't work it
// out with sizeof.
const size_t kTrayNameCount = sizeof(kTrayNameRows) / sizeof(kTrayNameRows[0]);

// Codes are not unique: "Finisher Shift Tray" and "Finisher Shift Tray 1" both have 4, so a search
// by code alone can't tell them apart.
const NameRow kBinNameRows[] = {
    {"Copy Tray", 4010, 3},           {"Finisher Shift Tray", 4022, 4}, {"Finisher Shift Tray 1", 4023, 4},
    {"Finisher Shift Tray 2", 4024, 27}, {"Finisher Upper Tray", 4021, 5}, {"Mailbox Tray 1", 4012, 7},
    {"Mailbox Tray 2", 4013, 8},      {"Mailbox Tray 3", 4014, 9},      {"Mailbox Tray 4", 4015, 10},
    {"Mailbox Tray 5", 4016, 11},     {"Mailbox Tray 6", 4017, 12},     {"Mailbox Tray 7", 4018, 13},
    {"Mailbox Tray 8", 4019, 14},     {"Mailbox Tray 9", 4020, 15},
};
const size_t kBinNameCount = sizeof(kBinNameRows) / sizeof(kBinNameRows[0]);

// A row with id 0 keeps the option listed but nameless, and LookupDeviceName rejects it. The
// device column can be 0 even when a name exists, as for option 309, so the two must be tested
// separately.
const DeviceOptionRow kDeviceOptionRows[] = {
    {291, 4, 3000},   {292, 104, 3001}, {293, 0, 0},      {294, 16, 3002},  {295, 41, 3003},  {296, 1, 3004},
    {297, 6, 3005},   {298, 31, 3006},  {299, 38, 3007},  {300, 39, 3008},  {301, 21, 3009},  {302, 8, 3010},
    {303, 0, 0},      {304, 0, 0},      {305, 139, 3011}, {306, 132, 3012}, {307, 133, 3013}, {308, 134, 3014},
    {309, 0, 3015},   {310, 3, 3016},   {311, 0, 0},      {312, 0, 3017},   {313, 0, 3018},   {314, 0, 3019},
    {315, 0, 3020},   {316, 12, 3021},  {317, 0, 3022},   {447, 137, 3023}, {448, 138, 3024}, {449, 142, 3025},
};
const size_t kDeviceOptionCount = sizeof(kDeviceOptionRows) / sizeof(kDeviceOptionRows[0]);

}  // namespace lumdat
