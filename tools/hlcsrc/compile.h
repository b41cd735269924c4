// The resource compiler: reads a module's manifest and its inputs, builds the resource table.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hlcsrc {

// A build error: "<file>:<line>: <message>" (line 0 when the whole file is meant).
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message);

// A resource id: a number (1..65535) or a name (upper-cased).
struct ResId {
  uint16_t number = 0;
  std::u16string name;
};

struct Resource {
  ResId type;
  ResId name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
};

// Compile - the resources a manifest describes, and every file it read (for the depfile).
std::vector<Resource> Compile(const std::string& manifestPath, std::vector<std::string>& inputs);

// EncodeTable - the table's byte block (layout in module/resource_format.h).
std::vector<uint8_t> EncodeTable(const std::vector<Resource>& resources);

// A C++ source defining the exported table symbol.
std::string EmitSource(const std::vector<uint8_t>& table, const std::string& manifestPath);

// BuildVersionInfo - a VS_VERSIONINFO block from "key=value" lines; sets language to the
// translation's language. Keys: fixed.FileVersion, fixed.ProductVersion (a.b.c.d),
// fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype
// (numbers), translation (language and code page in hex, "0409 04b0"); any other key is a
// string of the StringFileInfo table.
std::vector<uint8_t> BuildVersionInfo(const std::string& path, const std::string& text, uint16_t& language);

// CompileDialogs - the DIALOGEX and MENU definitions of a dialog script (RT_DIALOG, DLGTEMPLATEEX;
// RT_MENU, the standard menu template; language neutral).
std::vector<Resource> CompileDialogs(const std::string& path, const std::string& text);

// CompileIconFile - an .ico or .cur file as its images (numbered from nextImage on) and its
// group directory under the group id.
std::vector<Resource> CompileIconFile(const std::string& path, const std::string& bytes, bool cursor, const ResId& group,
                                      uint16_t& nextImage);

// Little-endian writers shared by the resource builders.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Text helpers shared by the parsers.
std::u16string Utf8ToUtf16(const std::string& file, int line, const std::string& s);
bool ParseNumber(const std::string& s, uint32_t& out);  // decimal or 0x hex

}  // namespace hlcsrc
