// User input: the queue of mouse and keyboard events and their routing to windows.
#pragma once

#include <functional>

#include "user/user_internal.h"

namespace hlcs::user {

// Queues an event of the user (the agent's actions) on the calling thread.
void QueueInput(RawInput e);

// The first queued event as the window message it becomes (hit test, capture, focus); false when
// nothing is queued or the first event's message does not fit. Events that reach no window are
// dropped on the way.
bool PeekInput(ThreadState& t, MSG& out, const std::function<bool(const MSG&)>& fits, bool remove);

// The window under a screen point as mouse input sees it: visible windows only, disabled child
// windows passed over, HTTRANSPARENT answers passing the point on. hit receives the answer.
HWND HitTestPoint(POINT screen, int& hit);

}  // namespace hlcs::user
