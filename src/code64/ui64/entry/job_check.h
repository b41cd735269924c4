// The job check the spooler asks before a job goes to the printer, and the match of a job's paper against the
// spooler's forms.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::ui {

// Answers of MatchSpoolerForm.
enum FormMatch : int { kFormMatched = 0, kFormCustomSize = 1, kFormNone = 2 };

// EnumSpoolerForms - the printer's forms (FORM_INFO_1W) in one block the caller frees with core::FreeMem, and
// their count; none when they cannot be had.
FORM_INFO_1W* EnumSpoolerForms(HANDLE printer, DWORD* count);
// MatchSpoolerForm - matches the DEVMODE's paper to a spooler form by size (within 1 mm), else by number, else
// by name; a match writes the form's name, number and size into the DEVMODE. Fields beyond its dmSize are
// neither read nor written. `form` (optional) receives the matched form's record.
int MatchSpoolerForm(HANDLE printer, DEVMODEW* dm, FORM_INFO_1W* form);

}  // namespace hlcs::ui
