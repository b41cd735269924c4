// Modal loops: dialog boxes, property sheets and message boxes run their window until it ends.
#pragma once

#include <functional>

#include "user/user_internal.h"

namespace hlcs::user {

struct ModalFrame {
  HWND window = nullptr;                    // the modal window the user agent acts on
  bool propertySheet = false;               // the window is a property sheet's (PropertySheetW)
  std::function<bool()> ended;              // the loop stops when this answers true
  std::function<bool(MSG&)> preTranslate;   // e.g. IsDialogMessage; true: the message was handled
  std::function<void()> idle;               // e.g. WM_ENTERIDLE to the owner
  std::function<bool()> ownInput;           // input of the window's own before the agent's (true: some came)
  // Ends the loop as Cancel: attempt 0 the way the user would (Escape, the Cancel button),
  // later attempts by force.
  std::function<void(int attempt)> cancel;
};

// RunModal - pumps the calling thread's queue until the frame ends. When nothing is left to
// retrieve, the thread's user agent is asked for input; without one (or when it has nothing
// more, or a step failed) the frame is cancelled.
void RunModal(ModalFrame& f);

// The window of the innermost modal loop of a thread, else its active window.
HWND InnermostModalWindow(ThreadState& t);

}  // namespace hlcs::user
