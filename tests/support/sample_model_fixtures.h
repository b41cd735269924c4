// Fixture models: the sample printer's model text with items it lacks added before its job texts.
#pragma once

#include <string>

#include "sysroot_fixture.h"

namespace hlcs::test {

// The chapter switch, which a printer needs before it keeps chapter entries.
inline constexpr char kChapterItemModel[] =
    "*OpenUI *KPD_IDC_CVRMARK_CHOICE_CHAPTER: Boolean\n"
    "*KPD_IDC_CVRMARK_CHOICE_CHAPTER True: \"\"\n"
    "*KPD_IDC_CVRMARK_CHOICE_CHAPTER False: \"\"\n"
    "*DefaultKPD_IDC_CVRMARK_CHOICE_CHAPTER: False\n"
    "*CloseUI: *KPD_IDC_CVRMARK_CHOICE_CHAPTER\n";

// The load-share choice offering both automatic types (interface value 0) and the printer's 32-bit one (1).
inline constexpr char kLoadShareItemModel[] =
    "*OpenUI *KPD_RADIOLIST_17: PickOne\n"
    "*KPD_RADIOLIST_17: IDList { IDC_COMMAND_RADIO_AUTO32 IDC_COMMAND_RADIO_AUTO16 IDC_COMMAND_RADIO_PRINTER32 }\n"
    "*DefaultKPD_RADIOLIST_17: IDC_COMMAND_RADIO_AUTO16\n"
    "*CloseUI: *KPD_RADIOLIST_17\n"
    "*Item 40=LoadShareRules: {\n"
    "  IDC_COMMAND_RADIO_AUTO32 NULL NULL NULL\n"
    "  IDC_COMMAND_RADIO_AUTO16 NULL NULL NULL\n"
    "  IDC_COMMAND_RADIO_PRINTER32 NULL NULL NULL\n"
    "}\n";
inline constexpr char kLoadShareRow[] = "  KPD_RADIOLIST_17 NULL NULL LoadShareRules NULL NULL NULL NULL\n";

// SampleModelWith - the sample model's text with the items inserted before the job texts and the rows at the
// start of its rule table; empty when the sample lacks either place.
inline std::string SampleModelWith(const char* items, const char* rows = "") {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const char kTable[] = "*Exclusive: {\n";
  const size_t table = model.find(kTable);
  if (table == std::string::npos) return {};
  model.insert(table + sizeof kTable - 1, rows);
  const size_t at = model.find("*CommandGroup: JobStart");
  if (at == std::string::npos) return {};
  return model.insert(at, items);
}

}  // namespace hlcs::test
