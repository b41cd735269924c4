// The host command's error texts: the table of error texts, the cause of a failed call into the driver, quoted
// names and the one-line reports.
#include "host_error.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gr64/driver_errors.h"
#include "hlcs/host.h"
#include "hlcs/spooler_test.h"
#include "host_root.h"
#include "host_text.h"
#include "record/symbols.h"
#include "win/windows.h"

namespace hlcs::tool {
namespace {

// Turns error codes into one-line texts and finds the cause behind a failed driver call. Two
// tables are filled from the same .def file: ErrorText reads the general one, while
// DriverCall::Cause tries the driver's first and falls back to ErrorText. Cause gives a damaged
// store file precedence over everything else, then a library load that failed since the DriverCall
// was made, and only then explains the call's own code.
struct ErrorRow {
  DWORD code;
  const char* text;
};
constexpr ErrorRow kErrorTexts[] = {
#define HLCS_ERROR_TEXT(code, text) {code, text},
#define HLCS_DRIVER_ERROR_TEXT(code, text)
#include "host_errors.def"
#undef HLCS_DRIVER_ERROR_TEXT
#undef HLCS_ERROR_TEXT
};
constexpr ErrorRow kDriverErrorTexts[] = {
#define HLCS_ERROR_TEXT(code, text)
#define HLCS_DRIVER_ERROR_TEXT(code, text) {code, text},
#include "host_errors.def"
#undef HLCS_DRIVER_ERROR_TEXT
#undef HLCS_ERROR_TEXT
};

// The errors of a library that does not load: a call that fails with one of them (or with none) failed at the
// library its last failed load names.
constexpr DWORD kLoaderErrors[] = {ERROR_SUCCESS, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_DLL_INIT_FAILED,
                                   ERROR_BAD_EXE_FORMAT, ERROR_RESOURCE_DATA_NOT_FOUND};
constexpr size_t kQuotedChars = 60;
constexpr size_t kLoadNameChars = 520;

const char* Find(const ErrorRow* rows, size_t count, DWORD code) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].code == code) return rows[i].text;
  return nullptr;
}

// WithRoot - the text with "{root}" replaced by the system root.
std::string WithRoot(std::string text) {
  const std::string mark = "{root}";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), HlcsGetSysRoot());
  return text;
}

// DriverErrorText - the text of an error the driver sets of its own; empty for any other code.
std::string DriverErrorText(DWORD code) {
  // The masked bits tell the kind of error, and the remaining ones carry the key of the model
  // item.
  if ((code & gr::kDriverErrorKindMask) == gr::kErrorNoModelItem) {
    const core::KeyName* key = core::FindKeyEntryByKey(static_cast<uint16_t>(code & ~gr::kDriverErrorKindMask));
    // A key without an entry or a symbol is shown by number: low bits 0x0102 give "key 258".
    const std::string name = key && key->symbol ? key->symbol : "key " + std::to_string(code & 0xFFFF);
    return "the printer's model has no item " + name +
           ", which its job commands write (hlcs model check names the statements it did not accept)";
  }
  return {};
}

bool IsLoaderError(DWORD code) {
  for (DWORD e : kLoaderErrors)
    if (e == code) return true;
  return false;
}

}  // namespace

std::string ErrorText(DWORD code) {
  // The driver's own codes come first, since their text is built from the key inside the code and
  // not looked up in a table.
  if (std::string own = DriverErrorText(code); !own.empty()) return own;
  if (const char* text = Find(kErrorTexts, std::size(kErrorTexts), code)) return WithRoot(text);
  return "error " + std::to_string(code);
}

std::string DamagedStoreText(std::string_view printer) {
  std::u16string name;
  // An empty name or one that is not UTF-8 gives "", the same answer as for a printer without
  // damage.
  if (printer.empty() || !Wide(printer, &name)) return {};
  HANDLE h = nullptr;
  DWORD rc = OpenPrinterW(name.data(), &h, nullptr) ? ERROR_SUCCESS : GetLastError();
  char path[4096] = {};
  std::string server, queue(printer);
  // A connection's name is split for the store lookup: \\srv\lp gives server srv and queue lp. Any
  // other name is a queue without a server.
  if (queue.size() > 2 && queue[0] == '\\' && queue[1] == '\\') {
    const size_t slash = queue.find('\\', 2);
    server = queue.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    queue = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
  }
  std::vector<uint64_t> info;
  DWORD needed = 0;
  if (rc == ERROR_SUCCESS) {
    // A printer that opens may still have a store that does not read, so its information is asked
    // for too; an empty answer means failure, and the last error tells which.
    info = PrinterInfo(h, 2);
    if (info.empty()) rc = GetLastError();
  }
  if (rc == ERROR_FILE_CORRUPT) {
    if (h) ClosePrinter(h);
    HlcsGetPrinterStoreFile(server.empty() ? nullptr : server.c_str(), queue.c_str(), path, sizeof path);
    return std::string("the store file ") + path + " of printer " + Quoted(printer) + " is damaged (left as it is)";
  }
  std::string text;
  if (rc == ERROR_SUCCESS) {
    // The driver name is a pointer into info's own buffer, so it is copied out while info is
    // alive.
    const std::string driver = Narrow(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDriverName);
    // Called without a buffer because only its error matters: ERROR_FILE_CORRUPT points to the
    // driver's store, and any other error leaves the text empty.
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    if (GetLastError() == ERROR_FILE_CORRUPT && HlcsGetDriverStoreFile(driver.c_str(), path, sizeof path) > 0)
      text = std::string("the store file ") + path + " of its driver " + Quoted(driver) + " is damaged (left as it is)";
  }
  if (h) ClosePrinter(h);
  return text;
}

std::string SettingsOpenText(std::string_view printer, unsigned long long memoryFailures) {
  std::string cause = DamagedStoreText(printer);
  if (cause.empty() && HlcsGetMemoryFailures() != memoryFailures) cause = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
  return "cannot open the settings of printer '" + std::string(printer) + "'" + (cause.empty() ? "" : ": " + cause);
}

// The printer name is copied, but call is kept as a pointer, so its text must outlive the object;
// a string literal does.
DriverCall::DriverCall(const char* call, std::string_view printer) : call_(call), printer_(printer) {
  HlcsClearLastLoadFailure();
}

std::string DriverCall::Cause(DWORD code) const {
  std::string cause = std::string(call_) + ": ";
  if (std::string damaged = DamagedStoreText(printer_); !damaged.empty()) return cause + damaged;
  WCHAR library[kLoadNameChars] = {};
  const DWORD loadError = HlcsGetLastLoadFailure(library, kLoadNameChars);
  // A call that failed as its last failed load did (memory included) failed at that library.
  if (loadError != ERROR_SUCCESS && (IsLoaderError(code) || code == loadError)) {
    cause += library[0] ? "cannot load " + Narrow(library) + ": " : "cannot load a library: ";
    // From here on the load's error is explained in place of the call's, so a call that left no
    // error still gets a cause.
    code = loadError;
  }
  if (code == ERROR_SUCCESS) return cause + "failed without an error";
  const char* driverText = Find(kDriverErrorTexts, std::size(kDriverErrorTexts), code);
  cause += driverText ? driverText : ErrorText(code);
  // A driver error already names its item in words, so only other codes get their number added.
  if (DriverErrorText(code).empty()) cause += " (error " + std::to_string(code) + ")";
  return cause;
}

std::string Quoted(std::string_view name) {
  std::string out = "'";
  size_t chars = 0;
  for (size_t i = 0; i < name.size(); ++chars) {
    // chars counts characters while i counts bytes. The limit is tested only while text is left,
    // so a name of exactly 60 characters is shown whole and one of 61 ends in "...".
    if (chars == kQuotedChars) {
      out += "...";
      break;
    }
    size_t length = 1;
    const char32_t c = DecodeUtf8(name.substr(i), &length);
    // A character that would end or turn the line is shown by its code.
    char escaped[16] = {};
    if (c == kNotUtf8 || BreaksNameLine(c)) {
      // ASCII characters and bytes that are not UTF-8 take two hex digits, others at least four: a
      // newline becomes \x0A. The cast to unsigned char keeps a byte such as 0xE9 from being
      // widened as a negative number.
      snprintf(escaped, sizeof escaped, c < 0x80 || c == kNotUtf8 ? "\\x%02X" : "\\u%04X",
               c == kNotUtf8 ? static_cast<unsigned char>(name[i]) : static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += name.substr(i, length);
    }
    i += length;
  }
  return out + "'";
}

std::string PrinterOpenText(std::string_view name, DWORD code) {
  if (code == ERROR_INVALID_PRINTER_NAME) return "no printer named " + Quoted(name);
  return "cannot open printer " + Quoted(name) + ": " + ErrorText(code);
}

// Returns the exit code, so a command can report and leave in one return statement.
int Failed(const char* command, const std::string& message) {
  fprintf(stderr, "hlcs %s: %s\n", command, message.c_str());
  return kExitFailed;
}

int UsageFailed(const char* command, const std::string& message) {
  fprintf(stderr, "hlcs %s: %s (see hlcs %s --help)\n", command, message.c_str(), command);
  return kExitUsage;
}

}  // namespace hlcs::tool
