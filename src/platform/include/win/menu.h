// Menus: RT_MENU resources, pop-up menus and their items, and TrackPopupMenu.
#pragma once

#include "win/types.h"

#define RT_MENU MAKEINTRESOURCEW(4)

// Item flags (resource items and the calls alike).
#define MF_BYCOMMAND 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_STRING 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_END 0x00000080L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_HELP 0x00004000L

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

HLCSAPI HMENU WINAPI CreatePopupMenu(void);
// A menu from the module's RT_MENU resource (the standard menu template; the extended one fails
// with ERROR_INVALID_DATA).
HLCSAPI HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
// Destroys a menu and the pop-up menus it holds.
HLCSAPI BOOL WINAPI DestroyMenu(HMENU menu);
HLCSAPI BOOL WINAPI IsMenu(HMENU menu);
// The pop-up menu at a position, or NULL.
HLCSAPI HMENU WINAPI GetSubMenu(HMENU menu, int pos);
HLCSAPI int WINAPI GetMenuItemCount(HMENU menu);
// The command id of the item at a position; -1 for a pop-up, 0 for a separator, -1 past the end.
HLCSAPI UINT WINAPI GetMenuItemID(HMENU menu, int pos);
// The item's flags (for a pop-up: its item count in the high byte); -1 when there is no such item.
HLCSAPI UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
HLCSAPI int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags);
// Enables, disables or grays an item; answers its former MF_GRAYED/MF_DISABLED state, -1 when
// there is no such item.
HLCSAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Answers the former MF_CHECKED state, -1 when there is no such item.
HLCSAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
HLCSAPI BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// Shows a pop-up menu at a screen point for the owner window and lets the user choose. With
// TPM_RETURNCMD it answers the chosen command (0 for none); else it answers nonzero when an item
// was chosen and posts WM_COMMAND with the command to the owner (unless TPM_NONOTIFY).
HLCSAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
