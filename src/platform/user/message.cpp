// Messages: sending (also between threads), posting, retrieval in Windows' order, dispatch, translation and timers.
#include <algorithm>
#include <chrono>
#include <optional>

#include "user/agent.h"
#include "user/input.h"
#include "user/modal.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

using namespace std::chrono_literals;

// Marks a WM_PAINT that the queue made (not one that was posted).
constexpr DWORD kGeneratedPaint = 0x50414E54;

// Two zeros mean no filter. A zero minimum with a nonzero maximum is an ordinary range.
bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// A null filter takes everything, -1 only messages without a window, and a window takes its own
// messages and those of its descendants.
bool HwndFits(HWND filter, HWND hwnd) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

// Sends to a window of another thread: the message waits in that thread's inbox; meanwhile this
// thread serves messages sent to it, so that two threads sending to each other do not lock up.
LRESULT SendAcross(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto target = ThreadOf(w->thread);
  if (!target) return 0;
  // Shared by both sides, so the receiver can still write the result after a sender has stopped
  // waiting.
  auto m = std::make_shared<SentMessage>(SentMessage{w->handle, msg, wParam, lParam});
  ThreadState& me = Me();
  {
    Guard g(S().mu);
    target->inbox.push_back(m);
  }
  target->wake.notify_all();
  // The mutex is recursive, but waiting releases only this one level. A caller that already held
  // it would keep the receiver from ever finishing, so S().mu must not be held here.
  std::unique_lock<std::recursive_mutex> lock(S().mu);
  while (!m->done) {
    if (!me.inbox.empty()) {
      // Serving runs window procedures, which must not happen under the lock.
      lock.unlock();
      ServeInbox(me);
      lock.lock();
      continue;
    }
    if (!S().threads.count(w->thread)) break;  // the receiver ended
    // The short limit makes the loop look again for an ended receiver even when nobody notifies
    // it.
    me.wake.wait_for(lock, 20ms);
  }
  return m->result;
}

// Finds the next message to retrieve, in Windows' order: sent messages (served at once),
// posted messages, user input, WM_QUIT, WM_PAINT, WM_TIMER.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, UINT remove) {
  ThreadState& t = Me();
  // Sent messages are served on every retrieval, even a peek whose filter matches nothing, so any
  // peek can run window procedures.
  ServeInbox(t);
  {
    Guard g(S().mu);
    for (auto it = t.posted.begin(); it != t.posted.end(); ++it) {
      // Messages that do not fit stay where they are, so a later call with a wider filter still
      // gets them in order.
      if (!HwndFits(filter, it->hwnd) || !InRange(it->message, min, max)) continue;
      *out = *it;
      if (remove & PM_REMOVE) t.posted.erase(it);
      return true;
    }
  }
  MSG input;
  // Called without the lock, because routing input sends messages to windows.
  if (PeekInput(t, input, [&](const MSG& m) { return HwndFits(filter, m.hwnd) && InRange(m.message, min, max); },
                (remove & PM_REMOVE) != 0)) {
    *out = input;
    return true;
  }
  {
    Guard g(S().mu);
    // WM_QUIT is a flag, not a queue entry. Posted messages and input that fit the filter come out
    // first, even those that arrived after PostQuitMessage, and a filter on a real window holds it
    // back.
    if (t.quit && (!filter || filter == reinterpret_cast<HWND>(-1)) && InRange(WM_QUIT, min, max)) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(t.quitCode), 0, GetTickCount(), S().cursorPos, 0};
      if (remove & PM_REMOVE) t.quit = false;
      return true;
    }
  }
  if (InRange(WM_PAINT, min, max)) {
    // No WM_PAINT sits in the queue: it is made here when a window needs one, and the mark in its
    // last field lets DispatchMessageW know it.
    if (HWND p = NextPaintWindow(t, filter)) {
      *out = MSG{p, WM_PAINT, 0, 0, GetTickCount(), S().cursorPos, kGeneratedPaint};
      return true;
    }
  }
  if (InRange(WM_TIMER, min, max)) {
    Guard g(S().mu);
    // Among the timers that have run out and fit the filter, the one due longest ago goes first.
    ULONGLONG now = GetTickCount64();
    Timer* best = nullptr;
    for (Timer& tm : t.timers)
      if (tm.due <= now && HwndFits(filter, tm.hwnd) && (!best || tm.due < best->due)) best = &tm;
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), DWORD(now), S().cursorPos, 0};
      // The next interval counts from now, so missed ticks are not made up: a 100 ms timer due at
      // 1000 and retrieved at 1350 is due again at 1450. A peek without PM_REMOVE leaves it due.
      if (remove & PM_REMOVE) best->due = now + best->interval;
      return true;
    }
  }
  return false;
}

// The machine-clock time of the next timer of the thread, if any.
std::optional<ULONGLONG> NextTimerDue(ThreadState& t) {
  Guard g(S().mu);
  std::optional<ULONGLONG> due;
  for (const Timer& tm : t.timers)
    if (!due || tm.due < *due) due = tm.due;
  return due;
}

// Waits a little for something to arrive: a post or sent message from another thread, the
// real clock reaching a timer, or another thread moving the held clock.
void WaitForQueue(ThreadState& t) {
  auto due = NextTimerDue(t);
  auto wait = 50ms;
  if (due) {
    ULONGLONG now = GetTickCount64();
    // Waits 12 ms for a timer 12 ms away, but no longer than 50 ms for one further off.
    if (*due > now) wait = std::min<std::chrono::milliseconds>(wait, std::chrono::milliseconds(*due - now));
    else wait = 1ms;
  }
  std::unique_lock<std::recursive_mutex> lock(S().mu);
  // Checked under the lock that posters hold while they add to a queue, so a message that came
  // just before is seen here and not slept through.
  if (t.posted.empty() && t.inbox.empty() && t.input.empty() && !t.quit) t.wake.wait_for(lock, wait);
}

// The character a key produces, 0 for none.
WCHAR KeyChar(UINT vk, DWORD packet) {
  // The character travels with the message, in the field RouteKey filled from the event.
  if (vk == VK_PACKET) return WCHAR(packet);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl) return WCHAR(vk - 'A' + 1);
    // Key codes of letters are the upper-case characters; adding 32 gives the lower case, 0x41
    // becoming 0x61.
    return WCHAR(shift ? vk : vk + 32);
  }
  if (vk >= '0' && vk <= '9') return ctrl ? 0 : WCHAR(vk);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

}  // namespace

// Takes one message at a time and removes it before its handler runs, so a handler that comes back
// here serves the remaining ones and not its own again.
void ServeInbox(ThreadState& t) {
  for (;;) {
    std::shared_ptr<SentMessage> m;
    {
      Guard g(S().mu);
      if (t.inbox.empty()) return;
      m = t.inbox.front();
      t.inbox.pop_front();
    }
    // If the window has gone meanwhile, Send returns 0 and the message is still marked done, which
    // releases the sender.
    LRESULT r = Send(m->hwnd, m->msg, m->wParam, m->lParam);
    {
      Guard g(S().mu);
      m->result = r;
      m->done = true;
      // Wakes all threads, the sender among them; each checks its own condition again.
      for (auto& [id, th] : S().threads) th->wake.notify_all();
    }
  }
}

void Wake(DWORD thread) {
  if (auto t = ThreadOf(thread)) t->wake.notify_all();
}

// Calls the window procedure directly on the window's own thread and goes through SendAcross
// otherwise. Callers must not hold S().mu, because the procedure may run for long or wait for
// another thread.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  if (w->thread != GetCurrentThreadId()) return SendAcross(w, msg, wParam, lParam);
  WNDPROC proc;
  {
    Guard g(S().mu);
    // Read under the lock but called outside it.
    proc = w->proc;
  }
  if (!proc) return 0;
  ThreadState& t = Me();
  ++t.sendDepth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --t.sendDepth;
  return r;
}

bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return false;
    thread = w->thread;
    auto t = ThreadOf(thread);
    if (!t) return false;
    // Time and cursor position are those of the posting, not of the retrieval.
    t->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), S().cursorPos, 0});
  }
  // Done after the lock is released, so the woken thread does not run straight into it.
  Wake(thread);
  return true;
}

// Tells the parent at once, in the caller's thread order: the low word is the control's id, the
// high word the code. A control without a parent stays silent.
void Notify(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (parent) Send(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

void PumpUntilIdle() {
  MSG m;
  while (Retrieve(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Retrieving WM_QUIT cleared the flag; it is set again so that the outer message loop still
      // ends.
      PostQuitMessage(int(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // A copy, because the handlers may create or destroy top-level windows while the loop runs.
    std::vector<HWND> all;
    {
      Guard g(S().mu);
      all = S().topLevel;
    }
    for (HWND h : all) Send(h, msg, wParam, lParam);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam);
}

HLCSAPI LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                           DWORD_PTR* result) {
  // Checked up front so that 0 means a bad window; the message's own result, which may also be 0,
  // goes to *result.
  if (!FindOrFail(hwnd)) return 0;
  LRESULT r = Send(hwnd, msg, wParam, lParam);
  if (result) *result = DWORD_PTR(r);
  return 1;
}

HLCSAPI BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> all;
    {
      Guard g(S().mu);
      all = S().topLevel;
    }
    for (HWND h : all) Post(h, msg, wParam, lParam);
    return TRUE;
  }
  return Post(hwnd, msg, wParam, lParam);
}

HLCSAPI BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (threadId == GetCurrentThreadId()) Me();
  {
    Guard g(S().mu);
    auto t = ThreadOf(threadId);
    if (!t) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    t->posted.push_back(MSG{nullptr, msg, wParam, lParam, GetTickCount(), S().cursorPos, 0});
  }
  Wake(threadId);
  return TRUE;
}

HLCSAPI void WINAPI PostQuitMessage(int exitCode) {
  ThreadState& t = Me();
  Guard g(S().mu);
  // Calling this again before WM_QUIT is retrieved only replaces the code: one WM_QUIT comes out,
  // with the last one.
  t.quit = true;
  t.quitCode = exitCode;
}

HLCSAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  MSG m;
  if (!Retrieve(&m, hwnd, filterMin, filterMax, removeMsg)) return FALSE;
  ThreadState& t = Me();
  // Recorded for GetMessageTime and GetMessagePos, also when the message stays in the queue.
  t.messageTime = m.time;
  t.messagePos = m.pt;
  if (msg) *msg = m;
  return TRUE;
}

HLCSAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadState& t = Me();
  for (;;) {
    if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // The agent is asked only once nothing fitting is left to retrieve. After an action the loop
    // looks again at once, since it probably queued something; otherwise it waits.
    if (AskAgent(InnermostModalWindow(t)) != AgentOutcome::Performed) WaitForQueue(t);
  }
}

HLCSAPI BOOL WINAPI WaitMessage(void) {
  ThreadState& t = Me();
  MSG m;
  while (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) WaitForQueue(t);
  return TRUE;
}

HLCSAPI DWORD WINAPI GetQueueStatus(UINT flags) {
  ThreadState& t = Me();
  Guard g(S().mu);
  DWORD have = 0;
  if (!t.posted.empty()) have |= QS_POSTMESSAGE;
  if (!t.input.empty()) have |= QS_KEY | QS_MOUSEBUTTON;
  if (!t.inbox.empty()) have |= QS_SENDMESSAGE;
  if (NextPaintWindow(t, nullptr)) have |= QS_PAINT;
  ULONGLONG now = GetTickCount64();
  for (const Timer& tm : t.timers)
    if (tm.due <= now) have |= QS_TIMER;
  have &= flags;
  // Both halves carry the same bits: a pending QS_PAINT alone gives 0x00200020.
  return MAKELONG(have, have);
}

HLCSAPI BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR ch = KeyChar(UINT(msg->wParam), msg->lPrivate);
  if (ch) {
    ThreadState& t = Me();
    Guard g(S().mu);
    // The character keeps the key's window, time and position, and becomes WM_SYSCHAR when the key
    // came as WM_SYSKEYDOWN.
    MSG c{msg->hwnd, UINT(msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR), ch, msg->lParam, msg->time, msg->pt, 0};
    // The character comes before anything posted after the key.
    t.posted.push_front(c);
  }
  // TRUE means a key-down message was seen, even if the key produces no character.
  return TRUE;
}

HLCSAPI LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure. This comes before the window test
  // because thread timers have no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = FindOrFail(msg->hwnd);
  if (!w) return 0;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  // The mark tells a WM_PAINT made by Retrieve from a posted one, which goes to the window without
  // the steps below.
  const bool generatedPaint = msg->message == WM_PAINT && msg->lPrivate == kGeneratedPaint;
  // A paint the system generated draws the frame first; a frame alone needs no WM_PAINT.
  if (generatedPaint) {
    PaintFrameIfDue(msg->hwnd);
    if (!ClientNeedsPaint(msg->hwnd)) return 0;
  }
  LRESULT r = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window that leaves its update region after WM_PAINT would get WM_PAINT forever and no
  // modal loop would ever be idle: its region is dropped.
  if (generatedPaint) {
    Guard g(S().mu);
    // Looked up again because the handler may have destroyed the window.
    if (auto again = Find(msg->hwnd); again && (!again->update.Empty() || again->internalPaint)) ValidateAll(msg->hwnd);
  }
  return r;
}

HLCSAPI BOOL WINAPI InSendMessage(void) { return FALSE; }

HLCSAPI BOOL WINAPI ReplyMessage(LRESULT) { return FALSE; }

HLCSAPI DWORD WINAPI GetMessageTime(void) { return Me().messageTime; }

HLCSAPI DWORD WINAPI GetMessagePos(void) {
  POINT p = Me().messagePos;
  return DWORD(MAKELONG(Word16(p.x), Word16(p.y)));
}

HLCSAPI UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadState& t = Me();
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    if (w->thread != t.id) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // An interval of 0 is raised to USER_TIMER_MINIMUM, so no timer is due again at the moment it is
  // set.
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  Guard g(S().mu);
  ULONGLONG due = GetTickCount64() + elapse;
  if (!hwnd) {
    // Thread timers get their own id unless an existing one is named.
    auto it = std::find_if(t.timers.begin(), t.timers.end(), [&](const Timer& tm) { return !tm.hwnd && tm.id == id; });
    // An id of 0 does not name an existing timer, so it leads to a new one.
    if (id && it != t.timers.end()) {
      *it = Timer{nullptr, id, elapse, due, proc};
      return id;
    }
    // Shared by all threads under the lock, so ids made here differ between threads too; the first
    // is 0x7FFF.
    static UINT_PTR next = 0x7FFE;
    UINT_PTR nid = ++next;
    t.timers.push_back(Timer{nullptr, nid, elapse, due, proc});
    return nid;
  }
  auto it = std::find_if(t.timers.begin(), t.timers.end(), [&](const Timer& tm) { return tm.hwnd == hwnd && tm.id == id; });
  // Setting a window's timer again replaces interval, due time and callback, and the old countdown
  // is lost.
  if (it != t.timers.end()) *it = Timer{hwnd, id, elapse, due, proc};
  else t.timers.push_back(Timer{hwnd, id, elapse, due, proc});
  // 0 would mean failure, so a timer with id 0 answers 1; it is still stored, and killed, under 0.
  return id ? id : 1;
}

HLCSAPI BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  ThreadState& t = Me();
  Guard g(S().mu);
  // Window and id must both match. A thread timer is found with a null window and the id SetTimer
  // returned.
  auto it = std::find_if(t.timers.begin(), t.timers.end(), [&](const Timer& tm) { return tm.hwnd == hwnd && tm.id == id; });
  if (it == t.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.timers.erase(it);
  return TRUE;
}
