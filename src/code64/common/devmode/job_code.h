// The job-code bridge: job credentials copied between their settings and the job-code library, which keeps
// them per printer and user.
#pragma once

#include <cstdint>

#include <span>

#include "record/session.h"

struct JobCodeOps;

namespace hlcs::core {

// Modes of DoJobCodeRequest.
namespace JobCodeMode {
enum Id : uint32_t {
  Open = 0x10004,       // load the library and open a handle; both stay open
  OpenRead = 0x10010,   // the same, and every item read
  Close = 0x20008,      // close the handle and the library
  CloseAlt = 0x20020,   // the same
  Read = 256,           // the mask's items read over the open handle
  Write = 512,          // the mask's items written over the open handle
  Clear = 1024,         // the mask's items cleared in the settings and written cleared
  ReadOnce = 0x30040,   // open, read, close
  WriteOnce = 0x30080,  // open, write, close
  Nothing = 0x30001,
};
}  // namespace JobCodeMode

constexpr uint32_t kJobCodeAllItems = 0x3fff;
// The answer for an item number the table does not hold, and for a buffer too small.
constexpr uint32_t kJobCodeUnknownItem = 0x20000001;
// The largest value the bridge takes a buffer for; a library asking for more is refused.
constexpr uint32_t kJobCodeMostBytes = 64 * 1024;

// A row of the item table: the item, its mask bit, the setting it is copied to (0: written only), its buffer
// characters with the terminator, and its kind.
struct JobCodeItemRow {
  uint32_t item;
  uint32_t mask;
  uint32_t setting;
  uint32_t chars;
  uint32_t kind;
};
// JobCodeItemRows - the item table in mask-bit order.
std::span<const JobCodeItemRow> JobCodeItemRows();
// ReadJobCodeValue - an item's value read into out (outBytes bytes) after the library reported needed bytes;
// a value longer than out is read whole into a bounded buffer of its own and cut. Texts end with a zero
// within out. 0, or the library's answer (out then zero).
uint32_t ReadJobCodeValue(const JobCodeOps* ops, uint64_t handle, uint32_t item, uint32_t kind, uint8_t* out,
                          uint32_t outBytes, uint32_t needed);
// ClearJobInfoFieldByKind - empties the setting of credential kind 1-11 (kind 7: the telephone line 0; kinds
// 9-11 only with function group 0); 0, or kJobCodeUnknownItem for another kind.
uint32_t ClearJobInfoFieldByKind(SettingsSession* s, uint32_t kind);

// The session's connection to the library (SessionWorkArea::jobCode), allocated on the first open.
struct JobCodeLibrary;

// DoJobCodeRequest - 0, or the library's or the system's error code (see JobCodeMode).
uint32_t DoJobCodeRequest(SettingsSession* s, uint32_t mode, uint32_t mask);
uint32_t JobCodeReadItems(SettingsSession* s, uint32_t mask);   // ReadOnce
uint32_t JobCodeWriteItems(SettingsSession* s, uint32_t mask);  // WriteOnce

// OpenJobCodeDll - loads the library from the driver directory and takes the first interface version it
// gives; on error everything is released again.
uint32_t OpenJobCodeDll(SettingsSession* s);
uint32_t CloseJobCodeDll(SettingsSession* s);
// OpenJobCodeHandle - 0 when a handle is open already, else the library's answer for the printer's
// resolved name.
uint32_t OpenJobCodeHandle(SettingsSession* s);
uint32_t CloseJobCodeHandle(SettingsSession* s);
// ReadJobCodeItem - the item's value into its setting (an empty value leaves it); 0 without a handle.
uint32_t ReadJobCodeItem(SettingsSession* s, uint32_t item);
// WriteJobCodeItem - the item's value from its setting (mode Clear empties the setting first).
uint32_t WriteJobCodeItem(SettingsSession* s, uint32_t item, uint32_t mode);
// GetJobCodeItemAttributes - attribute 9 of the session's open handle (bit 0x100: the authentication items
// may not be written); 0 on failure or without a handle.
uint32_t GetJobCodeItemAttributes(SettingsSession* s);
// ReadJobCodeItemLocks - attribute 9 of an open handle, read in the attribute access mode (0 when it fails).
uint32_t ReadJobCodeItemLocks(const JobCodeOps* ops, uint64_t handle);
// UsePrinterJobCodeHandle - without a session: the library loaded for the printer, a handle opened for its resolved
// name and use(ops, handle, context) run, then all let go again; 1 when use ran.
using JobCodeHandleUse = void (*)(const JobCodeOps* ops, uint64_t handle, void* context);
int UsePrinterJobCodeHandle(HANDLE printer, JobCodeHandleUse use, void* context);
// QueryJobCodeItemForPrinter - one item of a printer without a session, into buffer (bufferBytes bytes, a
// text always ended by a zero within them); 1 when it was read.
int QueryJobCodeItemForPrinter(HANDLE printer, uint32_t item, uint32_t kind, void* buffer, uint32_t bufferBytes);
// QueryJobCodeItemBytes - the buffer size the callers of QueryJobCodeItemForPrinter give for an item.
uint32_t QueryJobCodeItemBytes(uint32_t item);

// OpenJobCodeOps - the operation table of the session's open handle, with the handle and the interface version;
// null (nothing written) while no handle is open.
const JobCodeOps* OpenJobCodeOps(const SettingsSession* s, uint64_t* handle, uint16_t* version);

// ReleaseJobCode - closes what the session holds open and frees its connection (session end).
void ReleaseJobCode(SettingsSession* s);

}  // namespace hlcs::core
