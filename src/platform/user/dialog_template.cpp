// The dialog-template reader: every field bounded by the template's size.
#include "user/dialog_template.h"

namespace hlcs::user {
namespace {

constexpr uint32_t kSetFont = 0x40;        // DS_SETFONT
constexpr size_t kItemMin = 18, kItemExMin = 24;

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U16(uint16_t& v) {
    if (at_ + 2 > n_) return false;
    v = uint16_t(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    v = uint32_t(lo) | (uint32_t(hi) << 16);
    return true;
  }
  bool S16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = int16_t(u);
    return true;
  }
  bool U8(uint8_t& v) {
    if (at_ >= n_) return false;
    v = p_[at_++];
    return true;
  }
  // A terminated UTF-16 text.
  bool Text(std::u16string& out) {
    out.clear();
    for (uint16_t c; U16(c);) {
      if (!c) return true;
      out.push_back(char16_t(c));
    }
    return false;
  }
  bool Field(SzOrOrd& out) {
    uint16_t first;
    if (!U16(first)) return false;
    out = SzOrOrd{};
    if (first == 0) return true;
    if (first == 0xFFFF) {
      out.isOrdinal = true;
      return U16(out.ordinal);
    }
    out.text.push_back(char16_t(first));
    std::u16string rest;
    if (!Text(rest)) return false;
    out.text += rest;
    return true;
  }
  bool Bytes(size_t count, std::vector<uint8_t>& out) {
    if (count > n_ - at_) return false;
    out.assign(p_ + at_, p_ + at_ + count);
    at_ += count;
    return true;
  }
  void AlignDword() { at_ = (at_ + 3) & ~size_t(3); }
  size_t Left() const { return at_ <= n_ ? n_ - at_ : 0; }
  size_t At() const { return at_; }
  const uint8_t* Here() const { return p_ + at_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

const char16_t* OrdinalClassName(uint16_t ordinal) {
  switch (ordinal) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
  }
}

bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out, std::string* why) {
  out = DialogTemplate{};
  if (!data) return Fail(why, "no template");
  Reader r(data, size);
  uint16_t version = 0, signature = 0, count = 0;
  if (size >= 4) {
    version = uint16_t(data[0] | (data[1] << 8));
    signature = uint16_t(data[2] | (data[3] << 8));
  }
  out.extended = version == 1 && signature == 0xFFFF;
  bool ok;
  if (out.extended) {
    uint16_t skip;
    ok = r.U16(skip) && r.U16(skip) && r.U32(out.helpId) && r.U32(out.exStyle) && r.U32(out.style) && r.U16(count);
  } else {
    ok = r.U32(out.style) && r.U32(out.exStyle) && r.U16(count);
  }
  ok = ok && r.S16(out.x) && r.S16(out.y) && r.S16(out.cx) && r.S16(out.cy);
  if (!ok) return Fail(why, "header cut short");
  if (!r.Field(out.menu) || !r.Field(out.cls)) return Fail(why, "menu or class cut short");
  if (!r.Text(out.title)) return Fail(why, "title not terminated");
  if (out.style & kSetFont) {
    out.hasFont = true;
    if (!r.U16(out.pointSize)) return Fail(why, "font cut short");
    if (out.extended && (!r.U16(out.weight) || !r.U8(out.italic) || !r.U8(out.charset))) return Fail(why, "font cut short");
    if (!r.Text(out.face)) return Fail(why, "font name not terminated");
  }
  const size_t itemMin = out.extended ? kItemExMin : kItemMin;
  if (size_t(count) * itemMin > r.Left() + 3) return Fail(why, "more items than the template can hold");
  out.items.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    r.AlignDword();
    DialogItem it;
    if (out.extended) {
      ok = r.U32(it.helpId) && r.U32(it.exStyle) && r.U32(it.style);
    } else {
      ok = r.U32(it.style) && r.U32(it.exStyle);
    }
    ok = ok && r.S16(it.x) && r.S16(it.y) && r.S16(it.cx) && r.S16(it.cy);
    if (ok && out.extended) {
      ok = r.U32(it.id);
    } else if (ok) {
      uint16_t id16 = 0;
      ok = r.U16(id16);
      it.id = id16;
    }
    if (!ok) return Fail(why, "item cut short");
    if (!r.Field(it.cls) || !r.Field(it.title)) return Fail(why, "item class or title cut short");
    uint16_t extra;
    if (!r.U16(extra)) return Fail(why, "item creation data cut short");
    if (extra) {
      // DLGTEMPLATE counts the size word in its creation data, DLGTEMPLATEEX does not.
      size_t rest = out.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
      std::vector<uint8_t> bytes;
      if (!r.Bytes(rest, bytes)) return Fail(why, "item creation data cut short");
      if (!out.extended) {
        it.creationData = {uint8_t(extra), uint8_t(extra >> 8)};
        it.creationData.insert(it.creationData.end(), bytes.begin(), bytes.end());
      } else {
        it.creationData = std::move(bytes);
      }
    }
    out.items.push_back(std::move(it));
  }
  return true;
}

}  // namespace hlcs::user
