// The window system's own state: windows, classes, thread queues and the helpers every user file shares.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "user/rect_set.h"
#include "win/windows.h"

namespace hlcs::user {

// Per-window state of a class (a control's items, a dialog's font, a sheet's pages). Held by
// shared pointer so that a window procedure keeps it alive while the window is destroyed under it.
struct WindowData {
  virtual ~WindowData() = default;
};

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;  // null for the system classes
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menuName = nullptr;
  std::u16string menuText;
  bool system = false;
  std::vector<uint8_t> extra;
};

// The scroll bar of a window (WS_HSCROLL / WS_VSCROLL) or of a SCROLLBAR control.
struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrows = ESB_ENABLE_BOTH;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD thread = 0;
  HWND parent = nullptr;           // child windows
  HWND owner = nullptr;            // top-level windows
  std::vector<HWND> children;      // z-order, the top one first
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  RECT rect{};                     // in the parent's client coordinates (screen for top-level windows)
  RECT client{};                   // the client area in window coordinates
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  std::map<std::u16string, HANDLE> props;
  RectSet update;                  // client coordinates
  bool erase = false;
  bool internalPaint = false;
  bool frameDirty = false;         // the frame (non-client area) waits for WM_NCPAINT
  bool frameActive = false;        // the caption is drawn as the active window's
  HICON iconBig = nullptr;         // WM_SETICON's icons, shown in the caption
  HICON iconSmall = nullptr;
  ScrollState hscroll, vscroll;
  std::shared_ptr<WindowData> data;
  bool destroying = false;
  bool created = false;
};

// A message sent from another thread, waiting for its receiver.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

// One event of the user's mouse or keyboard, routed to a window when the queue reaches it.
enum class InputKind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp };
struct RawInput {
  InputKind kind;
  int button = 0;       // 0 left, 1 right
  POINT pt{};           // screen
  UINT vk = 0;
  WCHAR ch = 0;         // VK_PACKET
  bool doubleClick = false;
  uint64_t seq = 0;     // identity while the event waits
  bool routed = false;  // msg is the window message it became
  MSG msg{};
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  ULONGLONG due;
  TIMERPROC proc;
};

struct ModalFrame;
struct AgentSlot;

struct ThreadState {
  DWORD id = 0;
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  std::deque<std::shared_ptr<SentMessage>> inbox;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  int sendDepth = 0;
  DWORD messageTime = 0;
  POINT messagePos{};
  std::vector<ModalFrame*> modal;  // innermost last
  std::shared_ptr<AgentSlot> agent;
  std::condition_variable_any wake;
};

// The whole window system behind one lock. The lock is never held while a window procedure runs.
struct Store {
  std::recursive_mutex mu;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // z-order, the top one first
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::map<DWORD, std::shared_ptr<ThreadState>> threads;
  uintptr_t nextHandle = 0x20010;
  ATOM nextAtom = 0xC000;
  POINT cursorPos{};
  HCURSOR cursor = nullptr;
  BYTE keys[256] = {};
  HWND foreground = nullptr;
};

Store& S();
using Guard = std::lock_guard<std::recursive_mutex>;

// The window behind a handle, or null (the caller sets ERROR_INVALID_WINDOW_HANDLE when it
// answers the caller).
std::shared_ptr<Window> Find(HWND hwnd);
std::shared_ptr<Window> FindOrFail(HWND hwnd);
template <class T>
std::shared_ptr<T> DataOf(HWND hwnd) {
  auto w = Find(hwnd);
  return w ? std::dynamic_pointer_cast<T>(w->data) : nullptr;
}
void SetData(HWND hwnd, std::shared_ptr<WindowData> data);

// The calling thread's queue (created on first use) and another thread's (or null).
ThreadState& Me();
std::shared_ptr<ThreadState> ThreadOf(DWORD id);

// Geometry (lock held or not; the lock is taken).
POINT ClientOrigin(HWND hwnd);        // screen position of the client area's top-left
RECT WindowScreenRect(HWND hwnd);
RECT ClientScreenRect(HWND hwnd);
RECT NonClientInsets(DWORD style, DWORD exStyle);  // widths of the frame on each side

// True when the window and all its ancestors are visible.
bool IsReallyVisible(HWND hwnd);
// The siblings list a window lives in (lock held).
std::vector<HWND>& SiblingsOf(Window& w);

// Messages.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_COMMAND from a control to its parent.
void Notify(HWND control, UINT code);
// Runs sent messages from other threads waiting for this thread.
void ServeInbox(ThreadState& t);
// Pumps the calling thread's queue until it holds nothing to retrieve (no agent is asked).
void PumpUntilIdle();
// Wakes a thread waiting for its queue.
void Wake(DWORD thread);

// Painting.
// The window and everything below it wait for a whole repaint, frames included.
void InvalidateAll(HWND hwnd, bool erase);
// An area of a window's client area (client coordinates) waits for repainting, with the parts of
// its children that lie under it unless the window clips its children.
void InvalidateClientArea(HWND hwnd, const RECT& area, bool erase);
// The first window of the thread (parents before children, lower siblings before higher ones)
// that needs painting, or null.
HWND NextPaintWindow(ThreadState& t, HWND filter);
void ValidateAll(HWND hwnd);
// Sends WM_NCPAINT when the window's frame waits for it.
void PaintFrameIfDue(HWND hwnd);
// True when the window's client area waits for WM_PAINT.
bool ClientNeedsPaint(HWND hwnd);

// Focus and capture bookkeeping when a window goes away or is hidden or disabled.
void ForgetWindowInput(HWND hwnd);

// The low 16 bits of a coordinate or code, as the message parameters carry them.
inline WORD Word16(long long v) { return WORD(v & 0xFFFF); }

// Text helpers.
std::u16string Lower(std::u16string_view s);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// A resource name as text: "#123" for an ordinal.
std::u16string NameText(LPCWSTR name);
// Copies text into a caller buffer of max characters (terminated); answers the characters copied.
int CopyOut(const std::u16string& text, LPWSTR out, int max);

// Registers the system classes once (BUTTON, EDIT, ..., the dialog class, the common controls).
void EnsureSystemClasses();
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);

// The window procedures of the system classes.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace hlcs::user
