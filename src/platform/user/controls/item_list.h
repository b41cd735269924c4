// The items of a list box or a combo box's list: texts or owner data, sorting, searching, deleting.
#pragma once

#include <string>
#include <vector>

#include "user/user_internal.h"

namespace hlcs::user {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;  // the owner's answer for an item of a variable-height list
};

class ItemList {
 public:
  std::vector<ListItem> items;
  bool hasStrings = true;  // false: an owner-drawn list without strings keeps lParam as the item data
  UINT ctlType = ODT_LISTBOX;

  int Count() const { return int(items.size()); }
  bool Valid(WPARAM i) const { return LONG_PTR(i) >= 0 && LONG_PTR(i) < Count(); }
  // Adds an item (LB_ADDSTRING / CB_ADDSTRING); sorted lists place it by text without regard to
  // case, or by the owner's WM_COMPAREITEM when they keep no strings. Answers the index.
  int Add(HWND owner, LPARAM lParam, bool sorted);
  // Inserts at index (-1: at the end); -1 (LB_ERR) for an index past the end.
  int Insert(WPARAM index, LPARAM lParam);
  // Deletes an item, telling the owner's parent (WM_DELETEITEM) for owner-drawn lists.
  void Delete(HWND owner, int index, bool ownerDrawn);
  // Deletes an item as Delete does and moves current, an index into the list, with its item: -1 when it was the
  // item deleted.
  void Delete(HWND owner, int index, bool ownerDrawn, int& current);
  void Reset(HWND owner, bool ownerDrawn);
  // The first item from start + 1 (wrapping) whose text begins with (or equals) text; -1 none.
  int Find(WPARAM start, LPCWSTR text, bool exact) const;
  // LB_GETTEXT / CB_GETLBTEXT: the text (or the item data of a list without strings).
  LRESULT GetText(WPARAM index, LPARAM out) const;
  LRESULT TextLength(WPARAM index) const;
  // The item an arrow, Home, End, Page Up or Page Down key moves to from `from` (none yet: -1),
  // within the list; -1 for another key or an empty list.
  int KeyTarget(WPARAM vk, int from, int page) const;

 private:
  ListItem Make(LPARAM lParam) const;
};

}  // namespace hlcs::user
