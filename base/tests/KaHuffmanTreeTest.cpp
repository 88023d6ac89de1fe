/*
 * Checks KaHuffmanTree, which builds a decoding tree from deflate code lengths. It covers which
 * length sets build, whether walks reproduce the canonical codes, and the static count of live
 * nodes. walk follows the child links from node 0, the root, one bit at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/png/KaHuffmanTree.h"

namespace {

// The symbol that the bits (first bit first) lead to, or kNoSymbol; -2 when the bits end
// on an inner node.
int walk(const KaHuffmanTree& tree, const std::string& bits) {
  const KaHuffmanTree::Node* nodes = tree.nodes();
  std::uint32_t node = 0;
  for (char bit : bits) {
    // Bits that continue past a leaf give −3.
    if (nodes[node].symbol != KaHuffmanTree::kInner) return -3;
    node = nodes[node].child[bit - '0'];
  }
  return nodes[node].symbol == KaHuffmanTree::kInner ? -2 : nodes[node].symbol;
}

struct BuildCase {
  const char* what;
  std::vector<std::uint8_t> lengths;
  bool built;
};

TEST(KaHuffmanTree, builds_complete_codes_and_the_two_incomplete_ones_deflate_allows) {
  const std::vector<BuildCase> cases = {
      {"complete", {3, 3, 3, 3, 3, 2, 4, 4}, true},
      {"no code at all", {0, 0, 0}, true},
      {"one code of one bit", {0, 1, 0}, true},
      {"two one-bit codes", {1, 1}, true},
      {"over-subscribed", {1, 1, 1}, false},
      {"over-subscribed deep down", {2, 2, 2, 3, 3, 3}, false},
      {"incomplete", {2, 2, 0, 0}, false},
      {"one code of two bits", {2}, false},
      {"incomplete with long codes", std::vector<std::uint8_t>(288, 15), false},
      {"length above 15", {16, 1}, false},
  };
  for (const BuildCase& c : cases) {
    KaHuffmanTree tree;
    EXPECT_EQ(tree.build(c.lengths.data(), static_cast<int>(c.lengths.size())), c.built) << c.what;
  }
}

TEST(KaHuffmanTree, walks_give_the_canonical_codes_and_unused_codes_end_at_no_symbol) {
  // The example of RFC 1951, 3.2.2: A-H with lengths 3, 3, 3, 3, 3, 2, 4, 4.
  const std::uint8_t lengths[] = {3, 3, 3, 3, 3, 2, 4, 4};
  KaHuffmanTree tree;
  ASSERT_TRUE(tree.build(lengths, 8));
  const char* codes[] = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
  for (int symbol = 0; symbol < 8; ++symbol) EXPECT_EQ(walk(tree, codes[symbol]), symbol) << codes[symbol];

  // With one 1-bit code, symbol 2 takes "0". The other branch must end on the no-symbol leaf
  // instead of being left empty.
  const std::uint8_t single[] = {0, 0, 1};
  ASSERT_TRUE(tree.build(single, 3));
  EXPECT_EQ(walk(tree, "0"), 2);
  EXPECT_EQ(walk(tree, "1"), KaHuffmanTree::kNoSymbol);

  const std::uint8_t none[] = {0, 0};
  ASSERT_TRUE(tree.build(none, 2));
  EXPECT_EQ(walk(tree, ""), KaHuffmanTree::kNoSymbol);

  // A failed build leaves a tree that leads nowhere rather than the previous code.
  const std::uint8_t bad[] = {1, 1, 1};
  EXPECT_FALSE(tree.build(bad, 3));
  EXPECT_EQ(walk(tree, ""), KaHuffmanTree::kNoSymbol);
}

TEST(KaHuffmanTree, the_live_node_count_follows_building_and_destruction) {
  // Measured as a difference, because other trees may already be alive.
  const long before = KaHuffmanTree::live_nodes();
  {
    const std::uint8_t lengths[] = {3, 3, 3, 3, 3, 2, 4, 4};
    KaHuffmanTree tree;
    ASSERT_TRUE(tree.build(lengths, 8));
    // 8 leaves and 7 inner nodes make 15, plus the no-symbol leaf makes 16.
    EXPECT_EQ(KaHuffmanTree::live_nodes() - before, 2 * 8 - 1 + 1);  // the tree and its no-symbol leaf
  }
  // Destruction releases every node, so the count returns to where it started.
  EXPECT_EQ(KaHuffmanTree::live_nodes(), before);
}

}  // namespace
