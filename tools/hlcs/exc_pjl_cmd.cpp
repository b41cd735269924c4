// hlcs exc pjl - hlcsexc's constraint interface as an application uses it: a command base set from a file, single
// updates with their change lists, value lists, printer options and values, and the watermark lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "exc_library.h"
#include "host_root.h"
#include "record/exc_tables.h"
#include "win/windows.h"

using hlcs::tool::Quoted;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

// Drives the constraint library of one printer from command-line arguments. RunExcPjlCommand
// checks and collects every argument first, then loads the library, binds its exports into one
// table of function pointers and opens a session. Run then plays the base, the updates and the
// queries against that session, in that order whatever their order on the command line. Text
// answers all come back through Fetch, and most of them are printed by PrintLines or PrintList.
// The session handle is the state the steps share, so a change list is asked for straight after
// the base or update it belongs to.
struct PjlApi {
  void*(WINAPI* GetExclusive)(const char*);
  void(WINAPI* FreeExclusive)(void*);
  int32_t(WINAPI* SetCommandBase)(void*, const char*, int32_t*);
  int32_t(WINAPI* GetCommandBase)(void*, int32_t, char*, int32_t*);
  int32_t(WINAPI* UpdateCommand)(void*, const char*, int32_t*);
  int32_t(WINAPI* GetCommandChange)(void*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetCommandValue)(void*, const char*, int32_t, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterOption)(void*, const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterValue)(void*, const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetWaterMarkList)(void*, int32_t, int32_t, char*, int32_t*);
};

// One question of the command line. Queries run in the order given; name is the command, option or
// printer value asked about, or for Watermarks the word text or image.
struct Query {
  enum Kind { Values, Options, Value, Watermarks } kind;
  std::string name;
  // Set by a --check that follows --values, and read only for Values queries; it reaches
  // GetCommandValue as 0 or 1.
  bool check = false;
};

constexpr char kCommand[] = "exc";
// The constraint interface's answer for a base that does not set every command a base must set.
constexpr int32_t kExcIncomplete = -2;
// A command base file is read whole, whatever its size, as standard input is.
constexpr size_t kAnyBaseSize = std::numeric_limits<size_t>::max();

int UsageError(const std::string& message) { return hlcs::tool::UsageFailed(kCommand, "pjl: " + message); }
int Failed(const std::string& message) { return hlcs::tool::Failed(kCommand, "pjl: " + message); }

// SetNames - the names the PJL SET lines of a text set, in order.
std::vector<std::string> SetNames(const std::string& text) {
  std::vector<std::string> names;
  // at is the start of the next line. A last line without a newline ends at text.size(), and at =
  // end + 1 then ends the loop.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, 4, "@PJL") != 0) continue;
    p = line.find_first_not_of(" \t", p + 4);
    if (p == std::string::npos || line.compare(p, 3, "SET") != 0) continue;
    p = line.find_first_not_of(" \t", p + 3);
    if (p == std::string::npos) continue;
    // The name ends at a blank, an equals sign or a CR, so "@PJL SET COPIES=2" and "@PJL SET
    // COPIES = 2" both give COPIES.
    const size_t stop = line.find_first_of(" \t=\r", p);
    names.push_back(line.substr(p, stop == std::string::npos ? std::string::npos : stop - p));
  }
  return names;
}

// IncompleteBaseText - which of the commands every base must set the base does not set.
std::string IncompleteBaseText(const std::string& base) {
  using namespace hlcs::core;
  const std::vector<std::string> set = SetNames(base);
  std::string missing, required;
  const ExcOptionRow* rows = GetExcOptionTable();
  // For each required command the option rows are searched for its setting id, and the first row
  // that also has a command text gives the name. The break keeps a second row of the same setting
  // from listing the name twice. A required command without such a row appears in neither list.
  for (int i = 0; i < GetExcRequiredCommandCount(); ++i) {
    for (int r = 0; r < GetExcOptionCount(); ++r) {
      if (rows[r].settingId != static_cast<uint64_t>(GetExcRequiredCommands()[i]) || !rows[r].command) continue;
      const std::string name = rows[r].command;
      required += (required.empty() ? "" : ", ") + name;
      if (std::find(set.begin(), set.end(), name) == set.end()) missing += (missing.empty() ? "" : ", ") + name;
      break;
    }
  }
  // Every listed name is set, yet the interface called the base incomplete, so the text blames a
  // value instead of a missing command.
  if (missing.empty())
    return "the base was refused as incomplete: a value of the commands every base sets (" + required +
           ") was not taken";
  return "the base is incomplete: it does not set " + missing + " (every base sets " + required + ")";
}

// WithCrLf - every line end made CR LF, and a last line without one ended: PJL lines end in CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is added only where none stands before the newline, so CR LF text is not doubled:
    // "a\nb" becomes "a\r\nb\r\n" once the last line is ended below.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  // Empty text stays empty instead of turning into one blank line.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

// Fetch - a text answer by the buffer protocol: the size first, then the bytes; empty for none.
template <typename F>
std::string Fetch(F call, int32_t* rc) {
  // call takes the room, the buffer and the place for the size needed. With room 0 and no buffer
  // it only asks for the size. When that call fails or reports nothing to fetch, *rc keeps its
  // result, so the caller can tell an error (negative) from an empty answer.
  int32_t needed = 0;
  *rc = call(0, nullptr, &needed);
  if (*rc < 0 || needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  *rc = call(needed, out.data(), &needed);
  // The second call must return exactly 0, or its bytes are dropped. The string keeps its full
  // fetched size, inner zero bytes included, because PrintList and the watermark loop find the
  // ends of entries by them.
  return *rc == 0 ? out : std::string();
}

// PrintLines - a command text line by line (CR dropped), ending at its zero byte.
void PrintLines(const char* title, const std::string& text) {
  printf("%s:\n", title);
  for (char c : text) {
    if (c == 0) break;
    if (c != '\r') putchar(c);
  }
}

// PrintList - zero-terminated texts, one a line.
void PrintList(const char* title, const std::string& list) {
  printf("%s:\n", title);
  // An empty entry ends the list: "A\0B\0\0" prints A and B, then stops at the zero byte where a
  // third entry would start.
  for (size_t i = 0; i < list.size() && list[i];) {
    const size_t end = list.find('\0', i);
    printf("  %s\n", list.substr(i, end - i).c_str());
    i = end + 1;
  }
}

// UnknownName - why the interface answers nothing for the query's name, "" when its vocabulary has the name for that
// question: a command with values, a printer option or a printer value.
std::string UnknownName(const Query& q) {
  using namespace hlcs::core;
  // The kind of question picks the use bit the row must carry, so a name the table has only for
  // another use is refused like an unknown one. Watermarks has no branch of its own here; the
  // caller asks only for the other three kinds.
  const uint64_t use = q.kind == Query::Values ? kExcUseCommand : q.kind == Query::Options ? kExcUsePrinterOptions
                                                                                           : kExcUsePrinterValue;
  const ExcOptionRow* row = FindExcOptionRow(q.name.c_str());
  if (row && (row->useMask & use)) return {};
  const char* what = q.kind == Query::Values    ? "--values: no command of the interface is named "
                     : q.kind == Query::Options ? "--options: no printer option of the interface is named "
                                                : "--value: no printer value of the interface is named ";
  return what + Quoted(q.name);
}

// F is deduced from the PjlApi member being filled, so the cast takes whatever signature is
// declared there. The compiler cannot compare it with the export, so a change to a member's type
// must match the library.
template <typename F>
bool Bind(HMODULE module, F& f, const char* name) {
  f = reinterpret_cast<F>(GetProcAddress(module, name));
  return f != nullptr;
}

int Run(const PjlApi& api, void* x, const std::string* base, const std::vector<std::string>& updates,
        const std::vector<Query>& queries) {
  // A refused step is reported and sets the exit code, but the steps after it still run. Nothing
  // sets code back to kExitOk, so one failure is enough for a failing exit.
  int code = kExitOk;
  int32_t rc = 0;
  if (base) {
    int32_t needed = 0;
    rc = api.SetCommandBase(x, base->c_str(), &needed);
    printf("base: %d\n", rc);
    // kExcIncomplete is negative too, so it has to be tested before the general refusal.
    if (rc == kExcIncomplete) code = Failed(IncompleteBaseText(*base));
    else if (rc < 0) code = Failed("the base was refused: a line of it is not a PJL SET line (@PJL SET NAME = VALUE)");
    // Printed for a refused base as well. Fetch overwrites rc, so the result of SetCommandBase
    // must be judged before this line.
    PrintLines("corrected base", Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetCommandBase(x, r, d, n); }, &rc));
    PrintLines("change", Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetCommandChange(x, r, d, n); }, &rc));
  }
  for (const std::string& line : updates) {
    int32_t needed = 0;
    // The interface gets the update with its CR LF; the messages below show the line as it was
    // typed.
    const std::string text = WithCrLf(line);
    rc = api.UpdateCommand(x, text.c_str(), &needed);
    printf("update %s: %d\n", line.c_str(), rc);
    if (rc < 0) code = Failed("the update " + Quoted(line) + " was refused: not a PJL SET line (@PJL SET NAME = VALUE)");
    PrintLines("change", Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetCommandChange(x, r, d, n); }, &rc));
  }
  // The base is asked for again only when updates followed it; without them its text was already
  // printed above.
  if (base && !updates.empty())
    PrintLines("base", Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetCommandBase(x, r, d, n); }, &rc));
  for (const Query& q : queries) {
    const char* name = q.name.c_str();
    std::string answer;
    std::string title;
    switch (q.kind) {
      case Query::Values:
        answer = Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetCommandValue(x, name, q.check, r, d, n); }, &rc);
        title = std::string(q.check ? "values (checked) of " : "values of ") + name;
        PrintList(title.c_str(), answer);
        break;
      case Query::Options:
        answer = Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetPrinterOption(x, name, r, d, n); }, &rc);
        title = std::string("options of ") + name;
        PrintList(title.c_str(), answer);
        break;
      case Query::Value:
        answer = Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetPrinterValue(x, name, r, d, n); }, &rc);
        printf("value of %s: %s\n", name, answer.c_str());
        break;
      case Query::Watermarks: {
        // The argument loop lets only text and image through, so whatever is not image is text
        // here.
        const int32_t kind = q.name == "image" ? 1 : 0;
        answer = Fetch([&](int32_t r, char* d, int32_t* n) { return api.GetWaterMarkList(x, kind, r, d, n); }, &rc);
        printf("watermarks (%s):\n", name);
        // One block of lines per watermark, each ended by a zero byte; a last zero byte ends the list.
        for (size_t i = 0; i < answer.size() && answer[i];) {
          // Each piece is cut before its zero byte, while the newlines inside it stay, so one
          // watermark may print as several lines.
          const size_t end = answer.find('\0', i);
          PrintLines("  watermark", answer.substr(i, end - i));
          i = end + 1;
        }
        break;
      }
    }
    // Each case above leaves its result in rc through Fetch. Only a negative one is a failure: a
    // question with an empty answer prints its heading and nothing after it.
    if (rc < 0) code = Failed("the question about " + Quoted(q.name) + " was not answered");
  }
  return code;
}

}  // namespace

// RunExcPjlCommand - argv[0] is the printer name.
int RunExcPjlCommand(int argc, char** argv) {
  if (argc < 1) return UsageError("a printer name is needed");
  const char* printer = argv[0];
  // The printer name comes first, so a leading dash means an option stands in its place.
  if (printer[0] == '-') return UsageError("unknown option " + Quoted(printer));
  if (std::string problem = hlcs::tool::PrinterNameProblem(printer, false); !problem.empty()) return UsageError(problem);
  const char* file = nullptr;
  std::vector<std::string> updates;
  std::vector<Query> queries;
  // The whole command line is checked before the root or the library is touched, so a usage error
  // is reported without opening a session.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--update" || a == "--values" || a == "--options" || a == "--value" || a == "--watermarks") {
      if (!hasValue) return UsageError(a + " needs a value");
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // dashes.
      const std::string v = argv[++i];
      if (!hlcs::tool::IsUtf8(v.c_str())) return UsageError("an argument is not valid UTF-8");
      if (a == "--update") updates.push_back(v);
      else if (a == "--values") queries.push_back({Query::Values, v});
      else if (a == "--options") queries.push_back({Query::Options, v});
      else if (a == "--value") queries.push_back({Query::Value, v});
      else if (v == "text" || v == "image") queries.push_back({Query::Watermarks, v});
      else return UsageError("--watermarks needs text or image");
      // back() is the query pushed just above, so the name is refused before any later argument is
      // looked at.
      if (a == "--values" || a == "--options" || a == "--value")
        if (std::string problem = UnknownName(queries.back()); !problem.empty()) return UsageError(problem);
    } else if (a == "--check") {
      // --check marks the last query queued. Updates are kept in their own list, so an --update
      // standing between the two does not matter.
      if (queries.empty() || queries.back().kind != Query::Values) return UsageError("--check follows --values NAME");
      queries.back().check = true;
    } else if (!file && (a == "-" || a.rfind("--", 0) != 0)) {
      // Reached by the first argument that is "-" or does not begin with "--". Once file is set,
      // another such argument is refused as unknown.
      file = argv[i];
    } else {
      return UsageError("unknown argument " + Quoted(a));
    }
  }
  std::string base;
  if (file) {
    if (std::strcmp(file, "-") == 0) {
      base.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::string why;
      if (!hlcs::tool::ReadHostFile(file, kAnyBaseSize, &base, &why)) return Failed(why);
    }
    base = WithCrLf(base);
  }
  // The root must exist already (false does not create one). OpenRoot sets it for the process, so
  // it comes before the library load, and it prints its own message, so only the exit code is
  // returned.
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::string why;
  HMODULE module = LoadExcLibrary(printer, &why);
  if (!module) return Failed(why);
  PjlApi api{};
  // The chain stops at the first export not found, and no function of the table is called unless
  // all were bound.
  if (!Bind(module, api.GetExclusive, "ExcGetExclusive") || !Bind(module, api.FreeExclusive, "ExcFreeExclusive") ||
      !Bind(module, api.SetCommandBase, "ExcSetCommandBase") || !Bind(module, api.GetCommandBase, "ExcGetCommandBase") ||
      !Bind(module, api.UpdateCommand, "ExcUpdateCommand") || !Bind(module, api.GetCommandChange, "ExcGetCommandChange") ||
      !Bind(module, api.GetCommandValue, "ExcGetCommandValue") ||
      !Bind(module, api.GetPrinterOption, "ExcGetPrinterOption") ||
      !Bind(module, api.GetPrinterValue, "ExcGetPrinterValue") ||
      !Bind(module, api.GetWaterMarkList, "ExcGetWaterMarkList")) {
    FreeLibrary(module);
    return Failed("hlcsexc.dll lacks an export of the constraint interface");
  }
  // Made after the library is loaded and bound, so that a load failure left from those steps is
  // not taken for the cause of this call's failure.
  hlcs::tool::DriverCall open("ExcGetExclusive", printer);
  void* x = api.GetExclusive(printer);
  if (!x) {
    // The last error is read before FreeLibrary, which may change it.
    const std::string cause = open.Cause(GetLastError());
    FreeLibrary(module);
    return Failed("no constraint session for printer " + Quoted(printer) + ": " + cause);
  }
  // A null base means no file was named. A file that is empty still gives a pointer, so an empty
  // base is set.
  const int code = Run(api, x, file ? &base : nullptr, updates, queries);
  // The session goes first: FreeExclusive is code of the module, and no pointer in api may be
  // called once the library is freed.
  api.FreeExclusive(x);
  FreeLibrary(module);
  return code;
}
