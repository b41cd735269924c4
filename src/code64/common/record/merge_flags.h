// The merge flags: the flag word a caller gives MergeSettings, kept in the session's work area after the merge.
#pragma once

#include <cstdint>

namespace hlcs::core {

// Single flags.
constexpr uint32_t kMergeWorkPrompt =
    0x4;                                 // wdmCtrlWorkPrompt on; with kMergeDocumentProperties the stored user quality
constexpr uint32_t kMergeDevmode = 0x8;  // a DEVMODE is to be merged
constexpr uint32_t kMergeIncomingLock = 0x10000;          // the session's pdmLockPrnMethod is never kept
constexpr uint32_t kMergeImageForm = 0x20000;             // an image-form job takes the same-size paper at 100%
constexpr uint32_t kMergeKeepHidden = 0x80000;            // repairs keep values that are only hidden
constexpr uint32_t kMergeKeepNotify = 0x400000;           // the session's job-notification choices are kept
constexpr uint32_t kMergeDocumentProperties = 0x2000000;  // document properties without a user interface
constexpr uint32_t kMergeConversion = 0x4000000;          // a document-properties conversion
constexpr uint32_t kMergeNoStored = 0x10000000;           // no stored settings, no resolution cap or sync
constexpr uint32_t kMergeApplication = 0x40000000;        // an application's settings block was applied; repairs
                                                          // then clamp the scale into range instead of resetting it
// Masks: any of their flags turns the step on.
constexpr uint32_t kMergeEnable = kMergeDevmode | kMergeDocumentProperties;  // else the merge does nothing
constexpr uint32_t kMergeLoadLocks = 0xc220004;     // the administrator locks and the stored settings
constexpr uint32_t kMergeAssignments = 0x1d220004;  // every model item assignment
constexpr uint32_t kMergePlugins = 0x1023000c;      // the authentication plug-ins
constexpr uint32_t kMergeUiPlugins = 0x10220004;    // the user-interface control plug-ins

}  // namespace hlcs::core
