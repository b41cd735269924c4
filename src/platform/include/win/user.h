// The window system: windows, classes, messages, input, painting, metrics, cursors and message boxes.
#pragma once

#include "win/types.h"

// Result codes of the window system.
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#define ERROR_TIMEOUT 1460L

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// INT_PTR and LONG_PTR are both int64_t, so this is the same type as WNDPROC and the compiler does
// not notice when the two are swapped. By Win32 convention a dialog procedure answers whether it
// handled the message and leaves the message's result in DWLP_MSGRESULT.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// By Win32 convention the callback returns TRUE to go on and FALSE to end the enumeration; lParam
// is the caller's own value handed through, usually a pointer to its state.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// The step through DWORD prevents sign extension. MAKELONG(0, 0x8000) is negative, and widened
// directly it would fill the upper 32 bits with ones; this way the value stays 0x80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores negative coordinates, which occur left of or above the origin, for
// instance while the mouse is captured. A low word of 0xFFFB yields -5 here, where LOWORD alone
// would yield 65531.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Lets a class atom stand in for a class-name string, in the same encoding as MAKEINTRESOURCEW:
// the number is in the low 16 bits and the rest is zero.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------------------------
// Structures exchanged with window procedures.

typedef struct tagMSG {
  // Null for messages posted to a thread instead of a window; DispatchMessageW has no procedure to
  // call for those, so the message loop has to handle them itself.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;  // VK_PACKET key messages: the character they carry
} MSG, *PMSG, *LPMSG;
// pt ends at byte 44 and pointer alignment rounds the structure up to 48, so lPrivate occupies
// what would otherwise be tail padding and does not enlarge the structure.
static_assert(sizeof(MSG) == 48 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36, "MSG layout");

typedef struct tagWNDCLASSEXW {
  // By Win32 convention the caller stores sizeof(WNDCLASSEXW), here 80, before passing the
  // structure to RegisterClassExW or GetClassInfoExW.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Bytes reserved for each window of the class, reached through the non-negative indexes of
  // GetWindowLongPtrW and SetWindowLongPtrW. A class for dialog windows needs at least
  // DLGWINDOWEXTRA of them.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Win32 also accepts a system colour index plus one, cast to HBRUSH. The added one keeps
  // COLOR_SCROLLBAR, whose index is 0, apart from null, which means that the class has no
  // background brush.
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;
static_assert(sizeof(WNDCLASSEXW) == 80 && offsetof(WNDCLASSEXW, lpszClassName) == 64, "WNDCLASSEXW layout");

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;
// The class name lies at offset 64 here and in WNDCLASSEXW alike: the four bytes cbSize takes
// there are alignment padding after style here. The eight bytes of difference in size are hIconSm
// at the end.
static_assert(sizeof(WNDCLASSW) == 72 && offsetof(WNDCLASSW, lpszClassName) == 64, "WNDCLASSW layout");

// Holds the arguments of CreateWindowExW in exactly reversed order, so cy precedes cx and y
// precedes x; take care with positional access. WM_NCCREATE and WM_CREATE pass a pointer to it in
// lParam, and lpCreateParams is the usual way to hand a window its object.
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed, while CreateWindowExW takes the style as a DWORD: a window with WS_POPUP shows a
  // negative value here. Test bits with a mask instead of comparing magnitudes.
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, style) == 48, "CREATESTRUCTW layout");

// BeginPaint fills this and EndPaint takes the same structure back, so it has to live unchanged
// for the whole WM_PAINT handler. rcPaint bounds the area that needs drawing; fErase tells the
// handler that the background still has to be erased.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, rcPaint) == 12, "PAINTSTRUCT layout");

// Travels in lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. During the first, a procedure
// may edit the members to alter the move before it happens; a member whose SWP_NO flag is set in
// flags carries no request.
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;
static_assert(sizeof(WINDOWPOS) == 40, "WINDOWPOS layout");

// The common head of WM_NOTIFY data. Controls place it first in larger structures, so a handler
// reads code and hwndFrom through this type and then casts the same pointer to the type that
// belongs to that code.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
// The four bytes after code are padding that belongs to this structure, so members that follow an
// embedded NMHDR begin at offset 24, not 20.
static_assert(sizeof(NMHDR) == 24 && offsetof(NMHDR, code) == 16, "NMHDR layout");

typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  // What the handle refers to depends on iContextType: a window for HELPINFO_WINDOW, a menu for
  // HELPINFO_MENUITEM. Check the type before casting.
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16, "HELPINFO layout");
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  // A set of ODA_ bits saying why drawing is requested, while itemState holds ODS_ bits saying how
  // the item should look afterwards. A handler that redraws the whole item can work from itemState
  // alone.
  UINT itemAction;
  UINT itemState;
  // For ODT_MENU items Win32 stores the menu handle here, so check CtlType before using it as a
  // window.
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
static_assert(sizeof(DRAWITEMSTRUCT) == 64 && offsetof(DRAWITEMSTRUCT, hwndItem) == 24 &&
                  offsetof(DRAWITEMSTRUCT, rcItem) == 40,
              "DRAWITEMSTRUCT layout");

// The owner answers WM_MEASUREITEM by writing itemWidth and itemHeight into this structure. It
// carries neither a window nor a DC, so the control is identified by CtlType and CtlID, and
// measuring text needs a DC obtained separately.
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32 && offsetof(MEASUREITEMSTRUCT, itemData) == 24, "MEASUREITEMSTRUCT layout");

// Sent with WM_DELETEITEM when an owner-drawn item goes away, which is the moment to release
// whatever itemData points to.
typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *PDELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;
static_assert(sizeof(DELETEITEMSTRUCT) == 32 && offsetof(DELETEITEMSTRUCT, hwndItem) == 16, "DELETEITEMSTRUCT layout");

// Carries the two items of a WM_COMPAREITEM question. The owner answers -1 when item 1 sorts
// first, 0 when they are equal and 1 when item 1 sorts after item 2.
typedef struct tagCOMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *PCOMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;
static_assert(sizeof(COMPAREITEMSTRUCT) == 56 && offsetof(COMPAREITEMSTRUCT, itemData2) == 40, "COMPAREITEMSTRUCT layout");

// Owner-drawn control types, actions and states.
#define ODT_MENU 1
// The ODT_ values are plain numbers to compare with ==, not bits: ODT_COMBOBOX is 3, which is also
// ODT_MENU | ODT_LISTBOX. The ODA_ and ODS_ values below are bits and do combine.
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODT_LISTVIEW 102
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_HOTLIGHT 0x0040
#define ODS_INACTIVE 0x0080
#define ODS_NOACCEL 0x0100
#define ODS_NOFOCUSRECT 0x0200
#define ODS_COMBOBOXEDIT 0x1000

// ---------------------------------------------------------------------------------------------
// Messages.

#define WM_NULL 0x0000
// The procedure's answer counts: by Win32 convention -1 here makes CreateWindowExW fail, whereas
// the earlier WM_NCCREATE stops creation by answering 0.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends a message loop: GetMessageW returns 0 when it retrieves this message. It is not delivered
// to a window procedure, so cleanup belongs in WM_DESTROY or after the loop.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// These two select the icon in wParam of WM_GETICON and WM_SETICON; they are not messages of their
// own.
#define ICON_SMALL 0
#define ICON_BIG 1
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
// WM_KEYFIRST and WM_KEYLAST bound a range for the filters of GetMessageW and PeekMessageW, taking
// in the key, character and system-key messages. WM_KEYFIRST therefore equals WM_KEYDOWN by
// design.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_ENTERIDLE 0x0121
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// The range up to WM_MOUSELAST covers client-area mouse messages, the wheel included. The WM_NC
// mouse messages start at 0x00A0 and fall outside it, as do WM_MOUSEHOVER and WM_MOUSELEAVE.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINTCLIENT 0x0318
#define WM_THEMECHANGED 0x031A
// Numbers from here up to 0x7FFF are private to a window class, so the same number can mean
// different things to two controls. Messages an application defines for itself start at WM_APP.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE states, WM_SIZE kinds, WM_SHOWWINDOW reasons, WM_MOUSEACTIVATE answers.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// Hit-test answers of WM_NCHITTEST.
#define HTERROR (-2)
// Negative, so the WM_NCHITTEST answer has to be read as a signed value. It asks the system to go
// on looking in windows of the same thread beneath this one.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// Mouse key states (wParam of mouse messages) and virtual keys.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// Virtual keys are single codes, not the mask bits of the MK_ group, although the left and right
// buttons agree in both. VK_MBUTTON is 0x04, which as a mask would mean MK_SHIFT; the middle
// button's mask is 0x0010.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. Combinations with it normally arrive as WM_SYSKEYDOWN and WM_SYSCHAR instead of
// WM_KEYDOWN and WM_CHAR.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_PACKET 0xE7

// ---------------------------------------------------------------------------------------------
// Styles, classes and window longs.

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Equal to WS_BORDER | WS_DLGFRAME. A test with & alone is also true for a window that has just
// one of the two, so compare (style & WS_CAPTION) with WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The meaning follows from
// the window: group and tab stop apply to controls in a dialog, the boxes to windows with a
// caption.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and both caption boxes: 0x00C00000 + 0x00080000 +
// 0x00040000 + 0x00020000 + 0x00010000 = 0x00CF0000.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// Negative indexes name built-in fields of a window, while indexes from zero up are byte offsets
// into the extra bytes reserved by cbWndExtra, so the two cannot collide.
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// The same slot as GWLP_USERDATA, but GetWindowLongW and SetWindowLongW carry 32 bits. A pointer
// kept here needs the LongPtr functions, or its upper half is lost.
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
// Window extra bytes of dialog windows.
#define DWLP_MSGRESULT 0
// The offsets advance by eight because each slot holds a pointer-sized value. The three slots take
// bytes 0 to 23 and so fit within DLGWINDOWEXTRA; a dialog class's own data must start at that
// size or beyond.
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

// CreateWindowEx: default position and size, message-only parent.
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
// A special value, not a window: given as the parent it creates a window that receives messages
// but is not shown. Going through LONG_PTR widens -3 to a full pointer.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Used after a style change, so that the frame is calculated again. With no other change wanted it
// is joined with SWP_NOSIZE, SWP_NOMOVE and SWP_NOZORDER: 0x20 + 1 + 2 + 4 = 0x27.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
// The same value as a null HWND, so a null insertAfter requests the top of the Z order. Pass
// SWP_NOZORDER to leave the order alone.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// GetWindow and GetAncestor.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// Window creation, destruction and relations.
HLCSAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HLCSAPI BOOL WINAPI DestroyWindow(HWND hwnd);
HLCSAPI BOOL WINAPI IsWindow(HWND hwnd);
HLCSAPI BOOL WINAPI IsChild(HWND parent, HWND hwnd);
// In Win32 this answers the parent of a child window but the owner of an owned popup. Use
// GetAncestor with GA_PARENT when an owner must not be returned.
HLCSAPI HWND WINAPI GetParent(HWND hwnd);
HLCSAPI HWND WINAPI SetParent(HWND child, HWND newParent);
HLCSAPI HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
HLCSAPI HWND WINAPI GetWindow(HWND hwnd, UINT cmd);
HLCSAPI HWND WINAPI GetTopWindow(HWND hwnd);
HLCSAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
HLCSAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
HLCSAPI BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows by class and exact title (NULL matches any); class names ignore case.
HLCSAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Passing the previous match as childAfter continues the search behind it, so a loop starting from
// null visits the matching children one after another.
HLCSAPI HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
HLCSAPI DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// Window data.
HLCSAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index);
// Returns the previous value, which may itself be 0. To tell that from failure, Win32 callers
// clear the thread's last error before the call and examine it afterwards. Replacing GWLP_WNDPROC
// this way subclasses the window; keep the old procedure for CallWindowProcW.
HLCSAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
HLCSAPI LONG WINAPI GetWindowLongW(HWND hwnd, int index);
HLCSAPI LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value);
HLCSAPI int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int max);
// Counts characters without the terminator, while max of GetWindowTextW includes it: for a length
// of 5, allocate and pass 6.
HLCSAPI int WINAPI GetWindowTextLengthW(HWND hwnd);
HLCSAPI BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text);
HLCSAPI int WINAPI GetDlgCtrlID(HWND hwnd);
HLCSAPI BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
HLCSAPI HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name);
// Hands back the stored value, so whoever attached memory through SetPropW can free it. Do this by
// WM_NCDESTROY at the latest, since the window cannot be queried after that.
HLCSAPI HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name);

// Classes. The system classes (BUTTON, EDIT, STATIC, LISTBOX, COMBOBOX, SCROLLBAR, the dialog
// class "#32770" and the common controls) exist in every process.
HLCSAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
HLCSAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
HLCSAPI BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HLCSAPI BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW wc);
HLCSAPI BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc);
HLCSAPI int WINAPI GetClassNameW(HWND hwnd, LPWSTR name, int max);
HLCSAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index);
HLCSAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Procedures.
HLCSAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A window procedure passes on the messages it does not handle. Dropping them instead loses
// standard behaviour such as closing on WM_CLOSE or validating on WM_PAINT.
HLCSAPI LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry: window rectangles in screen coordinates, client rectangles from (0, 0).
HLCSAPI BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
HLCSAPI BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
HLCSAPI BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
HLCSAPI BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HLCSAPI BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt);
HLCSAPI BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt);
// A null window stands for the screen. A RECT can be converted in one call by treating it as two
// points and passing a count of 2.
HLCSAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Turns a wanted client rectangle into the window rectangle around it, so left and top commonly
// become negative when starting from (0, 0). Pass right - left and bottom - top as the size for
// CreateWindowExW, not right and bottom.
HLCSAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
HLCSAPI HWND WINAPI WindowFromPoint(POINT pt);
HLCSAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt);
HLCSAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);

// Visibility and state.
HLCSAPI BOOL WINAPI ShowWindow(HWND hwnd, int cmd);
HLCSAPI BOOL WINAPI IsWindowVisible(HWND hwnd);
// The result describes the earlier state: nonzero means that the window was disabled before the
// call. It does not report success.
HLCSAPI BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
HLCSAPI BOOL WINAPI IsWindowEnabled(HWND hwnd);
HLCSAPI BOOL WINAPI IsWindowUnicode(HWND hwnd);

// Rectangles.
HLCSAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
HLCSAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
HLCSAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
HLCSAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
// The right and bottom edges lie outside: a rectangle (0, 0, 10, 10) contains the point (9, 9) but
// not (10, 10). Neighbouring rectangles that share an edge therefore do not both claim a point.
HLCSAPI BOOL WINAPI PtInRect(const RECT* rect, POINT pt);
HLCSAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
HLCSAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
HLCSAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
HLCSAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
HLCSAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
// Removes b just where a rectangle remains, that is where b spans a completely in one direction;
// otherwise dst receives a unchanged.
HLCSAPI BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
// MulDiv - a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or
// the result does not fit.
HLCSAPI int WINAPI MulDiv(int a, int b, int c);

// ---------------------------------------------------------------------------------------------
// Messages and queues. Each thread that owns a window has a queue; sent messages between
// threads wait for the receiver's next message retrieval.

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
// Wider than the QS_ bits named above, which together make 0x007F, so do not rebuild it from them.
#define QS_ALLINPUT 0x04FF
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Returns after the procedure has finished, so pointers to local data may be passed. Sending to
// another thread blocks until that thread retrieves messages; two threads waiting on each other
// would otherwise stall, and SendMessageTimeoutW puts a bound on the wait.
HLCSAPI LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The return value reports whether the call completed; the procedure's own answer comes back
// through result.
HLCSAPI LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                           DWORD_PTR* result);
// Returns before the message is handled. Do not post a pointer to a local variable: it will be
// gone when the receiver reads it.
HLCSAPI BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HLCSAPI BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
HLCSAPI void WINAPI PostQuitMessage(int exitCode);
// GetMessageW waits: when nothing is queued the thread's user agent (hlcs/user_test.h) is asked
// for input first; the machine clock then has to reach the next timer.
HLCSAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns at once, with FALSE when nothing matches. Unlike GetMessageW it does not signal WM_QUIT
// through its result, so a loop built on it must compare msg->message itself.
HLCSAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Produces the character messages from key messages, so a loop calls it before DispatchMessageW.
// Without it WM_KEYDOWN still arrives, but typed text does not reach edit controls as WM_CHAR.
HLCSAPI BOOL WINAPI TranslateMessage(const MSG* msg);
HLCSAPI LRESULT WINAPI DispatchMessageW(const MSG* msg);
HLCSAPI BOOL WINAPI WaitMessage(void);
HLCSAPI DWORD WINAPI GetQueueStatus(UINT flags);
HLCSAPI BOOL WINAPI InSendMessage(void);
HLCSAPI BOOL WINAPI ReplyMessage(LRESULT result);
HLCSAPI DWORD WINAPI GetMessageTime(void);
HLCSAPI DWORD WINAPI GetMessagePos(void);

// Timers run on the machine clock (GetTickCount): a timer is due interval ms after it was
// set or last delivered, and is delivered as WM_TIMER when the queue holds nothing else.
HLCSAPI UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Takes the same window and id pair that SetTimer was given. For a timer set without a window, the
// id is the one SetTimer returned, not the one passed in.
HLCSAPI BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------------------------
// Input: focus, activation, capture, keyboard state, cursor.

HLCSAPI HWND WINAPI SetFocus(HWND hwnd);
HLCSAPI HWND WINAPI GetFocus(void);
HLCSAPI HWND WINAPI SetActiveWindow(HWND hwnd);
HLCSAPI HWND WINAPI GetActiveWindow(void);
HLCSAPI BOOL WINAPI SetForegroundWindow(HWND hwnd);
HLCSAPI HWND WINAPI GetForegroundWindow(void);
// Directs mouse input to this window even outside its bounds until ReleaseCapture or another
// capture. Reset drag state in WM_CAPTURECHANGED, since the capture can be lost without the button
// being released.
HLCSAPI HWND WINAPI SetCapture(HWND hwnd);
HLCSAPI HWND WINAPI GetCapture(void);
HLCSAPI BOOL WINAPI ReleaseCapture(void);
// The high bit means that the key is down, which makes the SHORT negative; the low bit is the
// toggle state of keys such as Caps Lock. The state matches the message being processed, while
// GetAsyncKeyState reports the present one.
HLCSAPI SHORT WINAPI GetKeyState(int vk);
HLCSAPI SHORT WINAPI GetAsyncKeyState(int vk);
HLCSAPI BOOL WINAPI GetCursorPos(LPPOINT pt);
HLCSAPI BOOL WINAPI SetCursorPos(int x, int y);
HLCSAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
HLCSAPI HCURSOR WINAPI GetCursor(void);
// Adjusts a counter rather than a switch, and the cursor shows while it is 0 or more. Two calls
// with FALSE need two with TRUE to undo them.
HLCSAPI int WINAPI ShowCursor(BOOL show);
HLCSAPI UINT WINAPI GetDoubleClickTime(void);
HLCSAPI BOOL WINAPI MessageBeep(UINT type);
// The help viewer's commands.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTEXTMENU 0x000aL
#define HELP_WM_HELP 0x000cL
// WinHelpW - asks the help viewer to show a help file's topic; there is no viewer here: the call is recorded
// (user_test.h) and succeeds.
HLCSAPI BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT command, ULONG_PTR data);
HLCSAPI HWND WINAPI GetDesktopWindow(void);

// ---------------------------------------------------------------------------------------------
// Painting. The update region is kept per window; WM_PAINT comes when the queue holds nothing
// else. Every top-level window draws on its own 32-bit surface; the DCs of BeginPaint, GetDC and
// GetWindowDC draw on it with their origin at the client's (or the window's) top-left, clipped to
// what of that area is visible (BeginPaint's also to the update region). An invalidation reaches
// the children under the area unless the window has WS_CLIPCHILDREN or RDW_NOCHILDREN says so.

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
// Makes painting happen before RedrawWindow returns instead of waiting for the queue to run empty.
// Of the paired flags, such as RDW_INVALIDATE and RDW_VALIDATE, a call uses one side.
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Clears the update region as it prepares the DC. A WM_PAINT handler that skips both this and
// validation leaves the region in place, and WM_PAINT keeps coming back. Each call is matched by
// EndPaint.
HLCSAPI HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
HLCSAPI BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A null rect marks the whole client area. The areas of several calls accumulate until the next
// painting, so frequent small invalidations lead to one WM_PAINT.
HLCSAPI BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HLCSAPI BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
HLCSAPI BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
HLCSAPI BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region);
HLCSAPI BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
HLCSAPI int WINAPI GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
HLCSAPI BOOL WINAPI UpdateWindow(HWND hwnd);
HLCSAPI BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HLCSAPI HDC WINAPI GetDC(HWND hwnd);
HLCSAPI HDC WINAPI GetWindowDC(HWND hwnd);
// Returns a DC obtained from GetDC or GetWindowDC, with the same window. DCs from BeginPaint go to
// EndPaint instead.
HLCSAPI int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
HLCSAPI HWND WINAPI WindowFromDC(HDC hdc);
HLCSAPI BOOL WINAPI LockWindowUpdate(HWND hwnd);

// ---------------------------------------------------------------------------------------------
// Drawing helpers: text in rectangles, 3-D edges, frame controls, focus rectangles and icons,
// in the colours of the system colour table.

#define DT_TOP 0x00000000
// DT_LEFT and DT_TOP are zero, the defaults when no other alignment is given; they cannot be
// detected with &. DT_VCENTER and DT_BOTTOM take effect together with DT_SINGLELINE.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Lets DrawTextW write the shortened string with its ellipsis back into the text, although the
// parameter is declared const. The buffer must be writable and have room for up to four more
// characters.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is one outer bit plus one inner bit: raised 1 | 4 = 5, sunken 2 | 8 = 10, etched 2 | 4 =
// 6 and bump 1 | 8 = 9.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_DIAGONAL_ENDTOPRIGHT (BF_DIAGONAL | BF_TOP | BF_RIGHT)
#define BF_DIAGONAL_ENDTOPLEFT (BF_DIAGONAL | BF_TOP | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMLEFT (BF_DIAGONAL | BF_BOTTOM | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMRIGHT (BF_DIAGONAL | BF_BOTTOM | BF_RIGHT)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Shrinks the caller's rectangle to the area inside the drawn edge, which is why DrawEdge takes a
// writable rectangle. Content can then be drawn with the same variable.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low DFCS_ values have meaning just together with the DFC_ type: 0x0001 is a minimize box, a
// check mark, a down arrow or a radio image. The bits from DFCS_INACTIVE upward are modifiers that
// can be added to those.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// DrawTextW - draws text in a rectangle: lines (broken at CR, LF and, with DT_WORDBREAK, between
// words), alignment, tabs, "&" prefixes (underlined) and ellipses; DT_CALCRECT only measures,
// setting the rectangle's right and bottom. Answers the height of the text (with DT_VCENTER or
// DT_BOTTOM: the offset of its bottom from the rectangle's top), 0 on failure. count -1: up to
// the terminating zero.
HLCSAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
HLCSAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);
HLCSAPI BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state);
// A dotted rectangle drawn by inverting: drawing it twice takes it away.
HLCSAPI BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);
HLCSAPI int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
HLCSAPI BOOL WINAPI InvertRect(HDC hdc, const RECT* rect);
HLCSAPI BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                               UINT flags);
HLCSAPI BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);

// ---------------------------------------------------------------------------------------------
// System metrics and colours (a 96-dpi screen with the standard scheme).

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CXFIXEDFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYFIXEDFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CXSIZEFRAME 32
#define SM_CYFRAME 33
#define SM_CYSIZEFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_REMOTESESSION 0x1000

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define SPI_GETWORKAREA 0x0030
#define SPI_GETNONCLIENTMETRICS 0x0029

HLCSAPI int WINAPI GetSystemMetrics(int index);
// Returns 0 for black as well as for an unknown index, so the result cannot serve as an error
// check.
HLCSAPI DWORD WINAPI GetSysColor(int index);
// Stock solid brushes of the system colours: DeleteObject leaves them alone.
HLCSAPI HBRUSH WINAPI GetSysColorBrush(int index);
// The type behind data depends on action: SPI_GETWORKAREA, for example, fills a RECT. The compiler
// cannot check this through the untyped pointer.
HLCSAPI BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni);

// ---------------------------------------------------------------------------------------------
// Cursors and icons (RT_CURSOR/RT_GROUP_CURSOR and RT_ICON/RT_GROUP_ICON resources).

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_ICON MAKEINTRESOURCEW(3)
// A group resource lists the sizes of one image and refers to the single images by id. Its type
// number is the single type plus 11: 1 becomes 12 for cursors and 3 becomes 14 for icons.
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// The same number as IDC_ARROW. The function receiving it decides which is meant, so passing an
// IDI_ name to LoadCursorW compiles and selects a cursor.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

// A cursor or an icon of a module by id or name; NULL module: the system's standard ones.
// Loading the same resource again gives the same handle (resources are shared).
HLCSAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
HLCSAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
// Returns a generic HANDLE, to be cast to the type that the IMAGE_ argument asked for. A size of 0
// means the system's standard icon or cursor size with LR_DEFAULTSIZE and the resource's own size
// without it.
HLCSAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HLCSAPI BOOL WINAPI DestroyCursor(HCURSOR cursor);
HLCSAPI BOOL WINAPI DestroyIcon(HICON icon);

// ---------------------------------------------------------------------------------------------
// Clipboard (text formats).

#define CF_TEXT 1
#define CF_UNICODETEXT 13

// Writing follows a fixed order: open, EmptyClipboard, SetClipboardData, close. Close on error
// paths too, because other windows cannot open the clipboard in the meantime.
HLCSAPI BOOL WINAPI OpenClipboard(HWND owner);
HLCSAPI BOOL WINAPI CloseClipboard(void);
HLCSAPI BOOL WINAPI EmptyClipboard(void);
// The clipboard takes the global memory object.
HLCSAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// The handle stays the clipboard's property: do not free it, and copy the contents before
// CloseClipboard.
HLCSAPI HANDLE WINAPI GetClipboardData(UINT format);
HLCSAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// ---------------------------------------------------------------------------------------------
// Message boxes.

#define ERROR_INVALID_MSGBOX_STYLE 1158L

// Buttons.
#define MB_OK 0x00000000L
// The button sets are numbers in the lowest four bits, not flags: MB_RETRYCANCEL is 5, which is
// also MB_YESNO | MB_OKCANCEL. Combine at most one of them with an icon, a default button and
// options.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
// Icons.
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// Its value equals MB_ICONHAND | MB_ICONQUESTION, so mask with MB_ICONMASK and compare the result
// instead of testing single bits.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
// Default button.
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
// Modality and options.
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
// The masks split a style into its fields. For MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 = 0x124
// they give button set 0x4, icon 0x20 and default button 0x100, which is the second button, No.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// Answers (and the ids of the standard dialog buttons).
#define IDOK 1
// Also the command id that dialogs receive for the Escape key, so a dialog without a visible
// Cancel button still has to handle it.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// MessageBoxW - a modal window with the text, an icon and the buttons of the style, owned by
// `owner` (disabled while the box is open). Its modal loop runs posted messages and timers.
// The answer: a queued answer of the test script (hlcs/user_test.h), else the thread's user
// agent, else the script's default answer, else the style's default button; each presses its
// button. Every box is recorded. A style with an unknown button set fails with 0 and
// ERROR_INVALID_MSGBOX_STYLE. A NULL caption reads "Error".
HLCSAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
HLCSAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
HLCSAPI int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId);

#include "win/dialog.h"
#include "win/controls.h"
#include "win/menu.h"
