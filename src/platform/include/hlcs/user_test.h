// Test interface of the window system: message-box answers and records, and the scripted user.
#pragma once

#include "win/types.h"

// A message box as it was asked for. The strings stay valid until HlcsClearMessageBoxCalls.
typedef struct HLCS_MESSAGEBOX_CALL {
  HWND owner;
  LPCWSTR caption;
  LPCWSTR text;  // "" for a NULL text
  UINT style;
  WORD languageId;  // 0 unless MessageBoxExW named one
  int answer;       // what the call returned
} HLCS_MESSAGEBOX_CALL;

// Queues an answer (IDOK, IDCANCEL, IDYES, ...): each message box takes the oldest
// queued answer and presses that button (an answer the box has no button for is returned
// as given).
HLCSAPI void HlcsQueueMessageBoxAnswer(int answer);
// The answer when the queue is empty; 0 (the initial state) answers the style's default button.
HLCSAPI void HlcsSetMessageBoxDefault(int answer);
// How many message boxes were recorded, and one of them in call order; FALSE past the end.
HLCSAPI UINT HlcsGetMessageBoxCallCount(void);
HLCSAPI BOOL HlcsGetMessageBoxCall(UINT index, HLCS_MESSAGEBOX_CALL* out);
// Forgets the recorded calls, the queued answers and the default answer.
HLCSAPI void HlcsClearMessageBoxCalls(void);

// Help and beeps as they were asked for (WinHelpW, MessageBeep), in call order. The file stays valid until
// HlcsClearHelpCalls.
typedef struct HLCS_HELP_CALL {
  HWND hwnd;
  LPCWSTR file;  // "" for a NULL file
  UINT command;
  ULONG_PTR data;
} HLCS_HELP_CALL;
HLCSAPI UINT HlcsGetHelpCallCount(void);
HLCSAPI BOOL HlcsGetHelpCall(UINT index, HLCS_HELP_CALL* out);
HLCSAPI void HlcsClearHelpCalls(void);
// The beeps (their types) since the last clear.
HLCSAPI UINT HlcsGetBeepCount(void);
HLCSAPI UINT HlcsGetBeep(UINT index);
HLCSAPI void HlcsClearBeeps(void);

// ---------------------------------------------------------------------------------------------
// The scripted user. When a modal loop of a thread (dialog box, property sheet, message box, or
// GetMessageW) finds its queue empty, it asks the thread's user agent for the next action. The
// action reaches the windows as a user's would: pointer moves and clicks hit-tested at the
// control's centre, keys to the focus, and the controls' own notifications. Without an agent
// every modal loop ends as Cancel (message boxes: see MessageBoxW). An action that cannot be
// taken (no such control, a disabled or hidden one, a click that would land elsewhere) fails:
// nothing is sent, the agent stops and every modal loop then ends as Cancel.

typedef enum HLCS_USER_ACTION_KIND {
  HLCS_ACT_CLICK = 1,  // the control; flags HLCS_CLICK_*
  HLCS_ACT_SELECT,     // an item of a list, combo, tab or tree: text, or number as index
  HLCS_ACT_CHECK,      // a check box or radio button: number 1 checked, 0 unchecked, -1 toggled
  HLCS_ACT_TYPE,       // text typed into the control after it takes the focus (its text selected)
  HLCS_ACT_KEY,        // a key to the control: text names it ("UP", "ctrl+a", "shift+TAB", "F4", "x")
  HLCS_ACT_SCROLL,     // number an SB_ code, count repeats (SB_THUMBPOSITION: count is the position)
  HLCS_ACT_HOVER,      // the pointer moves over the control
  HLCS_ACT_PAGE,       // a tab of the sheet: text, or number as index
  HLCS_ACT_OK,         // the OK button (or Enter)
  HLCS_ACT_CANCEL,     // the Cancel button (or Escape)
  HLCS_ACT_ANSWER,     // a message box's button: number its id (IDOK, IDYES, ...)
  HLCS_ACT_WAIT,       // number ms of the machine clock pass, timers delivered in order
  HLCS_ACT_PNG,        // text a PNG file (a host path) showing the modal window, or the target: a control,
                       // or (by controlText) a top-level window of the thread with that title
  HLCS_ACT_PASTE,      // the control pastes (ctrl+V) after it takes the focus; a text, when given, is put
                       // on the clipboard first as another program's copy would put it
  HLCS_ACT_MENU,       // the item of the open pop-up menu to choose: text (ampersands optional), or number
                       // its command id; neither: the menu closes with no choice
} HLCS_USER_ACTION_KIND;

#define HLCS_CLICK_RIGHT 0x1
#define HLCS_CLICK_DOUBLE 0x2
#define HLCS_CLICK_CTRL 0x4
#define HLCS_CLICK_SHIFT 0x8

typedef struct HLCS_USER_ACTION {
  DWORD kind;
  int control;          // the target's control id, or -1 to name it by controlText
  LPCWSTR controlText;  // the target's window text (when control is -1)
  LPCWSTR text;
  int number;
  int count;
  DWORD flags;
  int line;  // the script line, for messages (0: none)
} HLCS_USER_ACTION;

// An agent: fills *next and answers TRUE, or answers FALSE when it has nothing more to do. The
// strings of *next need to stay valid until the next call.
typedef BOOL(CALLBACK* HLCS_USER_AGENT)(void* context, HWND modal, HLCS_USER_ACTION* next);

// Installs an agent on the calling thread (NULL removes it) and forgets the last error.
HLCSAPI void HlcsSetUserAgent(HLCS_USER_AGENT agent, void* context);
// Parses a script (UTF-8, one action a line, '#' comments) and installs it as the thread's agent.
// A bad line fails with "line N: ..." in error and leaves the agent as it was. The syntax:
//   click TARGET [right] [double] [ctrl] [shift]      hover TARGET
//   select TARGET "item text" | #index                 check TARGET [on|off]
//   type TARGET "text"                                 key TARGET KEY
//   scroll TARGET lineup|linedown|pageup|pagedown|top|bottom [times] | thumb POS
//   page "tab text" | #index     ok     cancel     answer ok|cancel|yes|no|abort|retry|ignore|N
//   wait MS (at most 60000)    png "file" [TARGET]   paste TARGET ["text"]
//   menu "item text" | #command | none
// A pop-up menu (TrackPopupMenu) takes the agent's next action when it is a menu action; any
// other action closes the menu with no choice and is taken afterwards.
// TARGET is a control id or a window text in double quotes. A select, check, type, key, scroll or paste aimed at a
// label (a static text) goes to the control it labels, the window after it, as the label's mnemonic moves the focus
// there; a label without a control after it, or whose control is hidden or disabled, fails the step.
HLCSAPI BOOL HlcsSetUserScript(const char* script, char* error, size_t errorSize);
// Takes one action on a modal window now (as the agent's actions are taken); FALSE with the
// reason in error when it cannot be taken.
HLCSAPI BOOL HlcsPerformUserAction(HWND modal, const HLCS_USER_ACTION* action, char* error, size_t errorSize);
// The failed step of the thread's agent ("line 3: click 2007: the control is disabled"); answers
// its length, 0 when no step failed.
HLCSAPI int HlcsGetUserAgentError(char* out, size_t size);
// The script line of the first step the thread's scripted user has not taken (a step a pop-up menu handed back
// counts as not taken): what a script held for windows that closed, or never opened, before it. 0 when every step
// was taken, or the thread's agent is no script.
HLCSAPI int HlcsGetUserScriptLineLeft(void);
// Pictures the scripts' png actions wrote on this thread, in order: the file and the window (a picture that could
// not be written fails its step and is not listed).
HLCSAPI UINT HlcsGetPngRequestCount(void);
HLCSAPI BOOL HlcsGetPngRequest(UINT index, char* file, size_t fileSize, HWND* window);

// The modal windows this thread's modal loops ran (dialog boxes, property sheets, message boxes), in the order they
// opened, each with its caption as its loop began: what the scripted user's actions went to. The caption stays
// valid until HlcsClearModalWindows.
typedef struct HLCS_MODAL_WINDOW {
  HWND window;  // may be destroyed by now
  LPCWSTR caption;
  BOOL propertySheet;  // the loop was a property sheet's (PropertySheetW)
} HLCS_MODAL_WINDOW;
HLCSAPI UINT HlcsGetModalWindowCount(void);
HLCSAPI BOOL HlcsGetModalWindow(UINT index, HLCS_MODAL_WINDOW* out);
HLCSAPI void HlcsClearModalWindows(void);

// ---------------------------------------------------------------------------------------------
// Pictures of windows. Every top-level window draws on its own 32-bit surface; a window's picture
// is its rectangle (frame included) on that surface, after the pending paints of the top-level
// window and everything in it.

// Copies a window's picture, rows top first, each pixel 0x00RRGGBB, into pixels (room for count
// pixels) and its size into *size. Answers the number of pixels of the picture; 0 for an unknown
// window or one of no size. A buffer too small (or NULL) gets nothing.
HLCSAPI UINT HlcsGetWindowPixels(HWND hwnd, DWORD* pixels, UINT count, SIZE* size);
// Writes a window's picture as a PNG file (a host path); FALSE when the window is unknown or the
// file cannot be written.
HLCSAPI BOOL HlcsWriteWindowPng(HWND hwnd, const char* file);

// ---------------------------------------------------------------------------------------------
// The taskbar: a hidden top-level window of class "Shell_TrayWnd" at the given screen rectangle,
// made on the first call and moved by later ones; NULL destroys it. Answers the window (NULL when
// it was destroyed or could not be made).
HLCSAPI HWND HlcsSetTaskbarRect(const RECT* rect);
