// The deliverables' variant tables, compiled into the core's tests so that each library's differences are tested
// as its deliverable fills them.
#include "../../../src/code64/exclude/core_variant.cpp"
#include "../../../src/code64/gr64/core_variant.cpp"
#include "../../../src/code64/ui64/colour_profile_check.cpp"
#include "../../../src/code64/ui64/core_variant.cpp"
#include "../../../src/code64/ui64/engine/feature_rows.cpp"
#include "../../../src/code64/ui64/engine/format_text.cpp"
#include "../../../src/code64/ui64/engine/message_boxes.cpp"
#include "../../../src/code64/ui64/pictures/picture_buffer.cpp"
#include "../../../src/code64/ui64/quality_sets.cpp"
#include "../../../src/code64/ui64/setup/application_request.cpp"
#include "../../../src/code64/ui64/setup/device_options.cpp"
#include "../../../src/code64/ui64/setup/job_info.cpp"
#include "../../../src/code64/ui64/setup/printer_data_values.cpp"
#include "../../../src/code64/ui64/setup/user_code.cpp"
#include "library_variants.h"
#include "modules/admin_lock_module.h"
#include "record/variant.h"
#include "session/process.h"

// The feature pages' procedures work with the page engine, which these tests do not link; the rows are what they
// look at.
namespace hlcs::ui {
// The included ui64 sources refer to these functions by exact signature. A stub whose parameter
// list differed would only add an overload, and the one referred to would stay unresolved at link
// time. Parameters stay unnamed because a plain stub looks at none of them and answers 0.
int ColorMatchingPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int ColorMatchingModuleUiCommand(SettingsSession*, uint16_t, void*) { return 0; }
int ChapterModuleUiCommand(SettingsSession*, uint16_t, void*) { return 0; }
int ChapterModuleUiEvent(SettingsSession*, int, void*, void*) { return 0; }
int ChapterPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int PaperSizeModuleUiCommand(SettingsSession*, uint16_t, void*) { return 0; }
int PaperSizePageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int FontSubstPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int DeviceOptionPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int JobTypePageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int LockPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
// Unlike the plain stubs around it, this one passes command and data unchanged to the core's lock
// module, so a test that reaches it through a feature row gets the core's real answer and not a
// fixed 0.
int LockModuleUiCommand(SettingsSession* s, uint16_t command, void* data) {
  return core::AdminLockModuleCommand(s, command, data);
}
int LockModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data) {
  return core::AdminLockModuleEvent(s, event, parameter, data);
}
// The job type rows are served by the core's separation sheet module. The command and its data go
// through untouched, and so does the result, as with the event handler below.
int JobTypeModuleUiCommand(SettingsSession* s, uint16_t command, void* data) {
  return core::SeparationSheetModuleCommand(s, command, data);
}
int JobTypeModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data) {
  return core::SeparationSheetModuleEvent(s, event, parameter, data);
}
int PresetPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int PresetModuleUiEvent(SettingsSession*, int, void*, void*) { return 0; }
int StatusPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int WatermarkPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
int WatermarkModuleUiEvent(SettingsSession*, int, void*, void*) { return 0; }
}  // namespace hlcs::ui

namespace hlcs::test {

// The form starts value-initialised, so a member not copied here keeps its default, and that is
// how the services stay out. The list is kept by hand: a data field added to CoreVariant needs its
// line here too, or tests of a library see the default instead of that library's value.
core::CoreVariant LibraryForm(const core::CoreVariant& v) {
  core::CoreVariant form{};
  form.copyPages = v.copyPages;
  form.keepWorkBlockOfStoredDevmode = v.keepWorkBlockOfStoredDevmode;
  form.defaultsOverrideLocks = v.defaultsOverrideLocks;
  form.detectCompanionToolsAtBuild = v.detectCompanionToolsAtBuild;
  form.commonBlockMark = v.commonBlockMark;
  form.commonBlockVersion = v.commonBlockVersion;
  form.keepIncomingCompanionState = v.keepIncomingCompanionState;
  form.judgeApplicationValues = v.judgeApplicationValues;
  form.applicationQualityIsStored = v.applicationQualityIsStored;
  form.skipStoredQualityName = v.skipStoredQualityName;
  form.paperInPageOrientation = v.paperInPageOrientation;
  form.publicPaperKeepsTurn = v.publicPaperKeepsTurn;
  form.sameSizeOutputCopiesSourceDots = v.sameSizeOutputCopiesSourceDots;
  form.customExtentTurnsInLandscape = v.customExtentTurnsInLandscape;
  form.outputExtentTurnsWithEntry = v.outputExtentTurnsWithEntry;
  form.customSizeNamesFromUser = v.customSizeNamesFromUser;
  form.stampKeepsWatermarkLines = v.stampKeepsWatermarkLines;
  form.restoreKeepsAdjustMode = v.restoreKeepsAdjustMode;
  form.chapterValidationSkipsKind = v.chapterValidationSkipsKind;
  form.customMediumNameWhole = v.customMediumNameWhole;
  form.sheetEventsOff = v.sheetEventsOff;
  return form;
}

// The first call builds all four forms, whichever library is asked for, and later calls only pick
// one. As function-local statics they live until the program ends, so a caller may keep the
// reference or its address.
const core::CoreVariant& FormOf(Library library) {
  static const core::CoreVariant kCore{};
  static const core::CoreVariant kUi = LibraryForm(hlcs::ui::kCoreVariant);
  static const core::CoreVariant kGr = LibraryForm(hlcs::gr::kCoreVariant);
  static const core::CoreVariant kExc = LibraryForm(hlcs::exc::kCoreVariant);
  switch (library) {
    case Library::UserInterface: return kUi;
    case Library::Graphics: return kGr;
    case Library::Constraint: return kExc;
    // Library::Core lands here, as would a value outside the enumeration: both get a
    // value-initialised table, with nothing taken from a deliverable.
    default: return kCore;
  }
}

// The core is handed the address of a static form and not of a temporary, so the pointer stays
// valid for as long as the scope lives, and after it. The destructor matches this one attach with
// one detach.
LibraryScope::LibraryScope(Library library) { core::CoreProcessAttach(nullptr, &FormOf(library)); }
LibraryScope::~LibraryScope() { core::CoreProcessDetach(); }

}  // namespace hlcs::test
