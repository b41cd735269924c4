// Least bodies of set-up steps that other set-up files build, until they land.
#include "setup/pending_server.h"

namespace hlcs::ui {

// TODO(setup/first_use.cpp): the install stamps decide the state; until then every user's copy counts as current.
int ReadInstallState(HANDLE, uint16_t* state, const PRINTER_INFO_2W*) { return state ? (*state = 0, 1) : 0; }

}  // namespace hlcs::ui
