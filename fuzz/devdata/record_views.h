// What a status monitor draws from a device record, run by the fuzz targets over the records they make:
// the merged status records, both status texts, the device picture and the flat record.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.h"
#include "lists.h"
#include "module_state.h"
#include "picture.h"
#include "status_select.h"
#include "status_text.h"

// UseLibraryResources - the texts and version come from lumdat64's resources: the built module is loaded
// and its handle taken as the library's own.
inline void UseLibraryResources() {
  const char* dir = getenv("HLCS_MODULE_DIR");
  std::string path = std::string(dir && *dir ? dir : ".") + "/lumdat64.dll";
  HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) ? GetModuleHandleW(u"lumdat64.dll") : nullptr;
  if (!module) fprintf(stderr, "fuzz: %s not loaded: the texts are fuzzed without their strings\n", path.c_str());
  lumdat::SetModuleHandle(module);
}

// A peripheral kind and a language chosen by a byte.
inline uint32_t KindOf(uint8_t b) {
  static const uint32_t kKinds[] = {1, 2, 4, 8, 0x8000};
  return kKinds[b % 5] | ((b & 0x80) ? lumdat::kAlertBit : 0);
}
inline void SelectLanguageOf(uint8_t b) {
  static const char* const kCodes[] = {"EN", "JP", "DE", "CS", "PL", "FR"};
  lumdat::SelectLanguage(kCodes[b % 6]);
}

// ShowRecord - the record as the kind's own record and as the common one, merged as the monitor's status
// tree gives them; then the texts, the picture and the flat record of the groups.
inline void ShowRecord(uint32_t kind, lumdat::PrnInfoEx* rec, uint32_t groups) {
  using namespace lumdat;
  const uint32_t k = kind & 0xFFFF;
  const uint32_t ownId = k == 1 ? 1 : k == 2 ? 3 : k == 8 ? 4 : 5;
  CentroData* tree = AddDataItem(nullptr, kItemStatusRoot, nullptr, 0);
  if (!tree) return;
  PrnInfoEx* pointer = rec;
  AddDataItem(tree, 2, &pointer, sizeof(pointer));
  AddDataItem(tree, ownId, &pointer, sizeof(pointer));
  tree->length = ownId;  // the status root names the own record's id in its length
  PrnInfoEx merged{};
  if (MergeStatusRecords(kind, tree, &merged) == ERROR_SUCCESS) {
    StatusContext ctx{kind, &merged};
    char text[kStatusTextRoom];
    BuildStatusString(ctx, 1, text, sizeof(text));
    BuildStatusString(ctx, 2, text, sizeof(text));
    if (ByteBuffer* list = CreateByteBuffer(960, 0)) {
      BuildDevicePicture(ctx, list);
      if (ByteBuffer* ordered = OrderBitmapLayers(list)) FreeByteBuffer(ordered);
      FreeByteBuffer(list);
    }
    for (const ListItem* it = merged.pDeviceInfo; it; it = it->next) {
      int32_t option = it->code;
      char name[kDeviceNameRoom];
      LookupDeviceName(3, &option, 0x96, name, sizeof(name));
    }
  }
  tree->length = 0;
  FreeDataTree(tree);
  static BYTE flat[kPrnInfoSize];
  ConvertToPrnInfo(rec, flat, groups);
}
