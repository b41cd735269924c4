// The rule-module events and commands by name (record/tables/module_events.def), and the parameter blocks
// the events carry.
#pragma once

#include <cstdint>

#include "record/symbols.h"
#include "win/devmode.h"

namespace hlcs::core {

namespace ModuleEvent {
enum Id : int {
#define MODULE_EVENT(number, ident) ident = number,
#include "record/tables/module_events.def"
};
}  // namespace ModuleEvent

namespace ModuleCommand {
enum Id : uint16_t {
#define MODULE_COMMAND(number, ident) ident = number,
#include "record/tables/module_events.def"
};
}  // namespace ModuleCommand

struct SettingsRecord;

// The property-sheet engine's rows as the modules see them: the session's own page and control rows
// (record/symbols.h), of which the modules read a control's id and state word and a page's id and flags.
using ModuleControlRow = UiControl;
using ModulePageRow = UiPage;
// Parameter of event ControlRefresh: a control being refreshed on its page.
struct ControlRefreshParameter {
  ModuleControlRow* control;
  const ModulePageRow* page;
  int32_t result;
};
// Parameter of event DeviceRecordOpened: the record of an opened sheet and the answer.
struct DeviceRecordParameter {
  SettingsRecord* record;
  int32_t result;
};
// Parameter of event ResolutionProposal: the model default of a descriptor row's setting.
struct RowDefaultParameter {
  const void* devmode;
  const SettingRow* row;
  uint32_t value;
};
// Parameter of event PageControlRefresh: a control of a page being refreshed.
struct PageControlParameter {
  const ModulePageRow* page;
  ModuleControlRow* control;
};
// The parameter of rule-module event DisplayString: a display string the modules fill (colour-profile names).
struct DisplayStringRequest {
  uint16_t stringId;
  char16_t* buffer;
  int capacity;  // characters of buffer
};
// Parameter of the paper-inch control events (InchEditRead to InchSpinWrite, InchControlLimits,
// InchEditHandled, InchSpinFromDots).
struct PaperInchControlParameter {
  const ModuleControlRow* control;
  int64_t value;
  int64_t second;
  int64_t found;
};
// Parameter of event InchSlotsApply: the page of the changed control and the model item it is bound to.
struct InchSlotsParameter {
  const ModulePageRow* page;
  const uint8_t* item;
};
// Parameter of events CustomSizeTaken and PublicPaperSize: the public DEVMODE and, for PublicPaperSize,
// whether the module handled it.
struct PaperInchDevmodeParameter {
  DEVMODEW* devmode;
  int64_t handled;
};
// Parameter of event CmmIniCopy: copy the list header between two settings INI files.
struct CmmIniCopyParameter {
  const char16_t* source;
  const char16_t* destination;
  int32_t keep;
};
// Parameter of event SamplePicture: the brightness of a sample picture.
struct SamplePictureParameter {
  const ModuleControlRow* control;
  uint16_t pictureId;
  uint64_t value;
};
// Parameter of event PagePreview: the page picture being composed, its preview size in pixels, the DC drawn into
// (or none), the picture's rectangle and the row of the picture table of the option value (0 without one).
struct PagePreviewParameter {
  const ModuleControlRow* control;
  int64_t width;
  int64_t height;
  HDC dc;
  const RECT* rect;
  uint64_t pictureRow;
};
// Parameter of event JobCodeVersionText: the driver-version text a module may change before it is written.
struct JobCodeTextParameter {
  char16_t* buffer;
  int32_t capacity;  // characters of buffer
};
// Parameter of events BundlePresetsWritten and BundleQualitiesWritten: the path of the bundle's main file.
struct BundleFileParameter {
  const char16_t* mainPath;
};
// Parameter of event ScrollDirection: the direction of a scroll bar.
struct ScrollDirectionParameter {
  const ModuleControlRow* control;
  uint64_t reverse;
};

}  // namespace hlcs::core
