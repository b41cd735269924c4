// Test helpers for the model compiler: the sample text and the image description walker.
#include <sstream>

#include "model/model_items.h"
#include "model/model_pack.h"
#include "model_test_support.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

using namespace core;

std::string SampleModelText() { return ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat"); }

namespace {

std::string Text(const uint8_t* p) { return p ? std::string(reinterpret_cast<const char*>(p)) : "-"; }

std::string WText(const uint8_t* p) {
  if (!p) return "-";
  std::string s;
  for (; Load16(p); p += 2) s += static_cast<char>(Load16(p));
  return s;
}

std::string Program(const uint8_t* p) {
  if (!p) return "-";
  std::ostringstream o;
  for (;; p += 4) {
    o << Load16(p) << ':' << Load16(p + 2) << ' ';
    if (Load16(p) == 3 && Load16(p + 2) == 10) break;
  }
  return o.str();
}

void Transacts(std::ostringstream& o, const uint8_t* t) {
  for (; t; t = LoadRef(t)) {
    o << "   transact if " << Program(LoadRef(t + 8)) << '\n';
    for (const uint8_t* a = LoadRef(t + 16); a; a = LoadRef(a))
      o << "    set " << Load16(a + 8) << '/' << Load16(a + 10) << " = " << static_cast<int32_t>(Load32(a + 16)) << '\n';
  }
}

void Row(std::ostringstream& o, const uint8_t* r) {
  o << "  row key " << Load16(r + 64) << " hide " << Program(LoadRef(r + 8)) << " deny " << Program(LoadRef(r + 16))
    << " lock " << Program(LoadRef(r + 56)) << '\n';
  for (const uint8_t* e = LoadRef(r + 24); e; e = LoadRef(e))
    o << "   option " << Load16(e + 32) << " hide " << Program(LoadRef(e + 8)) << " deny " << Program(LoadRef(e + 16))
      << '\n';
  for (const uint8_t* a = LoadRef(r + 32); a; a = LoadRef(a)) {
    o << "   alert " << Load16(a + 16) << ' ' << Load16(a + 18) << ' ' << Load16(a + 20) << ' ' << Load16(a + 22)
      << " if " << Program(LoadRef(a + 8)) << '\n';
    for (const uint8_t* x = LoadRef(a + 24); x; x = LoadRef(x)) {
      o << "    answer " << Load16(x + 8) << " page " << Load16(x + 24) << " control " << Load16(x + 26) << '\n';
      Transacts(o, LoadRef(x + 16));
    }
  }
  Transacts(o, LoadRef(r + 40));
  Transacts(o, LoadRef(r + 48));
}

void Block(std::ostringstream& o, const uint8_t* b, int depth) {
  if (!b) return;
  std::string pad(depth + 2, ' ');
  o << pad << "block if " << Program(LoadRef(b)) << '\n';
  for (int list = 0; list < 2; ++list) {
    o << pad << (list ? "else" : "then") << '\n';
    for (const uint8_t* n = LoadRef(b + 8 + 8 * list); n; n = LoadRef(n)) {
      uint64_t kind = Load64(n + 8);
      o << pad << " node " << kind;
      if (kind == 1) o << " key " << Load16(n + 16) << " variant " << static_cast<int16_t>(Load16(n + 18));
      if (kind == 2) o << " length " << Load64(n + 16) << " text " << Text(LoadRef(n + 24));
      o << '\n';
      if (kind == 3) Block(o, LoadRef(n + 16), depth + 2);
    }
  }
}

}  // namespace

std::string DescribeImage(const uint8_t* image) {
  std::ostringstream o;
  // The size without the source record, which only an image compiled from a file has.
  uint32_t size = Load32(image + kHdrImageSize), source = Load32(image + kHdrSource);
  o << "version " << WText(image) << " size " << (source ? source : size) << '\n';
  for (const uint8_t* it = LoadRef(image + kHdrFirstItem); it; it = LoadRef(it)) {
    uint16_t type = Load16(it + 38);
    o << "item " << Load16(it + 32) << '/' << Load16(it + 34) << " setting " << Load16(it + 36) << " type " << type
      << " default " << Load16(it + 40);
    if (const uint8_t* t = LoadRef(it + 8)) o << " texts " << Text(LoadRef(t)) << '|' << Text(LoadRef(t + 8));
    if (const uint8_t* r = LoadRef(it + 16)) o << " row " << Load16(r + 64);
    o << '\n';
    const uint8_t* opt = LoadRef(it + 24);
    switch (OptionLayoutOf(type)) {
      case OptionLayout::kBoolean:
        if (opt) o << " bool " << Load64(opt) << ' ' << Text(LoadRef(opt + 8)) << '|' << Text(LoadRef(opt + 16)) << '\n';
        break;
      case OptionLayout::kNumeric:
      case OptionLayout::kString:
        if (opt) {
          o << " record";
          for (int i = 0; i < (OptionLayoutOf(type) == OptionLayout::kString ? 4 : 12); ++i) o << ' ' << Load16(opt + 2 * i);
          o << '\n';
        }
        break;
      case OptionLayout::kNone:
        break;
      default:
        for (; opt; opt = LoadRef(opt)) {
          o << " option " << Load64(opt + 8) << ' ' << Text(LoadRef(opt + 16));
          if (OptionLayoutOf(type) == OptionLayout::kPage) {
            o << " size " << Load32(opt + 24) << 'x' << Load32(opt + 28);
            for (const uint8_t* row = LoadRef(opt + 32); row; row = LoadRef(row)) {
              o << " [";
              for (int i = 0; i < 4; ++i) o << Load16(row + 8 + 2 * i) << ' ';
              for (int i = 0; i < 6; ++i) o << static_cast<int32_t>(Load32(row + 16 + 4 * i)) << ' ';
              o << ']';
            }
          } else if (OptionLayoutOf(type) == OptionLayout::kSlot) {
            const uint8_t* papers = LoadRef(opt + 32);
            for (uint32_t i = 0; i < Load32(opt + 24); ++i) o << " p" << Load16(papers + 2 * i);
          } else if (OptionLayoutOf(type) == OptionLayout::kFont) {
            for (uint32_t i = 0; i < Load32(opt + 24); ++i)
              o << " {" << Text(LoadRef(LoadRef(opt + 32) + 8 * i)) << '>' << Text(LoadRef(LoadRef(opt + 40) + 8 * i)) << '}';
          }
          o << '\n';
        }
    }
  }
  for (int i = 0; i < kSlotCount; ++i)
    if (const uint8_t* s = LoadRef(image + kHdrSlots + 8 * i)) o << "slot " << i << " item " << Load16(s + 32) << '/' << Load16(s + 34) << '\n';
  o << "rows\n";
  for (const uint8_t* r = LoadRef(image + kHdrFirstExclusive); r; r = LoadRef(r)) Row(o, r);
  o << "libraries " << WText(LoadRef(image + kHdrUiResDllName)) << ' ' << WText(LoadRef(image + kHdrExcDepDllName)) << '\n';
  for (int i = 0; i < 5; ++i) {
    o << "group " << i << '\n';
    Block(o, LoadRef(image + kHdrCommandBlocks + 8 * i), 0);
  }
  for (int list = 0; list < 2; ++list) {
    int32_t count = static_cast<int32_t>(Load32(image + kHdrDeviceFontCount + 4 * list));
    const uint8_t* array = LoadRef(image + kHdrDeviceFonts + 8 * list);
    o << "fonts " << count << ':';
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = LoadRef(array + 8 * i);
      o << ' ' << static_cast<int32_t>(Load32(e)) << '=' << Text(LoadRef(e + 8));
    }
    o << '\n';
  }
  return o.str();
}

}  // namespace hlcs::test
