// The spool-file reader: the header, then records in order until the file ends.
#include "spool_file.h"

#include <cstring>

#include "win/devmode.h"

namespace hlcs::tool {
namespace {

constexpr size_t kHeaderBytes = 16;      // dwVersion, cjSize, dpszDocName, dpszOutput
constexpr size_t kRecordHeadBytes = 8;   // ulID, cjSize
constexpr size_t kMaxNameChars = 1024;
// A metafile's first record: EMR_HEADER, and the " EMF" signature at byte 40.
constexpr uint32_t kEmrHeader = 1, kEmfSignature = 0x464D4520;
constexpr size_t kEmfSignatureOffset = 40;
// The smallest DEVMODE: the fields up to and with dmFields.
constexpr size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Records start wherever the previous one ended, so a field may lie at an unaligned address;
// memcpy reads it where a pointer cast could not. The caller must have checked that four bytes are
// there.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The offset is that of the record's head, not of its body. The constant false lets the reader
// store the cause and return in one statement.
bool Fail(std::string* why, size_t offset, const std::string& text) {
  *why = "spool file: record at byte " + std::to_string(offset) + ": " + text;
  return false;
}

// The size test comes first because the signature read reaches byte 44; a shorter body is no
// metafile and is not read.
bool IsMetafile(const uint8_t* p, size_t size) {
  return size >= kEmfSignatureOffset + 4 && U32(p) == kEmrHeader && U32(p + kEmfSignatureOffset) == kEmfSignature;
}

}  // namespace

bool IsSpoolFile(const uint8_t* data, size_t size) {
  return size >= kHeaderBytes && U32(data) == kSpoolVersion;
}

bool ReadSpoolFile(const uint8_t* data, size_t size, SpoolDocument* out, std::string* why) {
  *out = {};
  // Anything from an earlier read is dropped first. On a later failure the name and the items read
  // so far stay in the document, so callers must go by the result.
  if (!IsSpoolFile(data, size)) {
    *why = "spool file: no spool-file header";
    return false;
  }
  const uint32_t headerSize = U32(data + 4), nameAt = U32(data + 8);
  if (headerSize < kHeaderBytes || headerSize > size) {
    *why = "spool file: its header size (" + std::to_string(headerSize) + ") does not fit the file";
    return false;
  }
  // The document name: UTF-16 within the header, ended by a zero or the header's end.
  if (nameAt >= kHeaderBytes && nameAt < headerSize)
    for (size_t at = nameAt; at + 2 <= headerSize && out->name.size() < kMaxNameChars; at += 2) {
      char16_t c = U16(data + at);
      if (!c) break;
      out->name += c;
    }
  // A name offset outside the header is no error and leaves the name empty. A header as long as
  // the file gives a document without items.
  size_t pos = headerSize;
  while (pos < size) {
    if (size - pos < kRecordHeadBytes) return Fail(why, pos, "a record head past the file's end");
    const uint32_t id = U32(data + pos), length = U32(data + pos + 4);
    const uint8_t* body = data + pos + kRecordHeadBytes;
    // The head check above keeps this subtraction from wrapping, and comparing with what is left
    // avoids adding an unchecked length to the position.
    if (length > size - pos - kRecordHeadBytes)
      return Fail(why, pos, "its size (" + std::to_string(length) + ") reaches past the file's end");
    switch (id) {
      case kEmriMetafile:
      case kEmriFormMetafile:
      case kEmriBwMetafile:
      case kEmriBwFormMetafile:
      case kEmriMetafileData:
        if (!IsMetafile(body, length)) return Fail(why, pos, "a page record without an enhanced metafile");
        out->items.push_back({SpoolItem::Page, size_t(body - data), length, {}});
        break;
      case kEmriDevmode: {
        // This must precede the two reads below, whose fields lie before dmFields.
        if (length < kMinDevmodeSize) return Fail(why, pos, "a DEVMODE record shorter than a DEVMODE");
        const size_t dmSize = U16(body + offsetof(DEVMODEW, dmSize));
        const size_t extra = U16(body + offsetof(DEVMODEW, dmDriverExtra));
        if (dmSize < kMinDevmodeSize || dmSize > sizeof(DEVMODEW))
          return Fail(why, pos, "its DEVMODE's dmSize (" + std::to_string(dmSize) + ") is not that of a DEVMODE");
        if (dmSize + extra > length)
          return Fail(why, pos, "its DEVMODE (dmSize " + std::to_string(dmSize) + " + dmDriverExtra " +
                                    std::to_string(extra) + ") exceeds the record (" + std::to_string(length) +
                                    " bytes)");
        // Bytes of the record past the DEVMODE are left out: dmSize 220 and dmDriverExtra 100 in a
        // record of 324 give an item of 320.
        out->items.push_back({SpoolItem::Devmode, size_t(body - data), dmSize + extra,
                              std::vector<uint8_t>(body, body + dmSize + extra)});
        break;
      }
      case kEmriEngineFont:
      case kEmriType1Font:
      case kEmriPreStartPage:
      case kEmriDesignVector:
      case kEmriSubsetFont:
      case kEmriDeltaFont:
      case kEmriMetafileExt:
      case kEmriBwMetafileExt:
      case kEmriEngineFontExt:
      case kEmriType1FontExt:
      case kEmriDesignVectorExt:
      case kEmriSubsetFontExt:
      case kEmriDeltaFontExt:
      case kEmriPsJobData:
      case kEmriEmbedFontExt:
        break;  // fonts and page offsets: the pages carry what they draw
      default: return Fail(why, pos, "an unknown record id " + std::to_string(id));
    }
    // Lengths are taken without padding: a record at 16 with length 100 puts the next at 124. An
    // empty record still advances by its head, so the loop ends.
    pos += kRecordHeadBytes + length;
  }
  return true;
}

}  // namespace hlcs::tool
