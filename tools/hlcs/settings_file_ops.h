// The whole-settings files of `hlcs settings`: a save (with its bundle, as a sheet saves), a delete and a restore,
// and what the settings command shares with them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/session.h"

namespace hlcs::tool {

// SaveWholeSettings - the session's whole settings into a settings file at a host path, with its bundle and list
// file. kExitOk, or a failure said in one line.
int SaveWholeSettings(core::SettingsSession* s, const char* file);

// DeleteWholeSettings - a settings file at a host path deleted as a sheet deletes it, with the bundle its list names.
int DeleteWholeSettings(core::SettingsSession* s, const char* file);

// RestoreWholeSettings - a settings file at a host path restored into the session and kept as the user's default
// settings (and, with printerWide, the printer-wide ones); prints what it changed.
int RestoreWholeSettings(core::SettingsSession* s, HANDLE printer, const char* file, bool printerWide,
                         const char* printerArg);

// ReadMachineFile, WriteMachineFile - a whole file of the machine read, or written anew; false when it cannot be.
bool ReadMachineFile(const std::u16string& path, std::string* out);
bool WriteMachineFile(const std::u16string& path, const std::string& bytes);
// ReplaceMachineFile - a machine file written whole: its bytes written aside (its path with asideSuffix added) and
// moved over it, so that it is there whole or as it was; false, with the last error of the step that failed and the
// file aside removed, when it cannot be.
bool ReplaceMachineFile(const std::u16string& path, const std::string& bytes, const char16_t* asideSuffix);
// PutBackMachineFile - a machine file as it stood: its former bytes written whole (ReplaceMachineFile, aside with
// ".undo"), or the file removed where there was none; whether it is so.
bool PutBackMachineFile(const std::u16string& path, bool there, const std::string& bytes);

// The memory an undo of the save or the restore keeps from its start and gives back when it runs, so that memory the
// command ran out of does not fail the undo's own steps.
constexpr size_t kUndoReserveBytes = size_t(256) << 10;

// JournalLines - a journal's text (as the save and the restore keep theirs) by its lines, each without its LF; whole
// is whether it is one whole journal of the magic: at least three lines, the first the magic and the last "end".
std::vector<std::string> JournalLines(const std::string& text, const char* magic, bool* whole);

// MachineTempFolder - the user's temporary folder of the machine, which GetTempPathW makes, as Windows always has it,
// when it is first asked for. A command that asks for it through this object and fails leaves none of it: unless Keep
// is called, the object's end removes the folders of its path that were missing when it was asked for (innermost
// first, each only when empty).
class MachineTempFolder {
 public:
  MachineTempFolder() = default;
  ~MachineTempFolder();
  MachineTempFolder(const MachineTempFolder&) = delete;
  MachineTempFolder& operator=(const MachineTempFolder&) = delete;
  // Path - the folder with its closing backslash, asked for (and made where missing) on the first call; empty when
  // there is none.
  const std::u16string& Path();
  // Keep - the command succeeded: the folders it made stay.
  void Keep() { kept_ = true; }

 private:
  bool asked_ = false, kept_ = false;
  std::u16string path_;
  std::vector<std::u16string> made_;
};

// SettingsUsageError - the settings command's line for bad usage; kExitUsage.
int SettingsUsageError(const std::string& message);

// SettingsOutOfMemory - the command's line for memory that ran out; kExitFailed.
int SettingsOutOfMemory();

// DisplayStringsProblem - why the display strings that name the session's values cannot be read: "" when they are
// loaded, or absent from the driver (a model that names no resource library, or a library file that is missing, has
// its values named by their symbols); "cannot load LIBRARY: out of memory" when memory ran out loading them.
std::string DisplayStringsProblem(const core::SettingsSession* s);

// DisplayStringsReady - whether DisplayStringsProblem finds none; false after the command's line naming it.
bool DisplayStringsReady(const core::SettingsSession* s, const char* printerArg);

}  // namespace hlcs::tool
