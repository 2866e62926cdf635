// The balanced tree in a caller's area, checked against an ordered set.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "mobase/mem.h"

namespace {

// Entries are indices into a key table; equal keys compare 0, as a crossing does.
std::vector<int32_t> keys;
long comparisons = 0;

int32_t by_key(const int32_t& a, const int32_t& b) {
  ++comparisons;
  int32_t ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

std::vector<int32_t> walk(const std::vector<int32_t>& area) {
  std::vector<int32_t> out;
  int32_t size = static_cast<int32_t>(area.size());
  int32_t node = 0, entry = 0;
  for (BTWALK(area.data(), size, node, entry); node; BTWALK(area.data(), size, node, entry)) out.push_back(entry);
  return out;
}

TEST(MobaseBalancedTreeTest, RandomInsertsAndRemovalsAgainstASet) {
  const int32_t kEntries = 4000;
  keys.assign(kEntries + 1, 0);
  std::mt19937 rng(12345);
  for (auto& k : keys) k = static_cast<int32_t>(rng() % 500);  // many equal keys
  std::vector<int32_t> area(4 * (kEntries + 1));
  int32_t size = static_cast<int32_t>(area.size());
  BTINIT(area.data(), size);

  // Model: (key, insertion sequence) -> entry; an equal key goes after those already present.
  std::map<std::pair<int32_t, long>, int32_t> model;
  std::map<int32_t, std::pair<int32_t, long>> where;  // entry -> model key
  std::map<int32_t, int32_t> node_of;                 // entry -> node
  std::set<int32_t> nodes;
  long seq = 0;
  std::vector<int32_t> out_of_tree;
  for (int32_t e = 1; e <= kEntries; ++e) out_of_tree.push_back(e);

  for (int step = 0; step < 60000; ++step) {
    bool add = !out_of_tree.empty() && (where.empty() || rng() % 100 < 55);
    if (add) {
      size_t i = rng() % out_of_tree.size();
      int32_t e = out_of_tree[i];
      out_of_tree[i] = out_of_tree.back();
      out_of_tree.pop_back();
      int32_t node = 0;
      BTADD(area.data(), size, e, by_key, node);
      ASSERT_GT(node, 0);
      ASSERT_TRUE(nodes.insert(node).second) << "node " << node << " handed out twice";
      auto k = std::make_pair(keys[static_cast<size_t>(e)], seq++);
      model[k] = e;
      where[e] = k;
      node_of[e] = node;
    } else {
      auto it = where.begin();
      std::advance(it, rng() % where.size());
      int32_t e = it->first;
      int32_t status = -9;
      BTRMOV(area.data(), size, e, by_key, node_of[e], status);
      ASSERT_EQ(status, 0);
      model.erase(it->second);
      nodes.erase(node_of[e]);
      node_of.erase(e);
      where.erase(it);
      out_of_tree.push_back(e);
    }
    if (step % 997 == 0) {
      std::vector<int32_t> want;
      for (auto& [k, e] : model) want.push_back(e);
      ASSERT_EQ(walk(area), want) << "step " << step;
    }
  }
  // Neighbours agree with the walk and the nodes handed out still hold their entries.
  std::vector<int32_t> order = walk(area);
  for (size_t i = 0; i < order.size(); ++i) {
    int32_t node = node_of[order[i]], prev = -1, next = -1;
    BTPREV(area.data(), size, node, prev);
    BTNEXT(area.data(), size, node, next);
    EXPECT_EQ(prev, i == 0 ? 0 : node_of[order[i - 1]]);
    EXPECT_EQ(next, i + 1 == order.size() ? 0 : node_of[order[i + 1]]);
  }
}

TEST(MobaseBalancedTreeTest, SortedInsertsStayLogarithmic) {
  const int32_t n = 100000;
  keys.resize(n + 1);
  for (int32_t i = 0; i <= n; ++i) keys[static_cast<size_t>(i)] = i;
  std::vector<int32_t> area(4 * (n + 1));
  int32_t size = static_cast<int32_t>(area.size());
  BTINIT(area.data(), size);
  long worst = 0;
  for (int32_t e = 1; e <= n; ++e) {
    comparisons = 0;
    int32_t node = 0;
    BTADD(area.data(), size, e, by_key, node);
    ASSERT_GT(node, 0);
    worst = std::max(worst, comparisons);
  }
  // An AVL tree of n entries is at most 1.44 log2(n) high.
  EXPECT_LE(worst, static_cast<long>(1.45 * std::log2(n)) + 2);
  // Remove every other entry by node (the node of entry e is e: nodes are handed out in order).
  for (int32_t e = 2; e <= n; e += 2) {
    int32_t status = -1;
    BTRMOV(area.data(), size, e, by_key, e, status);
    ASSERT_EQ(status, 0);
  }
  std::vector<int32_t> order = walk(area);
  ASSERT_EQ(order.size(), static_cast<size_t>(n / 2));
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], static_cast<int32_t>(2 * i + 1));
  comparisons = 0;
  int32_t node = 0;
  keys.push_back(n / 2);
  BTADD(area.data(), size, n + 1, by_key, node);  // into the gaps the removals left
  EXPECT_GT(node, 0);
  EXPECT_LE(comparisons, static_cast<long>(1.45 * std::log2(n)) + 2);
}

TEST(MobaseBalancedTreeTest, FullAreaEqualEntriesAndMisses) {
  keys.assign(20, 0);  // every entry compares equal to every other
  const int32_t cap = 5;
  std::vector<int32_t> area(4 * (cap + 1) + 3);  // a few words that hold no whole entry
  int32_t size = static_cast<int32_t>(area.size());
  BTINIT(area.data(), size);
  std::vector<int32_t> nodes;
  for (int32_t e = 1; e <= cap; ++e) {
    int32_t node = 0;
    BTADD(area.data(), size, e, by_key, node);
    ASSERT_GT(node, 0);
    nodes.push_back(node);
  }
  int32_t node = 99;
  BTADD(area.data(), size, 6, by_key, node);
  EXPECT_LE(node, 0);  // full
  EXPECT_EQ(walk(area), (std::vector<int32_t>{1, 2, 3, 4, 5}));  // equal entries in insertion order
  int32_t status = 0;
  BTRMOV(area.data(), size, 7, by_key, nodes[0], status);  // not in the tree
  EXPECT_EQ(status, -1);
  BTRMOV(area.data(), size, 3, by_key, nodes[0], status);  // wrong node: found by the walk
  EXPECT_EQ(status, 0);
  BTRMOV(area.data(), size, 3, by_key, nodes[2], status);  // already gone
  EXPECT_EQ(status, -1);
  BTADD(area.data(), size, 6, by_key, node);
  EXPECT_GT(node, 0);  // the freed node is reused
  EXPECT_EQ(walk(area), (std::vector<int32_t>{1, 2, 4, 5, 6}));
  BTADD(area.data(), size, 7, by_key, node);
  EXPECT_LE(node, 0);
  // Areas too small for any entry, and an area never initialised.
  std::vector<int32_t> tiny(7);
  BTINIT(tiny.data(), 7);
  BTADD(tiny.data(), 7, 1, by_key, node);
  EXPECT_LE(node, 0);
  std::vector<int32_t> raw(40, 0);
  BTADD(raw.data(), 40, 1, by_key, node);
  EXPECT_LE(node, 0);
  // An empty tree walks to nothing.
  BTINIT(area.data(), size);
  EXPECT_TRUE(walk(area).empty());
}

}  // namespace
