// The model family's constants (ModelInfo) and the supported-model list of the session template.
#include "settings/session.h"

namespace hlcs::core {
namespace {

inline uintptr_t T(const char16_t* s) { return reinterpret_cast<uintptr_t>(s); }

const SupportedModelList kSupportedModels = {
    6,
    {{u"TALVO Corvex A10 HLCS", 0, 0},
     {u"TALVO Corvex B10 HLCS", 0, 0},
     {u"TALVO Corvex B10T HLCS", 0, 0},
     {u"TALVO Corvex A11 HLCS", 0, 0},
     {u"TALVO Corvex B11 HLCS", 0, 0},
     {u"TALVO Corvex B11T HLCS", 0, 0}}};

// The four bytes "priv" as the record's model mark.
constexpr uintptr_t kModelMark = uintptr_t('p') | uintptr_t('r') << 8 | uintptr_t('i') << 16 | uintptr_t('v') << 24;

}  // namespace

extern const ModelInfo kModelInfoTemplate;
const ModelInfo kModelInfoTemplate = {{
    /*0*/ 1025, 1024, T(u"TV15D170.ini"), T(u"TV15C124.DLL"), 32515, 999, 1, 4, 90, 600,
    /*10*/ 0, 1, 9, 0, 0, 100, 1, 7, 600, 1,
    /*20*/ 1, 600, 3, 0, T(u"A4"), 1, 1, 1, 1, 1,
    /*30*/ 1000, 1, 999, kModelMark, 0, 322, 138, 0, 600, 600,
    /*40*/ 0, 0, 0, 9, 0, 16, 32, T(u"01.00"), T(u"01.00"), T(u"JP"),
    /*50*/ T(u""), T(u"TV15D172.ini"), T(u"TV00C140.dll"), T(u"hlcsexc.DLL"), 0, T(u"lumdat64.dll"), T(u""), T(u"9.00"), 322, 4724,
    /*60*/ 14412, 6600, 28346, T(u"TVINST.INI"), reinterpret_cast<uintptr_t>(&kSupportedModels),
}};

}  // namespace hlcs::core
