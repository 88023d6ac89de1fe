#include "base/png/KaHuffmanTree.h"

#include <atomic>

namespace {

std::atomic<long> live_node_count{0};

}  // namespace

KaHuffmanTree::~KaHuffmanTree() { set_node_count(0); }

long KaHuffmanTree::live_nodes() { return live_node_count.load(std::memory_order_relaxed); }

void KaHuffmanTree::set_node_count(int count) {
  live_node_count.fetch_add(count - node_count_, std::memory_order_relaxed);
  node_count_ = count;
}

void KaHuffmanTree::clear() {
  nodes_[kRoot] = {{kNoSymbolLeaf, kNoSymbolLeaf}, kNoSymbol};
  nodes_[kNoSymbolLeaf] = {{kNoSymbolLeaf, kNoSymbolLeaf}, kNoSymbol};
  set_node_count(2);
}

bool KaHuffmanTree::build(const std::uint8_t* lengths, int count) {
  clear();
  if (count < 0 || count > kMaxSymbols) return false;
  int length_count[kMaxCodeLength + 1] = {};
  for (int symbol = 0; symbol < count; ++symbol) {
    if (lengths[symbol] > kMaxCodeLength) return false;
    ++length_count[lengths[symbol]];
  }
  length_count[0] = 0;

  // Kraft's sum: codes left over at each length; below zero the set is over-subscribed.
  int left = 1;
  int longest = 0;
  int next_code[kMaxCodeLength + 1] = {};
  for (int length = 1, code = 0; length <= kMaxCodeLength; ++length) {
    left = 2 * left - length_count[length];
    if (left < 0) return false;
    if (length_count[length] != 0) longest = length;
    code = (code + length_count[length - 1]) << 1;
    next_code[length] = code;
  }
  if (longest == 0) return true;
  if (left != 0 && longest != 1) return false;

  nodes_[kRoot].symbol = kInner;
  int used = 2;
  for (int symbol = 0; symbol < count; ++symbol) {
    const int length = lengths[symbol];
    if (length == 0) continue;
    const int code = next_code[length]++;
    // The code's first bit is its most significant one, and the first one read.
    std::uint16_t node = kRoot;
    for (int bit = length - 1; bit >= 0; --bit) {
      std::uint16_t& child = nodes_[node].child[(code >> bit) & 1];
      if (child == kNoSymbolLeaf) {
        // A valid code needs at most 2n - 1 nodes; this keeps a fault in the checks above
        // from writing past the array.
        if (used == static_cast<int>(nodes_.size())) {
          clear();
          return false;
        }
        nodes_[used] = {{kNoSymbolLeaf, kNoSymbolLeaf}, bit == 0 ? symbol : kInner};
        child = static_cast<std::uint16_t>(used++);
      }
      node = child;
    }
  }
  set_node_count(used);
  return true;
}
