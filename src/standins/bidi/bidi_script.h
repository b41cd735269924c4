// The script of the bidirectional stand-in: one device description per printer in the system root.
//
//   C:\ProgramData\TALVO\Bidi\Printers\<printer>.ini
//     [Device]
//       Ready=<0|1>                  the ready flag BidiOpen gives (missing: 1)
//       Model=<text>                 the model name BidiGetModelName gives
//       Trays=<numbers>              answer 1: device tray numbers
//       TrayPapers=<numbers>         answer 20: device paper code per tray
//       TrayMedia=<numbers>          answer 21: device media code per tray
//       TrayFlags=<numbers>          answer 23: flag word per tray (kBidiTray... bits)
//       Options=<numbers>            answer 2: device option codes
//       Memory=<bytes>               answer 11: installed memory
//       SystemVersion=<text>         answer 8
//       EmulationVersion=<text>      value 2
//       DeviceInformation=<text>     value 259
//       MemoryType=<number>          value 258
//     [CustomMedia]                  answers 80 to 83, one line per medium in file order:
//       <n>=<media code>,<character set>,<name>
//     [Answers]
//       <code>=<hex>                 answer code's bytes exactly (in place of the keys above)
//       Count:<code>=<number>        the count BidiGetAnswer returns for it, true or not
//     [Values]
//       <item>=<hex>                 value item's bytes exactly
//     [Errors]                       the call fails with that last error; BidiGetAnswer and
//       Open, Close, Request,        BidiGetValue still report the needed size; a failed
//       RequestValues, ModelName,    request still gives its result handle (as with
//       Answer:<code>, Value:<item>  ERROR_SEM_IS_SET)
//
// Texts are UTF-8 in the file; the library gives the model name in UTF-16 and the other texts in
// the system ANSI code page, each with its zero. A printer without a file has no device: BidiOpen
// fails with ERROR_FILE_NOT_FOUND.
#pragma once

namespace hlcs::standin::bidi {

inline constexpr char16_t kLibrary[] = u"Bidi";
inline constexpr char16_t kPrinters[] = u"Printers";

inline constexpr char kDeviceSection[] = "Device";
inline constexpr char kReadyKey[] = "Ready";
inline constexpr char kModelKey[] = "Model";
inline constexpr char kTraysKey[] = "Trays";
inline constexpr char kTrayPapersKey[] = "TrayPapers";
inline constexpr char kTrayMediaKey[] = "TrayMedia";
inline constexpr char kTrayFlagsKey[] = "TrayFlags";
inline constexpr char kOptionsKey[] = "Options";
inline constexpr char kMemoryKey[] = "Memory";
inline constexpr char kSystemVersionKey[] = "SystemVersion";
inline constexpr char kEmulationVersionKey[] = "EmulationVersion";
inline constexpr char kDeviceInformationKey[] = "DeviceInformation";
inline constexpr char kMemoryTypeKey[] = "MemoryType";
inline constexpr char kCustomMediaSection[] = "CustomMedia";
inline constexpr char kAnswersSection[] = "Answers";
inline constexpr char kCountPrefix[] = "Count:";
inline constexpr char kValuesSection[] = "Values";
inline constexpr char kErrorsSection[] = "Errors";
inline constexpr char kOpenError[] = "Open";
inline constexpr char kCloseError[] = "Close";
inline constexpr char kRequestError[] = "Request";
inline constexpr char kRequestValuesError[] = "RequestValues";
inline constexpr char kModelNameError[] = "ModelName";
inline constexpr char kAnswerErrorPrefix[] = "Answer:";
inline constexpr char kValueErrorPrefix[] = "Value:";

}  // namespace hlcs::standin::bidi
