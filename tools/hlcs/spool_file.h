// The Windows spool-file format (EMF spool): a header naming the document, then records of pages (enhanced
// metafiles) and of the DEVMODEs the pages that follow print with. The reader checks every record's extent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hlcs::tool {

// Record ids of the format.
enum SpoolRecordId : uint32_t {
  kEmriMetafile = 1,
  kEmriEngineFont = 2,
  kEmriDevmode = 3,
  kEmriType1Font = 4,
  kEmriPreStartPage = 5,
  kEmriDesignVector = 6,
  kEmriSubsetFont = 7,
  kEmriDeltaFont = 8,
  kEmriFormMetafile = 9,
  kEmriBwMetafile = 10,
  kEmriBwFormMetafile = 11,
  kEmriMetafileData = 12,
  kEmriMetafileExt = 13,
  kEmriBwMetafileExt = 14,
  kEmriEngineFontExt = 15,
  kEmriType1FontExt = 16,
  kEmriDesignVectorExt = 17,
  kEmriSubsetFontExt = 18,
  kEmriDeltaFontExt = 19,
  kEmriPsJobData = 20,
  kEmriEmbedFontExt = 21,
};

inline constexpr uint32_t kSpoolVersion = 0x00010000;

// One step of the document: a DEVMODE that the following pages print with, or a page's metafile. A page's bytes
// are left in the file, to be read when the page prints.
struct SpoolItem {
  enum Kind { Devmode, Page } kind;
  size_t offset = 0, size = 0;  // where the DEVMODE (dmSize + dmDriverExtra bytes) or the whole metafile lies
  std::vector<uint8_t> bytes;   // the DEVMODE's bytes; none for a page
};

struct SpoolDocument {
  std::u16string name;
  std::vector<SpoolItem> items;
};

// IsSpoolFile - whether the bytes begin as a spool file (an enhanced metafile begins otherwise).
bool IsSpoolFile(const uint8_t* data, size_t size);

// ReadSpoolFile - the document of a spool file; false with one line of cause (a record past the file's end, a
// DEVMODE larger than its record, a page record without a metafile's header, an unknown record id).
bool ReadSpoolFile(const uint8_t* data, size_t size, SpoolDocument* out, std::string* why);

}  // namespace hlcs::tool
