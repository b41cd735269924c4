// The report of a model check: what a parse passed over, what the model leaves unsaid, by statement line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlcs::core {
struct ModelParseContext;
struct UiControl;
struct UiPage;
}

namespace hlcs::tool {

// One finding of the report, at the line of the statement it concerns.
struct ModelFinding {
  uint32_t line = 0;
  bool note = false;  // a note explains the model; any other finding is a fault a printer would show
  bool passedOver = false;  // a piece of the text the parse did not take or could not resolve: the model is refused
  std::string text;
};

struct ModelReport {
  std::vector<ModelFinding> findings;  // in line order
  size_t passedOver = 0;               // the pieces passed over, those beyond the listed ones included
  size_t papersAtResolutions = 0;      // paper and resolution pairs the model offers (custom sizes apart)
  size_t withoutGeometry = 0;          // of those, the pairs without a printable-area row
  std::string noJob;                   // the items every job needs that the model lacks; "" when none
  std::string unknownEntries;          // the command-group entries of every job that name no item; "" when none
  std::vector<std::string> unboundControls;  // the sheets' setting controls without an item, or not offered
};

// ReportModel - the report of a parse, made before the parse is packed (packing releases its items):
//   - each statement, line, piece or symbol the parse passed over, as the parse noted it;
//   - each offered paper (a custom or user size apart) at each offered resolution without a printable-area
//     row that holds whatever the other settings are: such a page keeps the geometry set before it;
//   - each item a command group names for some jobs that the model lacks, and in noJob those that every job
//     needs (the job start and the page start and end): the driver cancels every job of such a model;
//   - each command-group entry whose key is no key symbol, which the driver leaves out of the jobs, and in
//     unknownEntries those that every job would write: such a model's jobs all lack a command it names;
//   - a note for each alert that writes a buttons field: the alert's mode chooses the buttons;
//   - in unboundControls, each control of the document and device sheets that shows a setting for the user to
//     choose or type whose key the model gives no item, or an item that says the printer does not offer the
//     setting (TypeUnknown): such a list shows nothing.
ModelReport ReportModel(const core::ModelParseContext& ctx);

// KeyOfControl - the key the page engine binds a control by: its own, or the key of the control it shares.
uint16_t KeyOfControl(const core::UiPage& page, const core::UiControl& c);

// The symbol of a key, or of a setting's value code; "?" when the tables have none.
const char* ModelKeySymbol(uint16_t key);
const char* ModelValueSymbol(uint16_t settingId, uint16_t code);

}  // namespace hlcs::tool
