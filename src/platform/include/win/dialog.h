// Dialog boxes: templates (RT_DIALOG), creation, the modal loop, the dialog manager and its helpers.
#pragma once

#include "win/types.h"

#define RT_DIALOG MAKEINTRESOURCEW(5)
// The dialog window class.
#define WC_DIALOG MAKEINTATOM(0x8002)

// The id of controls a dialog never asks for.
#define IDC_STATIC (-1)

// Dialog styles.
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Dialog manager messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B
#define WM_NEXTDLGCTL 0x0028

// The templates: DLGTEMPLATE (and DLGTEMPLATEEX, which starts with the WORDs 1 and 0xFFFF),
// then the menu, class and title as sz_Or_Ord fields (0: none; 0xFFFF then an ordinal; else a
// terminated UTF-16 text), the font when DS_SETFONT is set, then the items on DWORD boundaries.
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *PDLGITEMTEMPLATEW, *LPDLGITEMTEMPLATEW;
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && offsetof(DLGTEMPLATE, x) == 10, "DLGTEMPLATE layout");
static_assert(sizeof(DLGITEMTEMPLATE) == 18 && offsetof(DLGITEMTEMPLATE, id) == 16, "DLGITEMTEMPLATE layout");

// Creation. The dialog's font sets the dialog units; a control of an unknown class fails the
// dialog unless DS_NOFAILCREATE is set. Owner-drawn list and combo boxes ask WM_MEASUREITEM
// while they are created, before WM_INITDIALOG. A NULL dialog procedure is accepted.
HLCSAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam);
HLCSAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent,
                                               DLGPROC proc, LPARAM initParam);
// The modal forms: the owner is disabled, the loop runs until EndDialog; when the queue is empty
// the thread's user agent is asked for input (without one the dialog is cancelled as with the
// Escape key). -1 when the dialog cannot be created.
HLCSAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam);
HLCSAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent,
                                               DLGPROC proc, LPARAM initParam);
HLCSAPI BOOL WINAPI EndDialog(HWND dlg, INT_PTR result);
// The dialog window procedure: the dialog procedure first; its TRUE answer returns DWLP_MSGRESULT,
// or its own value for WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM,
// WM_QUERYDRAGICON and WM_INITDIALOG.
HLCSAPI LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
HLCSAPI BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg);

// Items.
HLCSAPI HWND WINAPI GetDlgItem(HWND dlg, int id);
HLCSAPI BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
HLCSAPI UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int max);
HLCSAPI BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
HLCSAPI UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
HLCSAPI BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check);
HLCSAPI UINT WINAPI IsDlgButtonChecked(HWND dlg, int id);
HLCSAPI BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check);
HLCSAPI LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HLCSAPI HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HLCSAPI HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Dialog units of the dialog's font to pixels.
HLCSAPI BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rect);
// The base units of dialogs without a font: LOWORD width, HIWORD height.
HLCSAPI LONG WINAPI GetDialogBaseUnits(void);
