// Forms: the built-in table and users' forms, through EnumFormsW, GetFormW, AddFormW, DeleteFormW and SetFormW.
#include <cstring>

#include "spooler/pack.h"
#include "spooler/printer_handle.h"
#include "win/kernel.h"

namespace hlcs::spl {
namespace {

// Serves two kinds of forms as one list: a fixed table compiled into the program and the users'
// forms kept in the store. Reads build the whole list afresh, built-in forms first, and pack all
// of it or the one form asked for. Changes go through ChangeUserForms, which loads the users'
// forms under the store lock, lets a callback edit them and saves them only if it succeeded. The
// built-in table is never saved or edited, and the callbacks refuse its names.
struct BuiltinForm {
  const char16_t* name;
  LONG cx;
  LONG cy;
};

// forms.def is a list of HLCS_FORM entries; the macro turns each into one initializer, so a form
// is added there and not here.
constexpr BuiltinForm kBuiltinForms[] = {
#define HLCS_FORM(name, cx, cy) {name, cx, cy},
#include "spooler/forms.def"
#undef HLCS_FORM
};

// AllForms - the built-in forms then the users' forms, in listing order.
DWORD AllForms(std::vector<Form>& out) {
  // Loaded before out is touched, so a failure leaves the caller's list as it was.
  std::vector<Form> user;
  DWORD rc = LoadUserForms(user);
  if (rc != ERROR_SUCCESS) return rc;
  out.clear();
  for (const auto& b : kBuiltinForms) {
    Form f;
    f.name = b.name;
    f.flags = FORM_BUILTIN;
    f.size = {b.cx, b.cy};
    // A built-in form's imageable area is the whole sheet.
    f.area = {0, 0, b.cx, b.cy};
    out.push_back(std::move(f));
  }
  for (auto& f : user) out.push_back(std::move(f));
  return ERROR_SUCCESS;
}

bool IsBuiltin(std::u16string_view name) {
  for (const auto& b : kBuiltinForms)
    if (SameName(b.name, name)) return true;
  return false;
}

// The name goes through the Packer even when at is null, so a pass that writes no structures still
// accounts for it.
void PackForm(const Form& f, BYTE* at, Packer& pk) {
  FORM_INFO_1W info{};
  info.Flags = f.flags;
  info.pName = pk.Str(f.name);
  info.Size = f.size;
  info.ImageableArea = f.area;
  if (at) memcpy(at, &info, sizeof info);
}

BOOL PackForms(const std::vector<Form>& list, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  return PackAnswer(list.size(), sizeof(FORM_INFO_1W), buf, cbBuf, pcbNeeded,
                    [&](size_t i, BYTE* at, Packer& pk) { PackForm(list[i], at, pk); });
}

// CheckNewForm - a form a caller hands in: a name that fits a DEVMODE, a positive size and
// an imageable area inside the sheet.
DWORD CheckNewForm(const FORM_INFO_1W* in) {
  if (!in) return ERROR_INVALID_PARAMETER;
  // The length must stay below CCHFORMNAME to leave room for the closing null: with 32, at most 31
  // characters pass.
  if (!in->pName || !*in->pName || hlcs_wcslen(in->pName) >= CCHFORMNAME) return ERROR_INVALID_FORM_NAME;
  const RECTL& a = in->ImageableArea;
  // The area may touch the sheet's edges but not cross them, and must not be empty. On a 1000 by
  // 2000 sheet, right = 1000 passes, right = 1001 fails, and so does left = right.
  if (in->Size.cx <= 0 || in->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right ||
      a.top >= a.bottom || a.right > in->Size.cx || a.bottom > in->Size.cy)
    return ERROR_INVALID_FORM_SIZE;
  return ERROR_SUCCESS;
}

// ChangeUserForms - the users' forms under the writers' lock; changing forms is for administrators.
template <class Change>
BOOL ChangeUserForms(HANDLE hPrinter, Change change) {
  if (!LookupPrinter(hPrinter)) return FALSE;
  DWORD rc = UserIsAdmin() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  if (rc == ERROR_SUCCESS) {
    // Held from the load to the save, so another writer's change cannot be lost between them. An
    // error from change skips the save and leaves the store untouched.
    StoreLock lock;
    std::vector<Form> forms;
    rc = lock.ok() ? LoadUserForms(forms) : lock.error();
    if (rc == ERROR_SUCCESS) rc = change(forms);
    if (rc == ERROR_SUCCESS) rc = SaveUserForms(forms);
  }
  if (rc != ERROR_SUCCESS) {
    // Set after the lock's scope has ended, so nothing done while unlocking can overwrite the
    // error.
    SetLastError(rc);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<Form> forms;
    DWORD rc = AllForms(forms);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    // *pcReturned keeps its 0 when the buffer is too small; the count is given only with a filled
    // buffer.
    if (!PackForms(forms, pForm, cbBuf, pcbNeeded)) return FALSE;
    *pcReturned = static_cast<DWORD>(forms.size());
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                             LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    if (!pcbNeeded || !pFormName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<Form> forms;
    DWORD rc = AllForms(forms);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    // Built-in forms come first in the list, so one of them wins over a user's form of the same
    // name. The one-element list lets PackForms serve this call too.
    for (const auto& f : forms)
      if (SameName(f.name, pFormName)) return PackForms({f}, pForm, cbBuf, pcbNeeded);
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  });
}

HLCSAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const auto* in = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (DWORD rc = CheckNewForm(in); rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return ChangeUserForms(hPrinter, [&](std::vector<Form>& forms) -> DWORD {
      // A name must be new among both kinds, compared by SameName. The test of the users' forms
      // runs under the lock, so two callers cannot both add the same name.
      if (IsBuiltin(in->pName)) return ERROR_FILE_EXISTS;
      for (const auto& f : forms)
        if (SameName(f.name, in->pName)) return ERROR_FILE_EXISTS;
      // The flag is FORM_USER whatever Flags the caller passed, so a caller cannot add a form
      // marked as built-in.
      forms.push_back(Form{in->pName, FORM_USER, in->Size, in->ImageableArea});
      return ERROR_SUCCESS;
    });
  });
}

HLCSAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const auto* in = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (!pFormName) {
      SetLastError(ERROR_INVALID_FORM_NAME);
      return FALSE;
    }
    // This also rejects a null pForm, so the callback below may read in freely.
    if (DWORD rc = CheckNewForm(in); rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return ChangeUserForms(hPrinter, [&](std::vector<Form>& forms) -> DWORD {
      if (IsBuiltin(pFormName)) return ERROR_INVALID_PARAMETER;  // built-in forms never change
      for (auto& f : forms) {
        if (SameName(f.name, pFormName)) {
          // The form is found by pFormName and keeps its name and flags; only the size and area
          // are taken from the input.
          f.size = in->Size;
          f.area = in->ImageableArea;
          return ERROR_SUCCESS;
        }
      }
      return ERROR_INVALID_FORM_NAME;
    });
  });
}

HLCSAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!pFormName) {
      SetLastError(ERROR_INVALID_FORM_NAME);
      return FALSE;
    }
    return ChangeUserForms(hPrinter, [&](std::vector<Form>& forms) -> DWORD {
      if (IsBuiltin(pFormName)) return ERROR_INVALID_PARAMETER;
      for (auto it = forms.begin(); it != forms.end(); ++it) {
        if (SameName(it->name, pFormName)) {
          // erase invalidates it, so the loop must be left at once. One removal is enough because
          // AddFormW refuses duplicate names.
          forms.erase(it);
          return ERROR_SUCCESS;
        }
      }
      // Reporting an error for an unknown name also keeps ChangeUserForms from saving an unchanged
      // list.
      return ERROR_INVALID_FORM_NAME;
    });
  });
}
