// The system libraries whose entry points are the layer's own exports, one a line.
#pragma once

namespace hlcs::mod {

inline constexpr const char16_t* kSystemModuleNames[] = {
    u"kernel32.dll",
    u"advapi32.dll",
    u"user32.dll",
    u"gdi32.dll",
    u"winspool.drv",
    u"userenv.dll",
    u"shell32.dll",
    u"ole32.dll",
    u"version.dll",
    u"shlwapi.dll",
    u"ntdll.dll",
    u"comctl32.dll",
    u"comdlg32.dll",
    u"uxtheme.dll",
    u"compstui.dll",
    u"mscms.dll",
};

}  // namespace hlcs::mod
