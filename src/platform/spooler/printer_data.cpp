// Printer data: the Get/Set/Enum/DeletePrinterData functions and their Ex forms, stored with the printer.
#include <algorithm>
#include <cstring>
#include <optional>

#include "spooler/data_journal.h"
#include "spooler/pack.h"
#include "spooler/printer_handle.h"
#include "internal/call_counts.h"
#include "internal/store_journal.h"
#include "win/kernel.h"

using namespace hlcs::spl;

namespace {

// Fail - sets the thread error as well, so callers that look at either see the code.
DWORD Fail(DWORD rc) {
  SetLastError(rc);
  return rc;
}

// Clears the thread error on success, so a code left by an earlier call is not mistaken for this
// one's.
DWORD Succeed() {
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

// The null test comes first so that *key is never read through a null pointer. The Ex functions
// refuse a null and an empty key alike.
bool EmptyKey(LPCWSTR key) { return !key || !*key; }

// ReadPrinterOf - the printer behind a handle for a data call.
DWORD ReadPrinterOf(HANDLE hPrinter, std::shared_ptr<PrinterObject>& h, std::shared_ptr<const Printer>& p) {
  h = LookupPrinter(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  // A server handle gets through the lookup and is turned away here, with ERROR_INVALID_HANDLE.
  return LoadHandlePrinterShared(*h, p);
}

// ChangeData - loads the printer under the writers' lock, applies the change and saves it, noted by the store
// journal when it runs. Writing needs the right to administer the printer.
template <class Change>
DWORD ChangeData(HANDLE hPrinter, Change change) {
  auto h = LookupPrinter(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  // Tested before the rights, so a server handle answers ERROR_INVALID_HANDLE even if it also
  // lacks the administer right.
  if (h->IsServer()) return ERROR_INVALID_HANDLE;
  if (!(h->granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  // Held from before the load until return, so load, change and save form one step. Loading before
  // the lock could let this save overwrite another writer's change with old data.
  StoreLock lock;
  if (!lock.ok()) return lock.error();
  Printer p;
  DWORD rc = LoadHandlePrinter(*h, p);
  if (rc != ERROR_SUCCESS) return rc;
  std::optional<std::vector<DataValue>> before;
  // The copy has to be taken before change runs, because change edits p.data in place. With the
  // journal off, the copy is skipped.
  if (hlcs::StoreJournalOn()) before.emplace(p.data);
  rc = change(p);
  // A refused change ends here with only the local copy touched: deleting an absent value, for
  // example, returns ERROR_FILE_NOT_FOUND and saves nothing.
  if (rc != ERROR_SUCCESS) return rc;
  DataEditNote note;
  if (before) note.Prepare(p, *before);
  // The note is given before the save, and a failure here leaves the store as it was. Commit
  // follows only a save that succeeded.
  if (before && !note.Give()) return GetLastError();
  rc = SavePrinter(p);
  if (rc == ERROR_SUCCESS) note.Commit();
  return rc;
}

}  // namespace

HLCSAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    hlcs::CountCall(hlcs::CountedCall::PrinterDataRead);
    if (EmptyKey(pKeyName) || !pValueName || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<PrinterObject> h;
    std::shared_ptr<const Printer> p;
    DWORD rc = ReadPrinterOf(hPrinter, h, p);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    DWORD type = REG_DWORD;
    // Starts out pointing at the change identifier; the branch below redirects it to a stored
    // value unless both names match the reserved pair. Either way the bytes belong to *p, so p
    // must stay held until the copy is done.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&p->changeId);
    size_t size = sizeof p->changeId;
    // The reserved name under the plain key answers the printer's change identifier: a new value whenever the
    // printer changes.
    if (!SameName(pKeyName, kDriverDataKey) || !SameName(pValueName, kChangeIdValue)) {
      const DataValue* v = p->FindValue(pKeyName, pValueName);
      if (!v) return Fail(ERROR_FILE_NOT_FOUND);
      type = v->type, bytes = v->bytes.data(), size = v->bytes.size();
    }
    *pcbNeeded = static_cast<DWORD>(size);
    if (pType) *pType = type;
    // Size and type are already written, so a caller can ask with no buffer, read the size and
    // call again. A value of zero bytes succeeds even with a null pData.
    if (nSize < size || (!pData && size)) return Fail(ERROR_MORE_DATA);
    if (size) memcpy(pData, bytes, size);
    return Succeed();
  });
}

HLCSAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                     LPDWORD pcbNeeded) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    // The Ex form does the argument checks, the call counting and the thread error, so nothing is
    // repeated here.
    return GetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
  });
}

HLCSAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       LPBYTE pData, DWORD cbData) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    hlcs::CountCall(hlcs::CountedCall::PrinterDataWrite);
    // A null pData is accepted when cbData is 0, which stores an empty value.
    if (EmptyKey(pKeyName) || !pValueName || (!pData && cbData)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD rc = ChangeData(hPrinter, [&](Printer& p) {
      std::vector<BYTE> bytes(pData, pData + cbData);
      // An existing value is overwritten where it stands, type included, so its enumeration index
      // does not move. A new one goes to the end of the list.
      if (DataValue* v = p.FindValue(pKeyName, pValueName)) {
        v->type = Type;
        v->bytes = std::move(bytes);
      } else {
        p.data.push_back(DataValue{pKeyName, pValueName, Type, std::move(bytes)});
      }
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    return rc == ERROR_SUCCESS ? Succeed() : Fail(rc);
  });
}

HLCSAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
  });
}

HLCSAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (EmptyKey(pKeyName) || !pValueName) return Fail(ERROR_INVALID_PARAMETER);
    DWORD rc = ChangeData(hPrinter, [&](Printer& p) {
      for (auto it = p.data.begin(); it != p.data.end(); ++it) {
        if (SameName(it->key, pKeyName) && SameName(it->name, pValueName)) {
          // Returns right after the erase, which invalidates the iterator. Later values move down
          // one place: with indexes 0, 1 and 2 under one key, deleting 1 makes the old 2 the new
          // 1.
          p.data.erase(it);
          return static_cast<DWORD>(ERROR_SUCCESS);
        }
      }
      return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    });
    return rc == ERROR_SUCCESS ? Succeed() : Fail(rc);
  });
}

HLCSAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    return DeletePrinterDataExW(hPrinter, kDriverDataKey, pValueName);
  });
}

HLCSAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                      LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                      LPDWORD pcbData) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (!pcbValueName || (pData && !pcbData)) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<PrinterObject> h;
    std::shared_ptr<const Printer> p;
    DWORD rc = ReadPrinterOf(hPrinter, h, p);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    // dwIndex counts only the values under this key, not positions in p->data. The pointers lead
    // into *p and hold only while p does. Each call builds the list anew, so a change between
    // calls can shift the indexes.
    std::vector<const DataValue*> values;
    for (const auto& v : p->data)
      if (SameName(v.key, kDriverDataKey)) values.push_back(&v);
    // Both sizes zero: the largest name and data of all values, whatever the index.
    if (cbValueName == 0 && cbData == 0) {
      if (values.empty()) return Fail(ERROR_NO_MORE_ITEMS);
      DWORD maxName = 0, maxData = 0;
      for (const auto* v : values) {
        // Name sizes are in bytes and include the terminator. The two maxima may come from
        // different values: "Port" with 4 data bytes and "A" with 6 give 10 and 6.
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>((v->name.size() + 1) * sizeof(WCHAR)));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v->bytes.size()));
      }
      *pcbValueName = maxName;
      if (pcbData) *pcbData = maxData;
      return Succeed();
    }
    if (dwIndex >= values.size()) return Fail(ERROR_NO_MORE_ITEMS);
    const DataValue& v = *values[dwIndex];
    DWORD nameBytes = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
    DWORD dataBytes = static_cast<DWORD>(v.bytes.size());
    *pcbValueName = nameBytes;
    if (pcbData) *pcbData = dataBytes;
    if (pType) *pType = v.type;
    // Both sizes and the type are already set, but neither buffer is touched unless everything
    // asked for fits. A null pData asks for the name alone, so the data size is then not tested.
    if (!pValueName || cbValueName < nameBytes || (pData && cbData < dataBytes)) return Fail(ERROR_MORE_DATA);
    memcpy(pValueName, v.name.c_str(), nameBytes);
    if (pData && dataBytes) memcpy(pData, v.bytes.data(), dataBytes);
    return Succeed();
  });
}

HLCSAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                        LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  return Guarded<DWORD>(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (EmptyKey(pKeyName) || !pcbEnumValues || !pnEnumValues) return Fail(ERROR_INVALID_PARAMETER);
    *pnEnumValues = 0;
    std::shared_ptr<PrinterObject> h;
    std::shared_ptr<const Printer> p;
    DWORD rc = ReadPrinterOf(hPrinter, h, p);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    const std::u16string_view key(pKeyName);
    std::vector<const DataValue*> values;
    for (const auto& v : p->data)
      if (SameName(v.key, key)) values.push_back(&v);
    if (values.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    // Two passes: measure, then fill the array and the names and data after it.
    size_t fixed = values.size() * sizeof(PRINTER_ENUM_VALUESW);
    // One lambda serves both passes, so the measured size and the filled layout cannot drift
    // apart. The names and data start after the fixed part: with 32-byte entries, two values put
    // them at offset 64.
    auto pack = [&](BYTE* base) {
      Packer pk(base, fixed);
      for (size_t i = 0; i < values.size(); ++i) {
        // Built in a local because the measuring pass has no buffer to hold it. The memcpy into
        // place also asks no alignment of the caller's byte buffer.
        PRINTER_ENUM_VALUESW e{};
        e.pValueName = pk.Str(values[i]->name);
        e.cbValueName = static_cast<DWORD>((values[i]->name.size() + 1) * sizeof(WCHAR));
        e.dwType = values[i]->type;
        e.pData = pk.Bytes(values[i]->bytes.data(), values[i]->bytes.size());
        e.cbData = static_cast<DWORD>(values[i]->bytes.size());
        if (base) memcpy(base + i * sizeof e, &e, sizeof e);
      }
      return pk.used();
    };
    size_t need = pack(nullptr);
    *pcbEnumValues = static_cast<DWORD>(need);
    // A short buffer is left unwritten and the count stays 0; only the needed size is reported.
    if (!pEnumValues || cbEnumValues < need) return Fail(ERROR_MORE_DATA);
    pack(pEnumValues);
    *pnEnumValues = static_cast<DWORD>(values.size());
    return Succeed();
  });
}
