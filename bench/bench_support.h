// Shared pieces of the benchmark programs: the sample model, a generated large model, and a session with a
// compiled model attached.
#pragma once

#include <string>
#include <vector>

#include "model/model_cache.h"
#include "record/descriptor.h"
#include "record/symbols.h"
#include "rules/model_lookup.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"

namespace hlcs::bench {

inline std::string Sample() { return test::ReadHostFile(test::SourceDir() + "/samples/models/TV15C170.dat"); }

// GeneratedModel - the sample's statements followed by `blocks` copies of a block of items and rules
// (variant copies, so that every copy is a distinct item), about 400 bytes each.
inline std::string GeneratedModel(int blocks) {
  std::string text = Sample();
  for (int i = 1; i <= blocks; ++i) {
    std::string n = std::to_string(i);
    text += "*OpenUI *KPD_IDC_PRESET_CHOICE_MEDIATYPE " + n + ": PickOne\n";
    text += "*OptionCommand: {\"@PJL SET MEDIATYPE" + n + " = \" \"<0D0A>\"}\n";
    text += "*DefaultKPD_IDC_PRESET_CHOICE_MEDIATYPE: IDS_MEDIATYPE_THICK\n*CloseUI\n";
    text += "*Judge " + n + "0=Gen" + n + ": ((KPD_IDC_PRESET_CHOICE_MEDIATYPE == IDS_MEDIATYPE_THICK) || "
            "(KPD_IDC_EDIT_CHOICE_DUPLEX == 1))\n";
    text += "*Action " + n + "0: { KPD_IDC_EDIT_CHOICE_DUPLEX 0 KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_NORMAL }\n";
    text += "*Transact " + n + "0: { Gen" + n + " Action" + n + "0 }\n";
    text += "*CommandString " + n + "00: \"@PJL COMMENT GENERATED " + n + "<0D0A>\"\n";
  }
  return text;
}

// The value symbols of the generated items' eight options.
inline const std::vector<std::string>& RuleModelOptions() {
  static const std::vector<std::string> options = {
      "IDS_PAPERSIZE_A4",     "IDS_PAPERSIZE_A5",        "IDS_PAPERSIZE_A3",    "IDS_PAPERSIZE_LETTER",
      "IDS_PAPERSIZE_LEGAL",  "IDS_MEDIATYPE_NORMAL",    "IDS_MEDIATYPE_THICK", "IDS_MEDIATYPE_RECYCLED"};
  return options;
}

// RuleModelKeys - up to n keys of number settings the sample does not use, one a setting, in table order.
inline std::vector<const core::KeyName*> RuleModelKeys(int n) {
  const std::string sample = Sample();
  std::vector<const core::KeyName*> keys;
  std::vector<bool> taken(0x10000);
  auto inSample = [&](const core::KeyName& k) { return k.symbol && sample.find(k.symbol) != std::string::npos; };
  for (int i = 0; i < core::kKeyCount; ++i)
    if (inSample(core::kKeyTable[i])) taken[core::kKeyTable[i].settingId] = true;
  for (int i = 0; i < core::kKeyCount && static_cast<int>(keys.size()) < n; ++i) {
    const core::KeyName& k = core::kKeyTable[i];
    if (!k.symbol || !k.settingId || taken[k.settingId] || std::string(k.symbol).rfind("KPD_", 0) != 0) continue;
    // A value of 16 bits or more, so that every option code is held as it is.
    const core::SettingDescriptor* d = core::FindStaticSetting(k.settingId);
    using core::SettingType::I16, core::SettingType::U16, core::SettingType::I32, core::SettingType::U32;
    if (!d || (d->type != I16 && d->type != U16 && d->type != U32 && d->type != I32)) continue;
    taken[k.settingId] = true;
    keys.push_back(&k);
  }
  return keys;
}

// RuleModel - the large model's statements (GeneratedModel(blocks)) with `items` more items of eight options
// each, and one deny rule an option: option k of an item is denied while the item before holds option k+1 (the
// first item looks at the last). The rows join the model's one Exclusive statement. The items take the keys of
// the number settings the sample leaves free; items beyond those are variant copies of the first ones,
// which share their key's rules.
inline std::string RuleModel(int items, int blocks = 0) {
  std::string text = GeneratedModel(blocks);
  const std::vector<const core::KeyName*> keys = RuleModelKeys(items);
  const std::vector<std::string>& options = RuleModelOptions();
  const int n = static_cast<int>(keys.size());
  const int kOptions = static_cast<int>(options.size());
  if (n == 0) return text;
  std::string statements, rows;
  for (int i = 0; i < items; ++i) {
    const std::string key = keys[i % n]->symbol, variant = i < n ? "" : " " + std::to_string(i / n);
    statements += "*OpenUI *" + key + variant + ": PickOne\n";
    for (const auto& o : options) statements += "*" + key + " " + o + ": \"" + o + "\"\n";
    statements += "*Default" + key + ": " + options[0] + "\n*CloseUI: *" + key + "\n";
    if (i >= n) continue;
    const std::string previous = keys[(i + n - 1) % n]->symbol, id = std::to_string(i);
    std::string entries;
    for (int k = 0; k < kOptions; ++k) {
      const std::string judge = "Deny" + id + "_" + std::to_string(k);
      statements += "*Judge " + std::to_string(1000 + i * kOptions + k) + "=" + judge + ": " + previous +
                    " == " + options[(k + 1) % kOptions] + "\n";
      entries += "  " + options[k] + " NULL " + judge + " NULL\n";
    }
    statements += "*Item " + std::to_string(1000 + i) + "=Rules" + id + ": {\n" + entries + "}\n";
    rows += "  " + key + " NULL NULL Rules" + id + " NULL NULL NULL NULL\n";
  }
  const size_t exclusive = text.find("*Exclusive:");
  const size_t close = text.find('}', exclusive);
  if (exclusive == std::string::npos || close == std::string::npos) return text;
  text.insert(close, rows);
  text.insert(exclusive, statements);
  return text;
}

// A session in open mode 4 with a record, a model compiled from text attached and a condition stack.
struct ModelSession {
  test::TempSysRoot root;
  uint8_t* image = nullptr;
  core::SettingsSession* s = nullptr;
  explicit ModelSession(const std::string& text = Sample()) {
    image = core::CompileModelBytes(text.data(), text.size());
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Office");
    info.pDriverName = const_cast<LPWSTR>(u"TALVO Corvex A10 HLCS");
    s = core::CreateSettingsSession(reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 0, 4,
                                    core::kKindConstraint, 0, &info, nullptr);
    if (s && image) {
      s->record = core::AllocRecord();
      s->modelImage = image;
      core::AllocConditionStack(s);
    }
  }
  ~ModelSession() {
    core::DestroySettingsSession(s, 5);
    core::FreeModelImage(image);
  }
  ModelSession(const ModelSession&) = delete;
  ModelSession& operator=(const ModelSession&) = delete;
  bool ok() const { return s && image && s->record && s->work->conditionStack; }
};

}  // namespace hlcs::bench
