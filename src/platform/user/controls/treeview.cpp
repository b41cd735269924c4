// SysTreeView32 (minimal): items with text and data in a tree, inserted, read back, selected and deleted.
#include <algorithm>
#include <memory>

#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

constexpr int kRowHeight = 16, kIndent = 16, kTextLeft = 2;

// A node's address serves as its item handle. Each node is held by its own unique_ptr, so growing
// or reordering `kids` moves the pointers and leaves the nodes, and with them the handles and
// `parent` links, in place.
struct TreeNode {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  // What the caller claimed through TVIF_CHILDREN, kept apart from the real `kids`; TVM_GETITEMW
  // reports children if either says so.
  int children = 0;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> kids;
};

// The root is a hidden node that owns the top-level items and is never handed out as a handle.
// `selected` owns nothing, so it must be cleared before or when its node goes. Top-level nodes
// point back at `root`, which ties them to this object's address.
struct TreeState : ControlState {
  TreeNode root;
  TreeNode* selected = nullptr;
};

HTREEITEM Handle(TreeNode* n) { return reinterpret_cast<HTREEITEM>(n); }

// The node behind a handle of this tree, or null.
TreeNode* NodeOf(TreeState& s, HTREEITEM h) {
  if (!h) return nullptr;
  // The handle is only compared with the addresses of living nodes and never followed, so a
  // deleted item's handle or a special value such as TVI_LAST does no harm here. The price is a
  // walk through the tree for each lookup.
  std::vector<TreeNode*> stack{&s.root};
  while (!stack.empty()) {
    TreeNode* n = stack.back();
    stack.pop_back();
    if (Handle(n) == h && n != &s.root) return n;
    for (auto& k : n->kids) stack.push_back(k.get());
  }
  return nullptr;
}

// Lists the items below a node in display order, each parent right before its own subtree. An
// item's index in the list is its row number, which painting and mouse clicks both depend on;
// deletion uses the same walk to collect a subtree.
void Rows(TreeNode& n, std::vector<TreeNode*>& out) {
  for (auto& k : n.kids) {
    out.push_back(k.get());
    Rows(*k, out);
  }
}

size_t Count(const TreeNode& n) {
  size_t c = n.kids.size();
  for (auto& k : n.kids) c += Count(*k);
  return c;
}

void FillItem(TreeNode& n, const TVITEMW& it) {
  if ((it.mask & TVIF_TEXT) && it.pszText) n.text = it.pszText;
  if (it.mask & TVIF_PARAM) n.param = it.lParam;
  // Only the bits named in stateMask change. With state 0110, mask 0011 and new bits 0001, the
  // result is 0100 | 0001 = 0101.
  if (it.mask & TVIF_STATE) n.state = (n.state & ~it.stateMask) | (it.state & it.stateMask);
  if (it.mask & TVIF_CHILDREN) n.children = it.cChildren;
}

HTREEITEM Next(TreeState& s, TreeNode* n, UINT code) {
  auto sibling = [&](int step) -> TreeNode* {
    // The hidden root has no parent, and a handle that was not found arrives as null; neither has
    // siblings.
    if (!n || !n->parent) return nullptr;
    auto& list = n->parent->kids;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& k) { return k.get() == n; });
    long at = long(it - list.begin()) + step;
    return at >= 0 && at < long(list.size()) ? list[size_t(at)].get() : nullptr;
  };
  switch (code) {
    case TVGN_ROOT: return s.root.kids.empty() ? nullptr : Handle(s.root.kids.front().get());
    case TVGN_NEXT: return Handle(sibling(1));
    case TVGN_PREVIOUS: return Handle(sibling(-1));
    // A top-level item answers null here, which keeps the hidden root out of sight.
    case TVGN_PARENT: return n && n->parent != &s.root ? Handle(n->parent) : nullptr;
    case TVGN_CHILD: {
      // With no item given, the first top-level item is the answer, the same as for TVGN_ROOT.
      TreeNode* p = n ? n : &s.root;
      return p->kids.empty() ? nullptr : Handle(p->kids.front().get());
    }
    case TVGN_CARET: return Handle(s.selected);
    default: return nullptr;
  }
}

int Depth(const TreeNode* n) {
  int d = 0;
  // Stops at the node whose parent is the hidden root, so a top-level item has depth 0 and its
  // child depth 1.
  for (; n && n->parent && n->parent->parent; n = n->parent) ++d;
  return d;
}

// Every item a row, indented by its depth; the selected one highlighted.
void Paint(HWND hwnd, const TreeState& s) {
  PaintControl(hwnd, WM_CTLCOLOREDIT, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    std::vector<TreeNode*> rows;
    // The cast only serves Rows, which takes a non-const node; nothing is changed through it.
    Rows(const_cast<TreeNode&>(s.root), rows);
    for (size_t i = 0; i < rows.size() && int(i) * kRowHeight < rc.bottom; ++i) {
      const TreeNode* n = rows[i];
      RECT r{kIndent * Depth(n) + kTextLeft, int(i) * kRowHeight, rc.right, int(i + 1) * kRowHeight};
      RECT calc = r;
      // Measures the text into a copy of the rectangle, so that the highlight ends 4 pixels after
      // the text instead of filling the row. An item at depth 2 starts at 16 * 2 + 2 = 34.
      DrawTextW(dc, n->text.c_str(), int(n->text.size()), &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
      r.right = std::min<LONG>(rc.right, calc.right + 4);
      DrawItemRow(dc, n->text, r, n == s.selected, IsWindowEnabled(hwnd) != FALSE);
    }
  });
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<TreeState>(hwnd);
  if (!s) return 0;
  switch (msg) {
    case TVM_INSERTITEMW: {
      auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (!ins) return 0;
      TreeNode* parent = ins->hParent == TVI_ROOT || !ins->hParent ? &s->root : NodeOf(*s, ins->hParent);
      if (!parent) return 0;
      auto node = std::make_unique<TreeNode>();
      node->parent = parent;
      FillItem(*node, ins->item);
      // Taken before the unique_ptr is moved into the list, since `node` is empty afterwards.
      TreeNode* made = node.get();
      auto& kids = parent->kids;
      if (ins->hInsertAfter == TVI_FIRST) {
        kids.insert(kids.begin(), std::move(node));
      } else if (TreeNode* after = NodeOf(*s, ins->hInsertAfter); after && after->parent == parent) {
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == after; });
        kids.insert(it + 1, std::move(node));
      } else {
        // The end of the list is the place for TVI_LAST, for null, and for a handle that is
        // unknown or belongs under another parent.
        kids.push_back(std::move(node));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(Handle(made));
    }
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (h == TVI_ROOT || !h) {
        s->root.kids.clear();
        s->selected = nullptr;
      } else {
        TreeNode* n = NodeOf(*s, h);
        if (!n) return FALSE;
        // The subtree is collected before the erase, because erasing the one owning pointer
        // destroys every node below it. If the selection lies anywhere inside, it is dropped so
        // that `selected` cannot dangle.
        std::vector<TreeNode*> gone{n};
        Rows(*n, gone);
        if (std::find(gone.begin(), gone.end(), s->selected) != gone.end()) s->selected = nullptr;
        auto& list = n->parent->kids;
        list.erase(std::find_if(list.begin(), list.end(), [&](auto& k) { return k.get() == n; }));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT:
      return LRESULT(Count(s->root));
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(Next(*s, NodeOf(*s, reinterpret_cast<HTREEITEM>(lParam)), UINT(wParam)));
    case TVM_SELECTITEM:
      if (wParam != TVGN_CARET) return FALSE;
      // A null or unknown handle clears the selection, and the answer is still TRUE.
      s->selected = NodeOf(*s, reinterpret_cast<HTREEITEM>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TVM_EXPAND:
      // Items are always drawn with all their descendants, so there is no state to change; the
      // answer only says whether the item exists.
      return NodeOf(*s, reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
    case TVM_GETITEMW: {
      auto* it = reinterpret_cast<TVITEMW*>(lParam);
      TreeNode* n = it ? NodeOf(*s, it->hItem) : nullptr;
      if (!n) return FALSE;
      if ((it->mask & TVIF_TEXT) && it->pszText) CopyOut(n->text, it->pszText, it->cchTextMax);
      if (it->mask & TVIF_PARAM) it->lParam = n->param;
      if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
      if (it->mask & TVIF_CHILDREN) it->cChildren = n->children || !n->kids.empty() ? 1 : 0;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* it = reinterpret_cast<const TVITEMW*>(lParam);
      TreeNode* n = it ? NodeOf(*s, it->hItem) : nullptr;
      if (!n) return FALSE;
      FillItem(*n, *it);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      std::vector<TreeNode*> rows;
      Rows(s->root, rows);
      // The same row height as in Paint: y = 40 gives row 2, which covers 32 to 47. A click below
      // the last row keeps the selection but is still reported to the parent.
      int row = GET_Y_LPARAM(lParam) / kRowHeight;
      if (row >= 0 && row < int(rows.size())) s->selected = rows[size_t(row)];
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCode(hwnd, NM_CLICK);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
