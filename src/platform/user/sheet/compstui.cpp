// The common property-sheet host: a tree of sheet functions called by reason, their pages shown as one sheet.
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "internal/export_guard.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// Builds one property sheet out of nested sheet functions and runs it from start to end.
// ShowCommonSheet registers the root group, calls its function with one reason after another,
// shows the collected pages and then sends DESTROY. Within those calls a function calls back into
// ComPropSheet, with its group as the handle, to add pages or child functions or to report a
// result. Handles are looked up among the live groups before use, so a group must be registered
// before its function is first called and stay so until its DESTROY is done.
struct Host;

// One sheet function and what it added: a group of the sheet.
struct Group {
  Host* host = nullptr;
  PFNPROPSHEETUI fn = nullptr;
  // The same structure is passed in every call of fn, so what the function stores in it, such as
  // Result, lasts from call to call.
  PROPSHEETUI_INFO info{};
  Group* parent = nullptr;
  std::vector<std::unique_ptr<Group>> children;
  // Only the pages this group added itself. They also stand in the host's list, which gives the
  // order of the sheet.
  std::vector<HPROPSHEETPAGE> pages;
  bool destroyed = false;
};

struct Host {
  Group root;
  std::vector<HPROPSHEETPAGE> pages;  // every page in the order it was added
  // Null, or a page found in the list when it was set.
  HPROPSHEETPAGE start = nullptr;
};

std::set<Group*>& LiveGroups() {
  static auto* s = new std::set<Group*>;
  return *s;
}

Group* GroupOf(HANDLE h) {
  Guard g(S().mu);
  auto* grp = static_cast<Group*>(h);
  // The handle is only compared, not followed, so a stale or foreign value gives null.
  return LiveGroups().count(grp) ? grp : nullptr;
}

// The group that added a page, searching below g.
Group* OwnerOfPage(Group* g, HPROPSHEETPAGE page) {
  if (std::find(g->pages.begin(), g->pages.end(), page) != g->pages.end()) return g;
  for (auto& c : g->children)
    if (Group* found = OwnerOfPage(c.get(), page)) return found;
  return nullptr;
}

LONG Call(Group* g, WORD reason, LPARAM lParam) {
  g->info.Reason = reason;
  return g->fn(&g->info, lParam);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

void Register(Group* g, Host* host, Group* parent, PFNPROPSHEETUI fn, LPARAM lParam) {
  g->host = host;
  g->fn = fn;
  g->parent = parent;
  g->info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, 0, g, ComPropSheet,
                             lParam, 0, 0};
  Guard lock(S().mu);
  LiveGroups().insert(g);
}

// DESTROY to a group's functions, children first; the group stays known until all are done,
// so that SET_RESULT from inside DESTROY still reaches the parents.
void Destroy(Group* g, LPARAM closedByButton) {
  // The child added last goes first.
  for (auto it = g->children.rbegin(); it != g->children.rend(); ++it) Destroy(it->get(), closedByButton);
  if (!g->destroyed) {
    // Set before the call, so that a nested Destroy doesn't send DESTROY a second time.
    g->destroyed = true;
    Call(g, PROPSHEETUI_REASON_DESTROY, closedByButton);
  }
}

void Forget(Group* g) {
  for (auto& c : g->children) Forget(c.get());
  // Locked only after the recursion, so no level holds the lock while a deeper one takes it.
  Guard lock(S().mu);
  LiveGroups().erase(g);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Group* g = GroupOf(hComPropSheet);
  // SET_RESULT answers with a count of functions, so its failure is -1; for the other requests it
  // is 0.
  if (!g) return function == CPSFUNC_SET_RESULT ? -1 : 0;
  Host* host = g->host;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = function == CPSFUNC_ADD_HPROPSHEETPAGE
                                ? reinterpret_cast<HPROPSHEETPAGE>(lParam1)
                                : CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      g->pages.push_back(page);
      host->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto fn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!fn) return 0;
      auto child = std::make_unique<Group>();
      Group* c = child.get();
      // The child joins the tree and is registered before INIT, because its function may add pages
      // and children of its own during that call.
      g->children.push_back(std::move(child));
      Register(c, host, g, fn, lParam2);
      if (Call(c, PROPSHEETUI_REASON_INIT, lParam2) <= 0) {
        // DESTROY comes before Forget, so the function can still use its handle while it cleans
        // up.
        Destroy(c, 0);
        Forget(c);
        for (HPROPSHEETPAGE p : c->pages) {
          host->pages.erase(std::remove(host->pages.begin(), host->pages.end(), p), host->pages.end());
          DestroyPropertySheetPage(p);
        }
        g->children.pop_back();
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(c);
    }
    case CPSFUNC_SET_RESULT: {
      Group* from = g;
      // Zero means the calling group. Otherwise the value is tried as a group handle first and
      // then as a page, which stands for the group that added it.
      if (lParam1) {
        from = GroupOf(reinterpret_cast<HANDLE>(lParam1));
        if (!from) from = OwnerOfPage(&host->root, reinterpret_cast<HPROPSHEETPAGE>(lParam1));
        if (!from) return -1;
      }
      // The group's function and its parents', innermost first, while they answer 1 or more.
      LONG_PTR called = 0;
      for (Group* at = from; at; at = at->parent) {
        SETRESULT_INFO sri{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
        // Counted before the answer is known, so the function that stops the chain is included: if
        // a child answers 1 and its parent 0, the result is 2.
        ++called;
        if (Call(at, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sri)) < 1) break;
      }
      return called;
    }
    case CPSFUNC_GET_PAGECOUNT:
      return LONG_PTR(host->pages.size());
    case CPSFUNC_SET_HSTARTPAGE:
      if (std::find(host->pages.begin(), host->pages.end(), reinterpret_cast<HPROPSHEETPAGE>(lParam1)) == host->pages.end())
        return 0;
      host->start = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      return 1;
    default:
      return 0;
  }
}

// ShowCommonSheet - CommonPropertySheetUIW's work for a sheet function.
LONG ShowCommonSheet(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, LPDWORD result) {
  auto host = std::make_unique<Host>();
  Group* root = &host->root;
  Register(root, host.get(), nullptr, sheetFunction, lParam);
  // The groups are forgotten however the sheet ends (memory that fails included).
  struct Registered {
    Group* g;
    // Declared after host and so destroyed before it, while the groups still exist.
    ~Registered() { Forget(g); }
  } registered{root};
  Call(root, PROPSHEETUI_REASON_BEFORE_INIT, lParam);
  LONG answer = CPSUI_CANCEL;
  // If INIT answers 0 or less, or adds no page, no sheet is shown: answer stays CPSUI_CANCEL and
  // DESTROY is sent further down.
  if (Call(root, PROPSHEETUI_REASON_INIT, lParam) > 0) {
    PROPSHEETUI_INFO_HEADER hdr{sizeof(PROPSHEETUI_INFO_HEADER), 0, nullptr, owner, nullptr, {nullptr}};
    Call(root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&hdr));
    if (!host->pages.empty()) {
      PROPSHEETHEADERW psh{};
      psh.dwSize = PROPSHEETHEADERW_V1_SIZE;
      psh.dwFlags = ((hdr.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                    ((hdr.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0) |
                    ((hdr.Flags & PSUIHDRF_USEHICON) ? PSH_USEHICON : PSH_USEICONID);
      // The header starts out with owner as the parent; this falls back to it if the function
      // cleared the field.
      psh.hwndParent = hdr.hWndParent ? hdr.hWndParent : owner;
      psh.hInstance = hdr.hInst;
      if (hdr.Flags & PSUIHDRF_USEHICON) psh.hIcon = hdr.hIcon;
      else psh.pszIcon = MAKEINTRESOURCEW(hdr.IconID);
      psh.pszCaption = hdr.pTitle;
      psh.nPages = UINT(host->pages.size());
      auto start = std::find(host->pages.begin(), host->pages.end(), host->start);
      // An unset start page isn't in the list and gives 0; the third page gives 2.
      psh.nStartPage = start == host->pages.end() ? 0 : UINT(start - host->pages.begin());
      psh.phpage = host->pages.data();
      INT_PTR shown = PropertySheetW(&psh);  // the sheet destroys the pages
      // Without this the loop at the end would destroy the pages again. The groups keep their own
      // lists, so a SET_RESULT naming a page during DESTROY still finds its owner.
      host->pages.clear();
      Destroy(root, shown >= 0 ? 1 : 0);
      // The reboot value contains the restart bit, so it has to be tested first and in full, or a
      // reboot would be reported as a restart.
      answer = shown < 0 ? ERR_CPSUI_GETLASTERROR
               : (shown & ID_PSREBOOTSYSTEM) == ID_PSREBOOTSYSTEM ? CPSUI_REBOOTSYSTEM
               : (shown & ID_PSRESTARTWINDOWS) ? CPSUI_RESTARTWINDOWS
                                               : CPSUI_OK;
    }
  }
  if (!root->destroyed) Destroy(root, 0);
  for (HPROPSHEETPAGE p : host->pages) DestroyPropertySheetPage(p);
  // Read after DESTROY, as the functions may still set the result there.
  if (result) *result = DWORD(root->info.Result);
  return answer;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, LPDWORD result) {
  if (!sheetFunction) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  return hlcs::Guarded<LONG>(ERR_CPSUI_GETLASTERROR,
                             [&] { return ShowCommonSheet(owner, sheetFunction, lParam, result); });
}
