// Items of list boxes and combo boxes.
#include "user/controls/item_list.h"

#include <algorithm>
#include <cstring>

#include "user/controls/control.h"

namespace hlcs::user {

// Keeps the ordered items behind a list control and answers index-based requests on them, with -1
// for a bad index or a failed search. Adding and inserting both build the item through Make, which
// reads lParam as a text or as raw data depending on hasStrings, so that flag has to be set before
// the first item goes in. Deleting tells the parent about owner-drawn items, and one form of it
// also shifts an index the caller keeps.
ListItem ItemList::Make(LPARAM lParam) const {
  ListItem it;
  if (hasStrings) it.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
  else it.data = ULONG_PTR(lParam);
  return it;
}

int ItemList::Add(HWND owner, LPARAM lParam, bool sorted) {
  ListItem it = Make(lParam);
  size_t at = items.size();
  if (sorted) {
    HWND parent = GetParent(owner);
    // The scan stops at the first item that sorts after the new one, so equal items stay in the
    // order they were added: b added to a, B, c goes to index 2.
    for (size_t i = 0; i < items.size(); ++i) {
      int order;
      if (hasStrings) {
        order = Lower(it.text).compare(Lower(items[i].text));
      } else {
        COMPAREITEMSTRUCT cis{ctlType, CtlId(owner), owner, UINT(i), items[i].data, UINT(-1), it.data, 0};
        // The owner compares the existing item (first) with the new one (second); the sign is
        // turned round to match the text branch, where negative means the new item comes first.
        order = -int(Send(parent, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
      }
      if (order < 0) {
        at = i;
        break;
      }
    }
  }
  items.insert(items.begin() + long(at), it);
  return int(at);
}

int ItemList::Insert(WPARAM index, LPARAM lParam) {
  LONG_PTR i = LONG_PTR(index);
  if (i == -1) i = Count();
  if (i < 0 || i > Count()) return -1;
  items.insert(items.begin() + i, Make(lParam));
  return int(i);
}

void ItemList::Delete(HWND owner, int index, bool ownerDrawn) {
  if (!Valid(WPARAM(index))) return;
  // Copied before the erase, because WM_DELETEITEM carries the data once the item has left the
  // list.
  ListItem gone = items[size_t(index)];
  items.erase(items.begin() + index);
  if (ownerDrawn) {
    DELETEITEMSTRUCT dis{ctlType, CtlId(owner), UINT(index), owner, gone.data};
    if (HWND parent = GetParent(owner)) Send(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
}

void ItemList::Delete(HWND owner, int index, bool ownerDrawn, int& current) {
  Delete(owner, index, ownerDrawn);
  if (current == index) current = -1;
  else if (current > index) --current;
}

void ItemList::Reset(HWND owner, bool ownerDrawn) {
  while (!items.empty()) Delete(owner, Count() - 1, ownerDrawn);
}

int ItemList::Find(WPARAM start, LPCWSTR text, bool exact) const {
  if (!text || items.empty()) return -1;
  std::u16string want = Lower(text);
  // With 3 items and start 1 the order is 2, 0, 1, so the start item itself is tried last.
  int n = Count(), first = Valid(start) ? int(start) + 1 : 0;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    std::u16string have = hasStrings ? Lower(items[size_t(i)].text) : u"";
    if (!hasStrings) {
      if (items[size_t(i)].data == reinterpret_cast<ULONG_PTR>(text)) return i;
      continue;
    }
    if (exact ? have == want : have.compare(0, want.size(), want) == 0) return i;
  }
  return -1;
}

LRESULT ItemList::GetText(WPARAM index, LPARAM out) const {
  if (!Valid(index)) return -1;
  const ListItem& it = items[index];
  if (!hasStrings) {
    if (out) std::memcpy(reinterpret_cast<void*>(out), &it.data, sizeof it.data);
    return LRESULT(sizeof it.data);
  }
  // The caller's buffer needs room for the text and its terminator, which the answer does not
  // count.
  if (out) {
    auto* dst = reinterpret_cast<LPWSTR>(out);
    std::memcpy(dst, it.text.data(), it.text.size() * 2);
    dst[it.text.size()] = 0;
  }
  return LRESULT(it.text.size());
}

LRESULT ItemList::TextLength(WPARAM index) const {
  if (!Valid(index)) return -1;
  return hasStrings ? LRESULT(items[index].text.size()) : LRESULT(sizeof(ULONG_PTR));
}

int ItemList::KeyTarget(WPARAM vk, int from, int page) const {
  int count = Count(), to;
  if (!count) return -1;
  switch (vk) {
    case VK_UP: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN: to = from < 0 ? 0 : from + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    default: return -1;
  }
  return std::clamp(to, 0, count - 1);
}

}  // namespace hlcs::user
