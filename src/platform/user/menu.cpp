// Menus: pop-up menus built by the calls or loaded from RT_MENU resources, and TrackPopupMenu, where the
// thread's user agent chooses.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "user/agent.h"
#include "internal/sysroot.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// Menus live in one process-wide table keyed by handle, and a pop-up item holds only its submenu's
// handle, which is looked up again at each step. The exported calls take S().mu before using the
// internal helpers, and the pointers those return are used only while it is held. Menus are filled
// by AppendMenuW or parsed from a resource by LoadMenuW. TrackPopupMenu draws nothing: the agent
// names an item, and its command is returned or posted to the owner.
struct MenuItem {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, breaks
  UINT id = 0;
  HMENU popup = nullptr;
  std::u16string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// A std::map keeps references to its entries valid while other menus are added. Handles count up
// by 4 from next, so that of a destroyed menu is not handed out again.
struct MenuTable {
  std::map<HMENU, Menu> menus;
  uintptr_t next = 0x40010;
};

// The table is allocated once and not deleted, so it stays usable while static objects are
// destroyed at exit.
MenuTable& Menus() {
  static MenuTable* t = new MenuTable;
  return *t;
}

// The menu behind a handle (the caller holds the lock), or null with ERROR_INVALID_MENU_HANDLE.
Menu* MenuOf(HMENU h) {
  auto& m = Menus().menus;
  auto it = m.find(h);
  if (it != m.end()) return &it->second;
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return nullptr;
}

// The caller holds the lock.
HMENU NewMenu() {
  MenuTable& t = Menus();
  HMENU h = reinterpret_cast<HMENU>(t.next);
  t.next += 4;
  // The bare subscript creates the empty menu.
  t.menus[h];
  return h;
}

// The item an item argument names: by position, or by command in the menu and its pop-ups (the
// first found). Null when there is none; owner receives the menu holding it.
MenuItem* FindItem(HMENU h, UINT item, UINT flags, int depth = 0) {
  Menu* m = MenuOf(h);
  if (!m) return nullptr;
  // A position counts only in this menu, while a command is searched for in the pop-ups too.
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  constexpr int kMaxDepth = 16;  // pop-ups nest no deeper than this, whatever a caller built
  for (MenuItem& it : m->items) {
    if (!(it.flags & MF_POPUP) && it.id == item) return &it;
    // Depth first: the contents of a pop-up are searched before the items that follow it. The
    // pop-up item itself does not match a command.
    if ((it.flags & MF_POPUP) && depth < kMaxDepth)
      if (MenuItem* inner = FindItem(it.popup, item, flags, depth + 1)) return inner;
  }
  return nullptr;
}

void Destroy(HMENU h, int depth = 0) {
  auto& all = Menus().menus;
  auto it = all.find(h);
  if (it == all.end()) return;
  // The handles are copied out first, because erasing the menu destroys its items. With the menu
  // gone before its pop-ups are visited, a menu reached again through its own pop-ups is no longer
  // found and the walk ends there.
  std::vector<HMENU> popups;
  for (const MenuItem& i : it->second.items)
    if (i.flags & MF_POPUP) popups.push_back(i.popup);
  all.erase(it);
  if (depth < 16)
    for (HMENU p : popups) Destroy(p, depth + 1);
}

// Reads the items of one level of a standard menu template; false when the bytes end early.
bool ReadLevel(const uint8_t* data, size_t size, size_t& at, HMENU into, int depth) {
  // Bounds the recursion, so that a deeply nested template cannot exhaust the stack.
  if (depth > 16) return false;
  auto word = [&](uint16_t& v) {
    if (at + 2 > size) return false;
    // Words are little-endian: the bytes 0x90 0x00 read as 0x0090, which is MF_POPUP with MF_END,
    // the last item of its level being a pop-up.
    v = uint16_t(data[at] | data[at + 1] << 8);
    at += 2;
    return true;
  };
  for (;;) {
    MenuItem it;
    uint16_t flags, id = 0;
    if (!word(flags)) return false;
    // The template stores no command for a pop-up, so the text follows its flags directly and its
    // id stays 0.
    if (!(flags & MF_POPUP) && !word(id)) return false;
    for (uint16_t c;;) {
      if (!word(c)) return false;
      if (!c) break;
      it.text.push_back(char16_t(c));
    }
    // MF_END only marks the last item of a level in the template and is not part of the item's
    // state.
    it.flags = flags & ~UINT(MF_END);
    it.id = id;
    if (flags & MF_POPUP) {
      it.popup = NewMenu();
      // The nested call advances the shared position and returns after its own MF_END, so this
      // level goes on right behind the pop-up's items.
      if (!ReadLevel(data, size, at, it.popup, depth + 1)) return false;
    } else if (!id && it.text.empty()) {
      // A template writes a separator as an item with command 0 and no text.
      it.flags |= MF_SEPARATOR;
    }
    Menus().menus[into].items.push_back(std::move(it));
    if (flags & MF_END) return true;
  }
}

// "&File" becomes "File" and "A && B" becomes "A & B"; a single ampersand at the very end is kept.
std::u16string WithoutAmpersands(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

// The item of a menu (or its pop-ups) the agent names by text or command; null when none.
const MenuItem* Named(HMENU h, const HLCS_USER_ACTION& a, int depth = 0) {
  Menu* m = MenuOf(h);
  if (!m || depth > 16) return nullptr;
  for (const MenuItem& it : m->items) {
    if (it.flags & MF_POPUP) {
      // Pop-ups are searched but cannot be chosen themselves.
      if (const MenuItem* inner = Named(it.popup, a, depth + 1)) return inner;
      continue;
    }
    if (it.flags & MF_SEPARATOR) continue;
    // The text decides when there is one, otherwise the command. Both texts lose their ampersands,
    // so "Open" finds "&Open". Greyed items are returned too, which lets TrackPopupMenu tell the
    // agent why it refuses.
    if (a.text ? WithoutAmpersands(it.text) == WithoutAmpersands(a.text) : it.id == UINT(a.number)) return &it;
  }
  return nullptr;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HMENU WINAPI CreatePopupMenu(void) {
  Guard g(S().mu);
  return NewMenu();
}

HLCSAPI HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC r = FindResourceW(instance, name, RT_MENU);
  if (!r) return nullptr;
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, r)));
  size_t size = SizeofResource(instance, r);
  // The standard template: a header of version 0 and no extra bytes, then the items.
  if (!data || size < 4 || data[0] || data[1] || data[2] || data[3]) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  Guard g(S().mu);
  HMENU h = NewMenu();
  size_t at = 4;
  // A template that ends after its header gives an empty menu.
  if (size > at && !ReadLevel(data, size, at, h, 0)) {
    Destroy(h);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

HLCSAPI BOOL WINAPI DestroyMenu(HMENU menu) {
  Guard g(S().mu);
  if (!MenuOf(menu)) return FALSE;
  Destroy(menu);
  return TRUE;
}

HLCSAPI BOOL WINAPI IsMenu(HMENU menu) {
  Guard g(S().mu);
  return Menus().menus.count(menu) ? TRUE : FALSE;
}

HLCSAPI HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
  Guard g(S().mu);
  MenuItem* it = pos >= 0 ? FindItem(menu, UINT(pos), MF_BYPOSITION) : nullptr;
  return it && (it->flags & MF_POPUP) ? it->popup : nullptr;
}

HLCSAPI int WINAPI GetMenuItemCount(HMENU menu) {
  Guard g(S().mu);
  Menu* m = MenuOf(menu);
  // -1 tells an invalid handle from an empty menu, which gives 0.
  return m ? int(m->items.size()) : -1;
}

HLCSAPI UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
  Guard g(S().mu);
  MenuItem* it = pos >= 0 ? FindItem(menu, UINT(pos), MF_BYPOSITION) : nullptr;
  // Pop-up items have no command, so they answer like a missing item.
  if (!it || (it->flags & MF_POPUP)) return UINT(-1);
  return it->id;
}

HLCSAPI UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  Guard g(S().mu);
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return UINT(-1);
  if (!(it->flags & MF_POPUP)) return it->flags;
  Menu* sub = MenuOf(it->popup);
  // For a pop-up the item count goes above the low byte: three items under a plain MF_POPUP (0x10)
  // give 0x310.
  return (sub ? UINT(sub->items.size()) << 8 : 0) | (it->flags & 0xFF);
}

HLCSAPI int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags) {
  Guard g(S().mu);
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0;
  // Without a buffer the answer is the length, not counting a terminator.
  if (!text) return int(it->text.size());
  return CopyOut(it->text, text, max);
}

HLCSAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Guard g(S().mu);
  // The argument mixes the lookup mode with the new state, so only the mode bit is passed on.
  MenuItem* it = FindItem(menu, item, enable & MF_BYPOSITION);
  if (!it) return -1;
  UINT was = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so MF_ENABLED, which is 0, clears them both.
  it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  // 0 means the item was enabled, which is why a missing item is reported as -1.
  return BOOL(was);
}

HLCSAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Guard g(S().mu);
  MenuItem* it = FindItem(menu, item, check & MF_BYPOSITION);
  if (!it) return DWORD(-1);
  DWORD was = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
  return was;
}

HLCSAPI BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  Guard g(S().mu);
  Menu* m = MenuOf(menu);
  if (!m) return FALSE;
  MenuItem it;
  // Only bits that describe the item are kept; lookup bits such as MF_BYPOSITION are dropped.
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
  if (flags & MF_POPUP) {
    it.popup = reinterpret_cast<HMENU>(idOrPopup);
    // A pop-up must already exist when it is attached, and a menu cannot be its own item.
    if (!MenuOf(it.popup) || it.popup == menu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  } else {
    it.id = UINT(idOrPopup);
  }
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  m->items.push_back(std::move(it));
  return TRUE;
}

HLCSAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  {
    Guard g(S().mu);
    // The lock ends with this block, because the owner's handlers run next and may live on another
    // thread.
    if (!MenuOf(menu)) return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    Send(owner, WM_ENTERMENULOOP, TRUE, 0);
    Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  }
  // The owner may have changed or destroyed the menu while it prepared it.
  UINT chosen = 0;
  AgentMenuChoice(owner, [&](const HLCS_USER_ACTION& a, std::string& why) {
    // Returning false leaves chosen at 0, which ends as "nothing chosen" below.
    if (!a.text && a.number <= 0) return false;  // the user closes the menu
    Guard g(S().mu);
    // The handle is looked up anew each time, since no pointer from before the messages can be
    // relied on.
    const MenuItem* it = MenuOf(menu) ? Named(menu, a, 0) : nullptr;
    std::string name = a.text ? "\"" + hlcs::ToUtf8(a.text) + "\"" : "command " + std::to_string(a.number);
    if (!it) {
      why = "the menu has no item " + name;
      return false;
    }
    if (it->flags & (MF_GRAYED | MF_DISABLED)) {
      why = "the menu item " + name + " is disabled";
      return false;
    }
    // The id is copied out because the item may be gone once the lock is released.
    chosen = it->id;
    return true;
  });
  if (notify && IsWindow(owner)) Send(owner, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the result is the command itself, and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (!chosen) return FALSE;
  // Posted rather than sent, so the owner handles the command from its message queue and not
  // inside this call.
  if (notify && IsWindow(owner)) Post(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}
