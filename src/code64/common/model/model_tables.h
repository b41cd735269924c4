// Name tables of the model-description statements (type names, flag names, operators, alert styles).
#pragma once

#include "model/model_text.h"

namespace hlcs::core {

extern const NameTableRow kUiTypeTable[];
extern const NameTableRow kCharsetTable[];
extern const NameTableRow kDisplayTable[];
extern const NameTableRow kBooleanTable[];
extern const NameTableRow kCommandPositionTable[];
extern const NameTableRow kCommandLineKindTable[];
extern const NameTableRow kCommandEntryTable[];
extern const NameTableRow kOperatorTable[];
extern const NameTableRow kAlertIconTable[];
extern const NameTableRow kAlertButtonTable[];
extern const NameTableRow kAlertModeTable[];

}  // namespace hlcs::core
