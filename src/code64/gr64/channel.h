// The output channel: the output library of the driver directory, or a chain of filter plug-ins in front of
// it, opened at document start, told of every page and closed at document end.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "win/windows.h"

namespace hlcs::core {
struct PluginList;
struct NameList;
}  // namespace hlcs::core

namespace hlcs::gr {

struct GraphicsPdev;

using core::kPathChars;
// A driver path longer than this leaves no room for the output library's name.
constexpr uint32_t kDriverPathMax = 240;

// LocateOutputDll - the driver directory of the printer (from DRIVER_INFO_2's driver path), made part of the
// process's PATH; with `appendName` followed by "\" and the output library's name. False when the driver
// information cannot be read, its path is longer than 240 characters or has no folder, or there is no name.
bool LocateOutputDll(GraphicsPdev* dev, HANDLE printer, char16_t path[kPathChars], bool appendName);
// BuildOutputChain - the install paths of the filters that have one, the output library's path and a null
// entry (count includes it); none when the path is missing or memory runs out.
core::NameList* BuildOutputChain(const core::PluginList* plugins, const char* outputPath);
// GetFilterInterface - the interface of the loaded first filter (its get-interface function required, the
// dispose function taken when there is one).
bool GetFilterInterface(GraphicsPdev* dev);
// BuildWindowsDirPath - the Windows directory, "\" and the name; false (out emptied) when it does not fit.
bool BuildWindowsDirPath(char16_t* out, uint32_t size, const char16_t* name);

// OpenOutputChannel - loads the output library or the first filter and opens the job's channel. False, with
// nothing left loaded, when no channel can be had: a library that cannot be loaded, a filter without its
// interface or whose Open fails, an output library without a write function or that gives no channel.
bool OpenOutputChannel(GraphicsPdev* dev);
// ChannelStartPage, ChannelEndPage - the channel's page calls; a filter's failed EndPage fails.
void ChannelStartPage(GraphicsPdev* dev);
bool ChannelEndPage(GraphicsPdev* dev);
// CloseOutputChannel - ends and closes the channel and frees its library (nothing when none is open).
void CloseOutputChannel(GraphicsPdev* dev);

}  // namespace hlcs::gr
