// Validation of every public field of a record built from defaults against the printer model.
#include "devmode/public_validate.h"

#include <cstring>

#include "devmode/public_devmode.h"
#include "devmode/public_fields.h"
#include "record/access.h"
#include "rules/custom_sizes.h"
#include "rules/model_lookup.h"

namespace hlcs::core {
namespace {

// Checks the public fields of the session's own record against the type and range of their model
// items, and writes the model-information default where a value does not fit.
// ValidatePublicDevmode binds the session and record, then calls Run for each id in ascending
// order; Run chooses the test, and KeepOrDefault or a field's own method writes the value and its
// dmFields bit. The order matters: dmFields may be replaced as a whole, so it has to be settled
// before later fields adjust single bits in it. The methods do not test the session or record for
// null, which the entry point does for them.
struct FieldCheck {
  SettingsSession* s;
  SettingsRecord* r;

  int32_t Value(uint32_t id) const { return GetPublicField(r, id); }
  uint16_t Type(uint32_t id) const { return FieldUiType(s, id); }
  bool HasItem(uint32_t id) const { return GetEffectiveItemNode(s, id) != nullptr; }
  bool InRange(uint32_t id, int32_t v) const {
    int32_t lo, hi;
    // The bounds have no starting value; they are compared only after FieldNumericRange has
    // succeeded and filled both.
    return FieldNumericRange(s, id, &lo, &hi) && v >= lo && v <= hi;
  }
  void Bit(uint32_t bit, bool on) const { SetPubFieldBits(r, bit, on); }
  void Default(uint32_t id) const { SetPublicField(r, id, PublicFieldDefault(s, id)); }

  // KeepOrDefault - keeps a value the test accepts, else writes the default; then applies the bit rule.
  enum BitRule { kBitUnchanged, kBitAlways, kBitWhenKept };
  // With kBitWhenKept, a replaced value leaves the bit as it was rather than clearing it.
  void KeepOrDefault(uint32_t id, bool kept, uint32_t bit, BitRule rule) const {
    if (!kept) Default(id);
    switch (rule) {
      case kBitAlways: Bit(bit, true); break;
      case kBitWhenKept: if (kept) Bit(bit, true); break;
      case kBitUnchanged: break;
    }
  }

  bool PrintQualityKept() const {
    const uint16_t t = Type(Setting::dmPrintQuality);
    const int32_t v = Value(Setting::dmPrintQuality);
    // The classes -4 to -1 are kept even when they lie outside a Numeric item's range. With a
    // range of 300 to 1200, -3 is kept while 200 is replaced.
    return (t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(Setting::dmPrintQuality, v)) ||
           ((t == kUiPickOne || t == kUiNumeric) && v >= -4 && v <= -1);
  }

  // PaperSide - dmPaperLength or dmPaperWidth: a positive value of a Numeric item is kept with its bit set
  // when the other side is positive too; 0 stays as it is; anything else becomes 0 with the bit cleared.
  void PaperSide(uint32_t id, uint32_t other, uint32_t bit) const {
    const int32_t v = Value(id);
    if (v == 0) return;
    if (Type(id) == kUiNumeric && v > 0) {
      // The value is kept either way; only the bit depends on the other side. A length of 2970
      // with a width of 0 stays 2970 with its bit cleared.
      Bit(bit, Value(other) > 0);
      return;
    }
    Default(id);
    Bit(bit, false);
  }

  void FormName() const {
    if (HasItem(Setting::dmFormName) && !IsFormNameEmpty(r)) {
      Bit(kDmFormName, true);
      return;
    }
    // Without a default name in the model information, the stored name stays as it is, but the bit
    // is cleared all the same.
    const char16_t* name = s->modelInfo ? s->modelInfo->Text(ModelSlot::DefaultFormName) : nullptr;
    if (name) StoreFormName(r, name, kFormNameChars - 1);
    Bit(kDmFormName, false);
  }

  void Collate() const {
    if (!HasOption119(s)) {
      Bit(kDmCollate, false);
      SetPublicField(r, Setting::dmCollate, 0);
      return;
    }
    // A set bit means collate was already decided, so its value is left alone. Otherwise it
    // follows the sort function and the bit is set.
    if (PubFields(r) & kDmCollate) return;
    SetPublicField(r, Setting::dmCollate, GetSetting(s, Setting::pdmFuncSelectSort) ? 1 : 0);
    Bit(kDmCollate, true);
  }

  void Run(uint32_t id) const {
    const int32_t v = Value(id);
    const uint16_t t = Type(id);
    switch (id) {
      case Setting::dmSpecVersion:
      case Setting::dmDriverVersion:
      case Setting::dmSize:
      case Setting::dmDriverExtra:
      case Setting::dmFields:  // dmFields first gives the later validators a word to adjust
        if (!HasItem(id)) Default(id);
        break;
      case Setting::dmOrientation:
        KeepOrDefault(id, t == kUiPickOne && (v == 1 || v == 2), kDmOrientation, kBitAlways);
        break;
      case Setting::dmPaperSize:
        // Windows paper codes run from 1 to 118 and driver-defined ones start at 256, so a code
        // such as 130 is replaced by the default.
        KeepOrDefault(id, t == kUiPickPage && ((v >= 1 && v <= 118) || v >= 256), kDmPaperSize, kBitAlways);
        break;
      case Setting::dmPaperLength: PaperSide(Setting::dmPaperLength, Setting::dmPaperWidth, kDmPaperLength); break;
      case Setting::dmPaperWidth: PaperSide(Setting::dmPaperWidth, Setting::dmPaperLength, kDmPaperWidth); break;
      case Setting::dmScale:
        KeepOrDefault(id, (t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(id, v)), 0, kBitUnchanged);
        break;
      case Setting::dmCopies:
        // The extra test for v > 0 refuses 0 copies even when the item's range would allow it.
        KeepOrDefault(id, t == kUiNumeric && InRange(id, v) && v > 0, kDmCopies, kBitAlways);
        break;
      case Setting::dmDefaultSource:
        // The same split as for paper: standard sources are 1 to 15 and driver-defined ones start
        // at 256, so 16 is refused.
        KeepOrDefault(id, t == kUiPickSlot && ((v >= 1 && v <= 15) || v >= 256), kDmDefaultSource, kBitAlways);
        break;
      case Setting::dmPrintQuality: KeepOrDefault(id, PrintQualityKept(), kDmPrintQuality, kBitAlways); break;
      case Setting::dmColor: KeepOrDefault(id, t == kUiPickOne && v > 0, kDmColor, kBitWhenKept); break;
      case Setting::dmDuplex:
        KeepOrDefault(id, (t == kUiPickOne || t == kUiBoolean) && v > 0, kDmDuplex, kBitAlways);
        break;
      case Setting::dmYResolution:
        if ((t == kUiPickOne && v > 0) || (t == kUiNumeric && InRange(id, v))) {
          Bit(kDmYResolution, true);
        } else if (!HasItem(Setting::dmPrintQuality)) {
          Default(Setting::dmYResolution);
        } else {
          // Checks the print quality again before copying it, so dmYResolution takes a value that
          // has passed its test or been replaced. An unusable dmYResolution beside a quality of
          // 600 becomes 600; its bit is not touched on this path.
          Run(Setting::dmPrintQuality);
          SetPublicField(r, Setting::dmYResolution, Value(Setting::dmPrintQuality));
        }
        break;
      case Setting::dmTTOption: KeepOrDefault(id, t == kUiPickOne && v > 0, kDmTTOption, kBitAlways); break;
      case Setting::dmCollate: Collate(); break;
      case Setting::dmFormName: FormName(); break;
      case Setting::dmICMMethod: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmICMMethod, kBitWhenKept); break;
      case Setting::dmICMIntent: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmICMIntent, kBitWhenKept); break;
      case Setting::dmMediaType: KeepOrDefault(id, t == kUiPickOne && v != 0, 0, kBitUnchanged); break;
      case Setting::dmDitherType: KeepOrDefault(id, t == kUiPickOne && v != 0, kDmDitherType, kBitWhenKept); break;
      default: break;  // the device name keeps its value; ids 21-26 and 31-34 are always kept
    }
  }
};

}  // namespace

void ValidatePublicDevmode(SettingsSession* s) {
  if (!s || !s->record) return;
  const FieldCheck check{s, s->record};
  // Relies on the ids being consecutive from dmDeviceName to dmPanningHeight, with dmFields ahead
  // of the fields whose bits it holds.
  for (uint32_t id = Setting::dmDeviceName; id <= Setting::dmPanningHeight; ++id) check.Run(id);
}

}  // namespace hlcs::core
