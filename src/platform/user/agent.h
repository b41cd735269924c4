// The user agent of a thread: the source of the mouse and keyboard input that modal loops wait for.
#pragma once

#include <functional>
#include <string>

#include "hlcs/user_test.h"
#include "user/user_internal.h"

namespace hlcs::user {

enum class AgentOutcome {
  None,       // the thread has no agent
  Performed,  // an action was taken: its input waits in the queue
  Exhausted,  // the agent has nothing more to do
  Failed,     // an action could not be taken; the agent stops
};

// AskAgent - asks the thread's agent for its next action on the modal window and performs it.
AgentOutcome AskAgent(HWND modal);

// AgentMenuChoice - asks the thread's agent what to choose in an open pop-up menu. A menu action
// goes to choose, which answers true when an item was chosen, or false with why set when the
// choice cannot be made (the agent then stops with that error) or empty for no choice. Any other
// action closes the menu: it is kept and taken at the agent's next turn. False: nothing chosen.
bool AgentMenuChoice(HWND owner, const std::function<bool(const HLCS_USER_ACTION&, std::string&)>& choose);

// RecordModalWindow - notes a modal loop's window, its caption as the loop begins and whether it is a property sheet
// (HlcsGetModalWindow).
void RecordModalWindow(HWND window, bool propertySheet);

// The script line of the first action an agent has not handed out; 0 when it handed out every one.
using AgentLineLeft = int (*)(void* context);

// Installs an agent on the calling thread; owned is kept alive with it (a script agent's script), lineLeft tells a
// script agent's first step not taken.
void InstallAgent(HLCS_USER_AGENT agent, void* context, std::shared_ptr<void> owned, AgentLineLeft lineLeft = nullptr);

}  // namespace hlcs::user
