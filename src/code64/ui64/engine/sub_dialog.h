// Sub-dialogs: modal dialogs, nested sheets and file dialogs opened from a page, each inside a history step.
#pragma once

#include "engine/page_tables.h"
#include "win/commdlg.h"

namespace hlcs::ui {

// The file-dialog kinds of a page row's flags.
namespace FileKind {
enum : uint16_t {
  OpenSettings = 0x100,    // open settings files; several may be chosen
  SaveSettings = 0x200,    // save, load or delete a settings file
  Bitmap = 0x400,          // a watermark bitmap
  OverlayWrite = 0x800,    // the overlay file to write
  OverlayRefer = 0x1000,   // an existing overlay file
  SaveTo = 0x2000,         // save the settings file to a chosen place
  ColorProfile = 0x4000,   // a colour profile
  SpoolFolder = 0x8000,    // the folder of intermediate spool files
};
}  // namespace FileKind

constexpr uint16_t kSaveButton = 5001, kLoadButton = 5002, kDeleteButton = 5003;
constexpr DWORD kFileDialogChars = 1025;  // each buffer of the file dialog's block

// The file dialog's block: the structure and its four buffers, zeroed before each dialog.
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  char16_t file[kFileDialogChars];
  char16_t title[kFileDialogChars];
  char16_t filter[kFileDialogChars];
  char16_t folder[kFileDialogChars];
};
static_assert(sizeof(FileDialogBlock) == 8352 && offsetof(FileDialogBlock, file) == 152, "file dialog block layout");

// OpenSubDialog - opens the page as a sub-dialog of the parent window; the dialog's result, 0 when the page does not
// exist, -1 without the resource library. What the user changed in it is kept after OK and undone otherwise.
int OpenSubDialog(SettingsSession* s, uint32_t openMode, uint16_t pageId, HWND parent);
// FileDialogKind - the kind that decides for the row (tested 0x100, 0x200, 0x4000, 0x400, 0x800, 0x1000, 0x2000,
// 0x8000), 0 for a page that is no file dialog.
uint16_t FileDialogKind(const UiPage* page);
bool IsFileDialogKind(const UiPage* page);
bool IsNotFileDialogKind(const UiPage* page);
// RunFileDialog - fills the title, filter, flags, initial file and folder of a FileDialogBlock's structure for the
// page's kind.
void RunFileDialog(SettingsSession* s, UiPage* page, OPENFILENAMEW* ofn);
// GetFileNameByDialog - runs the open or save dialog of the kind; on success hands the chosen file to the control,
// setting or open-file list the kind fills and remembers its folder. The dialog's answer.
BOOL GetFileNameByDialog(SettingsSession* s, UiPage* page, OPENFILENAMEW* ofn, char16_t* file);
// GetFileDialogFilter - the file pattern of a page's file dialog ("*.rst", "*.bmp", "*.rpo" ...).
const char16_t* GetFileDialogFilter(const UiPage* page);
// MatchFileExtension - 1 when the last four characters of a name are "." and the pattern's extension (any case);
// always 1 for the pattern "*".
int MatchFileExtension(const UiPage* page, const char16_t* lastFour);
// MarksParentSheetChanged - a sub-dialog whose OK marks its parent's sheet changed (all but the status and version
// dialogs).
bool MarksParentSheetChanged(uint16_t pageId);

// The per-user remembered folder of a kind, in the printer's section of the settings INI.
const char16_t* GetLastFolderKey(const UiPage* page);
void SaveLastFolder(SettingsSession* s, const UiPage* page, const char16_t* path);
// LoadLastFolder - the remembered folder into buffer (kFileDialogChars); whether one was found.
int LoadLastFolder(SettingsSession* s, const UiPage* page, char16_t* buffer);
// CutToFolder - the path cut before its last backslash; a backslash right after a drive and colon is kept.
void CutToFolder(char16_t* path);

// The open-file list: the last file dialog's answer and the offset of its first name.
char16_t* GetOpenFileListBuffer(SettingsSession* s);
void SetOpenFileListOffset(SettingsSession* s, uint16_t offset);
uint16_t GetOpenFileListOffset(SettingsSession* s);

}  // namespace hlcs::ui
