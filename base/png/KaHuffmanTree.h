// A canonical Huffman code of deflate (RFC 1951) as a binary tree that the inflater walks
// one bit at a time. The nodes of one tree live in one fixed array, so building a tree
// allocates nothing and a walk stays within a few cache lines. A process-wide count of
// live nodes lets tests see that every tree built is also released.
#pragma once

#include <array>
#include <cstdint>

class KaHuffmanTree final {
 public:
  struct Node {
    std::uint16_t child[2];  // by the next bit
    std::int32_t symbol;     // kInner for a node with children
  };
  static constexpr std::int32_t kInner = 0x7fffffff;
  // The leaf behind every code that no symbol has: the walk ends there on damaged data.
  static constexpr std::int32_t kNoSymbol = -1;
  static constexpr int kMaxSymbols = 288;
  static constexpr int kMaxCodeLength = 15;

  KaHuffmanTree() { clear(); }
  ~KaHuffmanTree();
  KaHuffmanTree(const KaHuffmanTree&) = delete;
  KaHuffmanTree& operator=(const KaHuffmanTree&) = delete;

  // Builds the code of the lengths (0 = symbol unused; at most kMaxSymbols lengths of at
  // most kMaxCodeLength). False for an over-subscribed set, and for an incomplete one
  // except the two that deflate allows: no code at all, or one code of one bit. A walk
  // into the unused half of those ends at kNoSymbol.
  bool build(const std::uint8_t* lengths, int count);
  // The root is node 0.
  const Node* nodes() const { return nodes_.data(); }

  static long live_nodes();

 private:
  static constexpr std::uint16_t kRoot = 0;
  static constexpr std::uint16_t kNoSymbolLeaf = 1;

  void clear();
  void set_node_count(int count);

  std::array<Node, 2 * kMaxSymbols> nodes_;
  int node_count_ = 0;
};
