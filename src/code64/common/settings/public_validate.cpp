// Validation of every public field of a record built from defaults against the printer model.
#include <cstring>

#include "settings/custom_sizes.h"
#include "settings/public_devmode.h"
#include "settings/public_fields.h"
#include "settings/settings.h"

namespace hlcs::core {
namespace {

// Checks the public fields of the session's record one id at a time, keeping a value the model's
// item accepts and otherwise writing a default, and brings the matching dmFields bits into line.
// ValidatePublicDevmode walks the ids upwards and Run picks the rule for each. The order matters:
// id 6 may replace the whole field word, so it must be settled before later ids adjust single bits
// in it. The struct holds only pointers, which is why its const methods can still change the
// record.
struct FieldCheck {
  SettingsSession* s;
  SettingsRecord* r;

  int32_t Value(uint32_t id) const { return GetPublicField(r, id); }
  uint16_t Type(uint32_t id) const { return FieldUiType(id, s); }
  bool HasItem(uint32_t id) const { return GetEffectiveItemNode(id, s) != nullptr; }
  bool InRange(uint32_t id, int32_t v) const {
    int32_t lo, hi;
    return FieldNumericRange(id, s, &lo, &hi) && v >= lo && v <= hi;
  }
  void Bit(uint32_t bit, bool on) const { SetPubFieldBits(r, bit, on); }
  void Default(uint32_t id) const { SetPublicField(r, id, PublicFieldDefault(s, id)); }

  // KeepOrDefault - keeps a value the test accepts, else writes the default; then applies the bit rule.
  enum BitRule { kBitUnchanged, kBitAlways, kBitWhenKept };
  void KeepOrDefault(uint32_t id, bool kept, uint32_t bit, BitRule rule) const {
    if (!kept) Default(id);
    switch (rule) {
      case kBitAlways: Bit(bit, true); break;
      // A rejected value does not clear the bit here; it stays as the field word already had it.
      case kBitWhenKept: if (kept) Bit(bit, true); break;
      case kBitUnchanged: break;
    }
  }

  bool PrintQualityKept() const {
    const uint16_t t = Type(14);
    const int32_t v = Value(14);
    // The values -4 to -1 are the standard DMRES quality levels, so they are accepted even when a
    // numeric item's range excludes them.
    return (t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(14, v)) ||
           ((t == kUiPickOne || t == kUiNumeric) && v >= -4 && v <= -1);
  }

  // PaperSide - dmPaperLength or dmPaperWidth: a positive value of a Numeric item is kept with its bit set
  // when the other side is positive too; 0 stays as it is; anything else becomes 0 with the bit cleared.
  void PaperSide(uint32_t id, uint32_t other, uint32_t bit) const {
    const int32_t v = Value(id);
    if (v == 0) return;
    if (Type(id) == kUiNumeric && v > 0) {
      // A length of 2970 with a width of 2100 sets the length bit; with a width of 0 the length
      // keeps its value but its bit is cleared.
      Bit(bit, Value(other) > 0);
      return;
    }
    Default(id);
    Bit(bit, false);
  }

  void FormName() const {
    if (HasItem(20) && !IsFormNameEmpty(r)) {
      Bit(kDmFormName, true);
      return;
    }
    const char16_t* name = s->modelInfo ? s->modelInfo->Text(ModelSlot::DefaultFormName) : nullptr;
    if (name) StoreFormName(r, name, kFormNameChars - 1);
    // The bit is cleared even when the model's name was just stored: the record then carries a
    // name without claiming it as a set field.
    Bit(kDmFormName, false);
  }

  void Collate() const {
    if (!HasOption119(s)) {
      Bit(kDmCollate, false);
      SetPublicField(r, Setting::dmCollate, 0);
      return;
    }
    // A bit that is already set means the stored collate value stands; otherwise the value is
    // derived from the sort setting and then marked present.
    if (PubFields(r) & kDmCollate) return;
    SetPublicField(r, Setting::dmCollate, GetSetting(s, Setting::pdmFuncSelectSort) ? 1 : 0);
    Bit(kDmCollate, true);
  }

  void Run(uint32_t id) const {
    const int32_t v = Value(id);
    const uint16_t t = Type(id);
    switch (id) {
      case 2: case 3: case 4: case 5: case 6:  // id 6 first gives the later validators a word to adjust
        if (!HasItem(id)) Default(id);
        break;
      case 7: KeepOrDefault(id, t == kUiPickOne && (v == 1 || v == 2), kDmOrientation, kBitAlways); break;
      case 8:
        // Codes 1 to 118 are the standard papers and 256 upwards the driver-defined ones, so 9 is
        // kept while 200 falls back to the default.
        KeepOrDefault(id, t == kUiPickPage && ((v >= 1 && v <= 118) || v >= 256), kDmPaperSize, kBitAlways);
        break;
      case 9: PaperSide(9, 10, kDmPaperLength); break;
      case 10: PaperSide(10, 9, kDmPaperWidth); break;
      case 11:
        KeepOrDefault(id, (t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(id, v)), 0, kBitUnchanged);
        break;
      // The separate test for a positive value still rejects 0 copies when the item's range starts
      // at 0.
      case 12: KeepOrDefault(id, t == kUiNumeric && InRange(id, v) && v > 0, kDmCopies, kBitAlways); break;
      case 13:
        KeepOrDefault(id, t == kUiPickSlot && ((v >= 1 && v <= 15) || v >= 256), kDmDefaultSource, kBitAlways);
        break;
      case 14: KeepOrDefault(id, PrintQualityKept(), kDmPrintQuality, kBitAlways); break;
      case 15: KeepOrDefault(id, t == kUiPickOne && v > 0, kDmColor, kBitWhenKept); break;
      case 16: KeepOrDefault(id, (t == kUiPickOne || t == kUiBoolean) && v > 0, kDmDuplex, kBitAlways); break;
      case 17:
        if ((t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(id, v))) {
          Bit(kDmYResolution, true);
        } else if (!HasItem(14)) {
          Default(17);
        } else {
          // Without a usable value of its own, the y-resolution follows the print quality. Field
          // 14 is validated again first so that the copied value has passed its rule, and a
          // quality of 600 gives 600 here too.
          Run(14);
          SetPublicField(r, Setting::dmYResolution, Value(14));
        }
        break;
      case 18: KeepOrDefault(id, t == kUiPickOne && v > 0, kDmTTOption, kBitAlways); break;
      case 19: Collate(); break;
      case 20: FormName(); break;
      case 27: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmICMMethod, kBitWhenKept); break;
      case 28: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmICMIntent, kBitWhenKept); break;
      case 29: KeepOrDefault(id, t == kUiPickOne && v != 0, 0, kBitUnchanged); break;
      case 30: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmDitherType, kBitWhenKept); break;
      default: break;  // the device name keeps its value; ids 21-26 and 31-34 are always kept
    }
  }
};

}  // namespace

void ValidatePublicDevmode(SettingsSession* s) {
  if (!s || !s->record) return;
  const FieldCheck check{s, s->record};
  for (uint32_t id = 1; id <= 34; ++id) check.Run(id);
}

}  // namespace hlcs::core
