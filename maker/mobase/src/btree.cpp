// Balanced tree (AVL) kept in a caller's area of words, 4 words a node.
//
// Cell 0 of the area is the header: a marker word, the root node, the head of the free list
// and the highest node ever used. Node k (k >= 1) is cell k: its entry, left child, right
// child, and its parent shifted left by two with the balance (right height minus left height,
// plus 1) in the low two bits. A free node has -1 in its last word and the next free node in
// its second. Nodes never move, so a node number stays its entry's for the entry's life.
#include "mobase/mem.h"

namespace {

constexpr int32_t kMarker = 0x31525442;  // "BTR1"
constexpr int32_t kFree = -1;
constexpr int32_t kMaxNodes = (1 << 29) - 1;  // a parent number must fit the packed word

struct Tree {
  int32_t* a;
  int32_t cap;

  int32_t& root() const { return a[1]; }
  int32_t& free_head() const { return a[2]; }
  int32_t& high() const { return a[3]; }
  int32_t& entry(int32_t n) const { return a[4 * n]; }
  int32_t& left(int32_t n) const { return a[4 * n + 1]; }
  int32_t& right(int32_t n) const { return a[4 * n + 2]; }
  int32_t& packed(int32_t n) const { return a[4 * n + 3]; }
  int32_t parent(int32_t n) const { return static_cast<int32_t>(static_cast<uint32_t>(packed(n)) >> 2); }
  int32_t balance(int32_t n) const { return (packed(n) & 3) - 1; }
  void set_parent(int32_t n, int32_t p) const { packed(n) = (p << 2) | (packed(n) & 3); }
  void set_balance(int32_t n, int32_t b) const { packed(n) = (packed(n) & ~3) | (b + 1); }
  bool live(int32_t n) const { return n >= 1 && n <= high() && packed(n) != kFree; }

  // Puts `to` where `from` hangs under `p` (or at the root).
  void replace_child(int32_t p, int32_t from, int32_t to) const {
    if (!p) root() = to;
    else if (left(p) == from) left(p) = to;
    else right(p) = to;
    if (to) set_parent(to, p);
  }
  // Rotations relink only; the callers set the balances.
  void rotate_left(int32_t x) const {
    int32_t y = right(x), p = parent(x);
    right(x) = left(y);
    if (left(y)) set_parent(left(y), x);
    replace_child(p, x, y);
    left(y) = x;
    set_parent(x, y);
  }
  void rotate_right(int32_t x) const {
    int32_t y = left(x), p = parent(x);
    left(x) = right(y);
    if (right(y)) set_parent(right(y), x);
    replace_child(p, x, y);
    right(y) = x;
    set_parent(x, y);
  }
  // Restores a node whose balance has become b = +2 or -2. Returns true when the subtree's
  // height is the same as before the change that unbalanced it (only possible after removal).
  bool rebalance(int32_t x, int32_t b) const {
    if (b > 0) {
      int32_t y = right(x), yb = balance(y);
      if (yb >= 0) {
        rotate_left(x);
        set_balance(x, yb == 0 ? 1 : 0);
        set_balance(y, yb == 0 ? -1 : 0);
        return yb == 0;
      }
      int32_t z = left(y), zb = balance(z);
      rotate_right(y);
      rotate_left(x);
      set_balance(x, zb == 1 ? -1 : 0);
      set_balance(y, zb == -1 ? 1 : 0);
      set_balance(z, 0);
      return false;
    }
    int32_t y = left(x), yb = balance(y);
    if (yb <= 0) {
      rotate_right(x);
      set_balance(x, yb == 0 ? -1 : 0);
      set_balance(y, yb == 0 ? 1 : 0);
      return yb == 0;
    }
    int32_t z = right(y), zb = balance(z);
    rotate_left(y);
    rotate_right(x);
    set_balance(x, zb == -1 ? 1 : 0);
    set_balance(y, zb == 1 ? -1 : 0);
    set_balance(z, 0);
    return false;
  }

  int32_t first(int32_t n) const {
    while (left(n)) n = left(n);
    return n;
  }
  int32_t last(int32_t n) const {
    while (right(n)) n = right(n);
    return n;
  }
  int32_t next(int32_t n) const {
    if (right(n)) return first(right(n));
    int32_t p = parent(n);
    while (p && right(p) == n) {
      n = p;
      p = parent(p);
    }
    return p;
  }
  int32_t prev(int32_t n) const {
    if (left(n)) return last(left(n));
    int32_t p = parent(n);
    while (p && left(p) == n) {
      n = p;
      p = parent(p);
    }
    return p;
  }

  int32_t insert(int32_t e, BtCompare cmp) const {
    int32_t n = free_head();
    if (n) {
      free_head() = left(n);
    } else if (high() < cap) {
      n = ++high();
    } else {
      return 0;
    }
    // Equal entries go after those already in the tree.
    int32_t p = 0, x = root();
    bool go_left = false;
    while (x) {
      p = x;
      go_left = cmp(e, entry(x)) < 0;
      x = go_left ? left(x) : right(x);
    }
    entry(n) = e;
    left(n) = right(n) = 0;
    packed(n) = (p << 2) | 1;
    if (!p) root() = n;
    else if (go_left) left(p) = n;
    else right(p) = n;
    // Walk up while the subtree that grew makes its parent taller.
    x = n;
    while ((p = parent(x)) != 0) {
      int32_t b = balance(p) + (left(p) == x ? -1 : 1);
      if (b == 0) {
        set_balance(p, 0);
        break;
      }
      if (b == 1 || b == -1) {
        set_balance(p, b);
        x = p;
        continue;
      }
      rebalance(p, b);
      break;
    }
    return n;
  }

  void remove(int32_t z) const {
    int32_t p;      // where the retrace starts
    bool from_left; // the side of p whose subtree became lower
    if (left(z) && right(z)) {
      // The successor y takes z's place in the tree (nodes keep their numbers).
      int32_t y = first(right(z));
      if (parent(y) != z) {
        p = parent(y);
        from_left = true;
        left(p) = right(y);
        if (right(y)) set_parent(right(y), p);
        right(y) = right(z);
        set_parent(right(z), y);
      } else {
        p = y;
        from_left = false;
      }
      left(y) = left(z);
      set_parent(left(z), y);
      int32_t zp = parent(z);
      int32_t zb = balance(z);
      replace_child(zp, z, y);
      if (!zp) set_parent(y, 0);
      set_balance(y, zb);
    } else {
      int32_t c = left(z) ? left(z) : right(z);
      p = parent(z);
      from_left = p && left(p) == z;
      replace_child(p, z, c);
      if (!p && c) set_parent(c, 0);
    }
    // Walk up while the lowered subtree makes its parent lower.
    while (p) {
      int32_t gp = parent(p);
      bool gp_left = gp && left(gp) == p;
      int32_t b = balance(p) + (from_left ? 1 : -1);
      if (b == 1 || b == -1) {
        set_balance(p, b);
        break;
      }
      if (b == 0) {
        set_balance(p, 0);
      } else if (rebalance(p, b)) {
        break;
      }
      p = gp;
      from_left = gp_left;
    }
    packed(z) = kFree;
    left(z) = free_head();
    free_head() = z;
  }
};

// The tree over an area, or false when the area is too small or was never initialised.
bool open(int32_t* area, int32_t size, Tree& t) {
  if (!area || size < 4 || area[0] != kMarker) return false;
  int32_t cap = size / 4 - 1;
  t = Tree{area, cap > kMaxNodes ? kMaxNodes : cap};
  return t.high() >= 0 && t.high() <= t.cap;
}

}  // namespace

void BTINIT(int32_t* area, const int32_t& size) {
  if (!area || size < 4) return;
  area[0] = kMarker;
  area[1] = area[2] = area[3] = 0;
}

void BTADD(int32_t* area, const int32_t& size, const int32_t& entry, BtCompare cmp, int32_t& node) {
  node = 0;
  Tree t;
  if (!cmp || !open(area, size, t)) return;
  node = t.insert(entry, cmp);
}

void BTRMOV(int32_t* area, const int32_t& size, const int32_t& entry, BtCompare, const int32_t& node,
            int32_t& status) {
  status = -1;
  Tree t;
  if (!open(area, size, t)) return;
  int32_t n = node;
  if (!t.live(n) || t.entry(n) != entry) {
    // Not the entry's node: look for the entry itself.
    n = t.root() ? t.first(t.root()) : 0;
    while (n && t.entry(n) != entry) n = t.next(n);
    if (!n) return;
  }
  t.remove(n);
  status = 0;
}

void BTWALK(const int32_t* area, const int32_t& size, int32_t& node, int32_t& entry) {
  Tree t;
  if (!open(const_cast<int32_t*>(area), size, t)) {
    node = 0;
    return;
  }
  int32_t n = 0;
  if (node == 0) n = t.root() ? t.first(t.root()) : 0;
  else if (t.live(node)) n = t.next(node);
  node = n;
  if (n) entry = t.entry(n);
}

void BTPREV(const int32_t* area, const int32_t& size, const int32_t& node, int32_t& prev) {
  Tree t;
  prev = 0;
  if (open(const_cast<int32_t*>(area), size, t) && t.live(node)) prev = t.prev(node);
}

void BTNEXT(const int32_t* area, const int32_t& size, const int32_t& node, int32_t& next) {
  Tree t;
  next = 0;
  if (open(const_cast<int32_t*>(area), size, t) && t.live(node)) next = t.next(node);
}
