// The old-style common file dialogs: GetOpenFileNameW, GetSaveFileNameW and CommDlgExtendedError.
#pragma once

#include "win/types.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;  // the template's module (OFN_ENABLETEMPLATE) or the template (OFN_ENABLETEMPLATEHANDLE)
  LPCWSTR lpstrFilter;  // pairs of description and pattern ("*.ini;*.txt"), ended by an empty string
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the custom filter
  LPWSTR lpstrFile;    // in: the initial name; out: the chosen path (or folder and names)
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, Flags) == 96 &&
                  offsetof(OPENFILENAMEW, lCustData) == 112 && offsetof(OPENFILENAMEW, lpTemplateName) == 128,
              "OPENFILENAMEW layout");
// The size of the structure without its last three fields, which older callers give.
#define OPENFILENAME_SIZE_VERSION_400W 136

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000

// CommDlgExtendedError answers (0: the user cancelled, or no error).
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_NOHOOK 0x000B
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// The well-known controls of the old-style dialogs (templates replacing the dialog keep them).
#define stc1 0x0440  // 1088: the current folder
#define stc2 0x0441  // 1089: the label of the file-type list
#define stc3 0x0442  // 1090: the label of the file name
#define stc4 0x0443  // 1091: the label of the drives
#define lst1 0x0460  // 1120: the files of the current folder matching the pattern
#define lst2 0x0461  // 1121: the folders: the drive root, the current path, then its subfolders
#define cmb1 0x0470  // 1136: the file types (the filter's descriptions)
#define cmb2 0x0471  // 1137: the drives
#define edt1 0x0480  // 1152: the file name
#define chx1 0x0410  // the read-only check box
#define pshHelp 0x040e
#define psh14 0x040d  // 1037: the Network button

// GetOpenFileNameW / GetSaveFileNameW - run the old-style dialog (OFN_EXPLORER is not offered) as
// a modal dialog of the owner, from the module's template (OFN_ENABLETEMPLATE) or the built-in
// one. The hook (OFN_ENABLEHOOK) sees every message before the dialog's own processing and
// replaces it by answering nonzero; it sees WM_INITDIALOG (lParam: the caller's structure) after
// the controls are filled. OK takes the file-name text: a pattern with * or ? filters the list, a
// folder opens, a name (made absolute from the current folder, lpstrDefExt added when it has no
// extension) ends the dialog after the flags' checks. With OFN_ALLOWMULTISELECT the text holds
// names separated by blanks, and several come back as "<folder> <name> <name>..."; a name with a
// blank cannot travel so: such files are not listed in this mode, nor with OFN_NOLONGNAMES (the
// machine keeps no 8.3 names to offer instead). FALSE on Cancel (CommDlgExtendedError 0) or an
// error (its code; FNERR_BUFFERTOOSMALL puts the characters needed in the first two bytes). The machine has
// no network: a template's Network button (psh14) is disabled.
HLCSAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
HLCSAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
HLCSAPI DWORD WINAPI CommDlgExtendedError(void);
