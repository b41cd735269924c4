// A scripted user walking a printer's sheets and the dialogs they open, for tests that look at each window it meets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hlcs/user_test.h"
#include "win/windows.h"

namespace hlcs::test {

// WindowText - a window's text.
inline std::u16string WindowText(HWND h) {
  WCHAR buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

// One step of the scripted user: an action of hlcs/user_test.h with its control, number and text.
struct WalkStep {
  DWORD kind;
  int control = -1, number = 0;
  const char16_t* text = nullptr;
};

// SheetWalk - the scripted user: it answers the message boxes (a new printer's first device sheet tells of its
// presets), shows every other window it meets to Look, then takes the next step; the walk ends after the last.
class SheetWalk {
 public:
  virtual ~SheetWalk() = default;

  // Run - the steps on the printer's document sheet, or on its device sheet; the agent's error, empty when every
  // step could be taken.
  std::string Run(HANDLE printer, std::u16string name, std::vector<WalkStep> steps, bool device = false) {
    steps_ = std::move(steps);
    next_ = 0;
    HlcsSetUserAgent(Agent, this);
    if (device) {
      PrinterProperties(nullptr, printer);
    } else {
      std::vector<uint64_t> out(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0) / 8 + 1);
      DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                          DM_IN_PROMPT | DM_OUT_BUFFER);
    }
    char error[256] = {};
    HlcsGetUserAgentError(error, sizeof error);
    HlcsSetUserAgent(nullptr, nullptr);
    return error;
  }
  // Whether the last run took all its steps.
  bool TookEveryStep() const { return next_ == steps_.size(); }

 protected:
  // Look - the window in front before each step: the modal window, its tab control when it is a sheet, and the page
  // it shows (the dialog itself when it is no sheet). It may take steps of its own kinds (those after next_).
  virtual void Look(HWND modal, HWND tab, HWND shown) = 0;

  std::vector<WalkStep> steps_;
  size_t next_ = 0;

 private:
  static BOOL CALLBACK Agent(void* context, HWND modal, HLCS_USER_ACTION* action) {
    auto* walk = static_cast<SheetWalk*>(context);
    *action = HLCS_USER_ACTION{};
    action->control = -1;
    if (GetPropW(modal, u"HlcsMessageBox")) {
      action->kind = HLCS_ACT_ANSWER;
      action->number = IDOK;
      return TRUE;
    }
    HWND tab = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETTABCONTROL, 0, 0));
    HWND shown = tab ? reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETCURRENTPAGEHWND, 0, 0)) : modal;
    walk->Look(modal, tab, shown);
    if (walk->next_ >= walk->steps_.size()) return FALSE;
    const WalkStep& step = walk->steps_[walk->next_++];
    action->kind = step.kind;
    action->control = step.control;
    action->number = step.number;
    action->text = reinterpret_cast<LPCWSTR>(step.text);
    return TRUE;
  }
};

}  // namespace hlcs::test
