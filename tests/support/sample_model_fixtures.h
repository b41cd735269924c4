// Fixture models: the sample printer's model text with items added before its job texts, or items taken out.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "record/descriptor.h"
#include "record/setting_ids.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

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

// InstallFinisher - a stapling and punching finisher installed on the printer: its option setting written to the
// printer data as the device settings are kept there. False when it cannot be written.
inline bool InstallFinisher(HANDLE printer) {
  const core::SettingDescriptor* finisher = core::FindStaticSetting(core::Setting::pdmOutputOption2TypeFin50);
  DWORD on = 1;
  return finisher && SetPrinterDataW(printer, const_cast<LPWSTR>(finisher->valueName), REG_DWORD,
                                     reinterpret_cast<LPBYTE>(&on), sizeof on) == ERROR_SUCCESS;
}

namespace model_text {
// NamesItem - the text after "*OpenUI *" or "*CloseUI: *" names the item: its key, then ':', a blank or the end.
inline bool NamesItem(std::string_view rest, std::string_view key) {
  return rest.starts_with(key) && (rest.size() == key.size() || std::string_view(": \r\n").find(rest[key.size()]) !=
                                                                     std::string_view::npos);
}
// FirstWord - a line's first word, blanks before it skipped.
inline std::string_view FirstWord(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = line.find_first_of(" \t\r\n", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}
// SendsItem - a job text's line that sends the item's command: "Type : GroupType KEY".
inline bool SendsItem(std::string_view line, std::string_view key) {
  const size_t at = line.find("Type : GroupType ");
  return at != std::string_view::npos && NamesItem(line.substr(at + 17), key);
}
}  // namespace model_text

// WithoutItems - the model text without the items of these keys: each one's block, from its OpenUI line to its
// CloseUI line, the rule rows that begin with its key and the job texts' lines that send it.
inline std::string WithoutItems(const std::string& model, const std::vector<std::string>& keys) {
  std::string out;
  std::string_view skipping;
  for (size_t at = 0; at < model.size();) {
    size_t end = model.find('\n', at);
    end = end == std::string::npos ? model.size() : end + 1;
    const std::string_view line(model.data() + at, end - at);
    at = end;
    if (!skipping.empty()) {
      if (line.starts_with("*CloseUI: *") && model_text::NamesItem(line.substr(11), skipping)) skipping = {};
      continue;
    }
    bool keep = true;
    for (const std::string& key : keys) {
      if (line.starts_with("*OpenUI *") && model_text::NamesItem(line.substr(9), key)) {
        skipping = key;
        keep = false;
      } else if (model_text::FirstWord(line) == key || model_text::SendsItem(line, key)) {
        keep = false;
      }
    }
    if (keep) out += line;
  }
  return out;
}

// SampleModelWith - the sample model's text with the items inserted before the job texts and the rows at the
// start of its rule table; an item of a key the sample has takes the place of the sample's (its block and rule
// rows). Empty when the sample lacks either place. The items of `without` are taken out as well.
inline std::string SampleModelWith(const char* items, const char* rows = "",
                                   std::initializer_list<const char*> without = {}) {
  std::vector<std::string> replaced(without.begin(), without.end());
  const std::string_view added(items);
  for (size_t at = added.find("*OpenUI *"); at != std::string_view::npos; at = added.find("*OpenUI *", at + 1)) {
    const size_t start = at + 9, end = added.find_first_of(": ", start);
    if (end != std::string_view::npos) replaced.emplace_back(added.substr(start, end - start));
  }
  std::string model = WithoutItems(ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat"), replaced);
  const char kTable[] = "*Exclusive: {\n";
  const size_t table = model.find(kTable);
  if (table == std::string::npos) return {};
  model.insert(table + sizeof kTable - 1, rows);
  const size_t at = model.find("*CommandGroup: JobStart");
  if (at == std::string::npos) return {};
  return model.insert(at, items);
}

}  // namespace hlcs::test
