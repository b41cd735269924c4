// Shared pieces of the benchmark programs: the sample model, a generated large model, and a session with a
// compiled model attached.
#pragma once

#include <string>

#include "model/model_cache.h"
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
