// Icon and cursor files (.ico, .cur) into RT_ICON / RT_CURSOR images and their RT_GROUP_ICON / RT_GROUP_CURSOR directory.
#include "compile.h"
#include "module/resource_format.h"

namespace hlcsrc {
namespace {

namespace resfmt = hlcs::resfmt;

constexpr uint16_t kRtCursor = 1, kRtIcon = 3, kRtGroupCursor = 12, kRtGroupIcon = 14;
constexpr size_t kDirHeader = 6, kDirEntry = 16;


}  // namespace

// The file's images become resources numbered from nextImage on (per type); the directory keeps
// the group id. The file layout: a 6-byte header {0, type (1 icon, 2 cursor), count} and
// 16-byte entries {width, height, colours, 0, planes or hot-spot x, bit count or hot-spot y,
// size, offset}.
std::vector<Resource> CompileIconFile(const std::string& path, const std::string& bytes, bool cursor, const ResId& group,
                                      uint16_t& nextImage) {
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < kDirHeader || resfmt::Get16(p) != 0 || resfmt::Get16(p + 2) != (cursor ? 2 : 1))
    Fail(path, 0, cursor ? "not a cursor file" : "not an icon file");
  uint16_t count = resfmt::Get16(p + 4);
  if (count == 0 || kDirHeader + size_t(count) * kDirEntry > bytes.size()) Fail(path, 0, "truncated image directory");
  std::vector<Resource> out;
  std::vector<uint8_t> dir;
  Put16(dir, 0);
  Put16(dir, cursor ? 2 : 1);
  Put16(dir, count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kDirHeader + size_t(i) * kDirEntry;
    uint32_t size = resfmt::Get32(e + 8), offset = resfmt::Get32(e + 12);
    if (size < 40 || offset > bytes.size() || size > bytes.size() - offset) Fail(path, 0, "image outside the file");
    const uint8_t* img = p + offset;
    bool png = size >= 8 && img[0] == 0x89 && img[1] == 'P';
    if (!png && resfmt::Get32(img) < 40) Fail(path, 0, "image without a bitmap header");
    uint16_t bits = png ? 32 : resfmt::Get16(img + 14);
    if (nextImage == 0) Fail(path, 0, "too many images");
    uint16_t id = nextImage++;
    Resource r;
    r.type.number = cursor ? kRtCursor : kRtIcon;
    r.name.number = id;
    r.data.reserve(size + 4);
    if (cursor) {
      Put16(r.data, resfmt::Get16(e + 4));  // hot spot
      Put16(r.data, resfmt::Get16(e + 6));
    }
    r.data.insert(r.data.end(), img, img + size);
    out.push_back(std::move(r));
    uint16_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (cursor) {
      Put16(dir, w);
      Put16(dir, uint32_t(h) * 2);
      Put16(dir, 1);
      Put16(dir, bits);
      Put32(dir, size + 4);
    } else {
      dir.push_back(e[0]);
      dir.push_back(e[1]);
      dir.push_back(e[2]);
      dir.push_back(0);
      Put16(dir, 1);
      Put16(dir, bits);
      Put32(dir, size);
    }
    Put16(dir, id);
  }
  Resource g;
  g.type.number = cursor ? kRtGroupCursor : kRtGroupIcon;
  g.name = group;
  g.data = std::move(dir);
  out.push_back(std::move(g));
  return out;
}

}  // namespace hlcsrc
