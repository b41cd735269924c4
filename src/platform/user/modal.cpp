// The modal loop shared by dialog boxes, property sheets and message boxes.
#include "user/modal.h"

#include "user/agent.h"

namespace hlcs::user {

void RunModal(ModalFrame& f) {
  ThreadState& t = Me();
  t.modal.push_back(&f);
  RecordModalWindow(f.window, f.propertySheet);
  int cancelAttempt = 0;
  while (!f.ended()) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit request stays for the loop outside; this one ends as cancelled.
        PostQuitMessage(int(m.wParam));
        f.cancel(1);
        continue;
      }
      if (!f.preTranslate || !f.preTranslate(m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (f.idle) f.idle();
    if (f.ownInput && f.ownInput()) continue;
    if (AskAgent(f.window) == AgentOutcome::Performed) continue;
    f.cancel(cancelAttempt++);
  }
  t.modal.pop_back();
}

HWND InnermostModalWindow(ThreadState& t) {
  for (auto it = t.modal.rbegin(); it != t.modal.rend(); ++it)
    if (IsWindow((*it)->window)) return (*it)->window;
  return t.active;
}

}  // namespace hlcs::user
