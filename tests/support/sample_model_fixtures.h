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

// SampleModelWith - the sample model's text with the items inserted before the job texts; empty when the
// sample lacks them.
inline std::string SampleModelWith(const char* items) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const size_t at = model.find("*CommandGroup: JobStart");
  if (at == std::string::npos) return {};
  return model.insert(at, items);
}

}  // namespace hlcs::test
