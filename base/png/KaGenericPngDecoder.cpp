#include "base/png/KaGenericPngDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

std::uint32_t read_be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool is_chunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// RFC 1951, 3.2.5: lengths 3-258 of symbols 257-285, distances 1-32768 of symbols 0-29.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace

// Bits least-significant first, kept in a 64-bit buffer that one refill tops up to at
// least 56 bits: enough for a whole length and distance pair, so a symbol's bits are
// taken one at a time without a check per bit. Past the end of the data the buffer is
// filled with zero bits that are counted, and consuming one of them is damage.
struct KaGenericPngDecoder::BitReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;
  std::uint64_t bits = 0;
  int count = 0;
  int padding = 0;

  void refill() {
    if (size - position >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + position, 8);
      if constexpr (std::endian::native == std::endian::big) word = byteswap(word);
      bits |= word << count;
      position += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56) {
      std::uint64_t byte = 0;
      if (position < size)
        byte = data[position++];
      else
        padding += 8;
      bits |= byte << count;
      count += 8;
    }
  }
  static std::uint64_t byteswap(std::uint64_t value) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((value >> (8 * i)) & 0xff);
    return swapped;
  }
  // n <= 32, with n bits in the buffer.
  std::uint32_t take(int n) {
    const std::uint32_t value = static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << n) - 1));
    bits >>= n;
    count -= n;
    return value;
  }
  // The walk of the Part's design: one node per bit.
  std::int32_t decode(const KaHuffmanTree::Node* nodes) {
    std::uint32_t node = 0;
    while (nodes[node].symbol == KaHuffmanTree::kInner) {
      node = nodes[node].child[bits & 1];
      bits >>= 1;
      --count;
    }
    return nodes[node].symbol;
  }
  bool overrun() const { return count < padding; }
  // Drops the bits up to the next byte boundary and hands back the whole bytes still
  // buffered, so that a stored block reads straight from the data.
  void align_to_data() {
    take(count & 7);
    position -= static_cast<std::size_t>(std::max(count - padding, 0) / 8);
    bits = 0;
    count = 0;
    padding = 0;
  }
};

void KaGenericPngDecoder::reset() {
  discard_output();
  header_ = Header();
  palette_.clear();
  gamma_ = 100000;
  std::fill(std::begin(transparency_keys_), std::end(transparency_keys_), kNoKey);
  std::fill(std::begin(palette_alpha_), std::end(palette_alpha_), 255);
  idat_.clear();
  transparency_.clear();
}

int KaGenericPngDecoder::decode(const void* data, std::size_t length) {
  reset();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (length < 8 || std::memcmp(bytes, kSignature, 8) != 0) return -1;
  idat_.reserve(length - 8);
  std::size_t position = 8;
  while (length - position >= 8) {
    const std::uint32_t chunk_length = read_be32(bytes + position);
    const std::uint8_t* type = bytes + position + 4;
    position += 8;
    if (chunk_length > length - position) break;
    const std::uint8_t* body = bytes + position;
    if (is_chunk(type, "IHDR")) {
      if (chunk_length >= 13) {
        header_.width = read_be32(body);
        header_.height = read_be32(body + 4);
        header_.bit_depth = body[8];
        header_.colour_type = body[9];
        header_.compression = body[10];
        header_.filter = body[11];
        header_.interlace = body[12];
      }
    } else if (is_chunk(type, "PLTE")) {
      if (chunk_length % 3 != 0) return -1;
      palette_.assign(body, body + chunk_length);
    } else if (is_chunk(type, "IDAT")) {
      idat_.insert(idat_.end(), body, body + chunk_length);
    } else if (is_chunk(type, "gAMA")) {
      if (chunk_length >= 4) gamma_ = read_be32(body);
    } else if (is_chunk(type, "tRNS")) {
      transparency_.assign(body, body + chunk_length);
    } else if (is_chunk(type, "IEND")) {
      break;
    }
    // The CRC is not checked; a file may end without it.
    position += chunk_length;
    position += std::min<std::size_t>(4, length - position);
  }
  read_transparency();

  if (prepare_output() == 1) {
    inflate(idat_.data(), idat_.size());
    finish_output();
  }
  return 1;
}

// Read after the whole parse, so that the keys follow the header even in a file that puts
// tRNS first.
void KaGenericPngDecoder::read_transparency() {
  const std::vector<std::uint8_t>& t = transparency_;
  if (t.empty()) return;
  switch (header_.colour_type) {
    case 0:
      if (t.size() >= 2) transparency_keys_[0] = static_cast<std::uint32_t>(t[0] << 8 | t[1]);
      break;
    case 2:
      if (t.size() >= 6)
        for (int i = 0; i < 3; ++i) transparency_keys_[i] = static_cast<std::uint32_t>(t[2 * i] << 8 | t[2 * i + 1]);
      break;
    case 3:
      // As PNG defines it: entry i is the alpha of palette index i.
      std::copy_n(t.begin(), std::min<std::size_t>(t.size(), 256), palette_alpha_);
      break;
    default:
      break;
  }
}

KaGenericPngDecoder::Inflated KaGenericPngDecoder::inflate(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return Inflated::damaged;
  const std::uint32_t method = data[0] & 15;
  const std::uint32_t window_bits = data[0] >> 4;
  const bool preset_dictionary = (data[1] & 0x20) != 0;
  // A window above 32 KiB (CINFO 8 or more) is not zlib; a preset dictionary is one this
  // decoder cannot have.
  if (method != 8 || window_bits > 7 || preset_dictionary) return Inflated::damaged;
  window_.assign(std::size_t{1} << (window_bits + 8), 0);
  window_mask_ = static_cast<std::uint32_t>(window_.size() - 1);

  BitReader bits{data + 2, size - 2};
  std::uint64_t produced = 0;
  for (bool last = false; !last;) {
    bits.refill();
    last = bits.take(1) != 0;
    const std::uint32_t type = bits.take(2);
    if (bits.overrun()) return Inflated::damaged;
    if (type == 0) {
      bits.align_to_data();
      if (bits.size - bits.position < 4) return Inflated::damaged;
      const std::uint8_t* p = bits.data + bits.position;
      const std::uint32_t stored = p[0] | p[1] << 8;
      const std::uint32_t complement = p[2] | p[3] << 8;
      if ((stored ^ 0xffff) != complement) return Inflated::damaged;
      bits.position += 4;
      const std::size_t available = std::min<std::size_t>(stored, bits.size - bits.position);
      for (std::size_t i = 0; i < available; ++i) {
        const std::uint8_t byte = bits.data[bits.position++];
        window_[produced++ & window_mask_] = byte;
        if (output_byte(byte) != 1) return Inflated::stopped;
      }
      if (available < stored) return Inflated::damaged;
      continue;
    }
    if (type == 1) {
      if (!use_fixed_trees()) return Inflated::damaged;
    } else if (type == 2) {
      if (!read_dynamic_trees(bits)) return Inflated::damaged;
    } else {
      return Inflated::damaged;
    }
    const Inflated result = inflate_codes(bits, produced);
    if (result != Inflated::complete) return result;
  }
  // The Adler-32 trailer is not checked.
  return Inflated::complete;
}

bool KaGenericPngDecoder::use_fixed_trees() {
  if (fixed_trees_) return true;
  std::uint8_t lengths[KaHuffmanTree::kMaxSymbols];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  if (!literals_.build(lengths, 288)) return false;
  // Distance symbols 30 and 31 complete the code but stand for no distance.
  std::fill(lengths, lengths + 32, 5);
  if (!distances_.build(lengths, 32)) return false;
  fixed_trees_ = true;
  return true;
}

bool KaGenericPngDecoder::read_dynamic_trees(BitReader& bits) {
  fixed_trees_ = false;
  bits.refill();
  const int literal_count = static_cast<int>(bits.take(5)) + 257;
  const int distance_count = static_cast<int>(bits.take(5)) + 1;
  const int code_length_count = static_cast<int>(bits.take(4)) + 4;
  // 30 and 31 distance symbols, and 286 and 287 length symbols, exist only to complete
  // the code; they stop the decode if met.
  std::uint8_t lengths[KaHuffmanTree::kMaxSymbols + 32] = {};
  bits.refill();
  for (int i = 0; i < code_length_count; ++i) lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits.take(3));
  if (bits.overrun() || !code_lengths_.build(lengths, 19)) return false;

  const int total = literal_count + distance_count;
  std::fill(lengths, lengths + 19, 0);
  for (int i = 0; i < total;) {
    bits.refill();
    const std::int32_t symbol = bits.decode(code_lengths_.nodes());
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      repeated = lengths[i - 1];
      repeat = 3 + static_cast<int>(bits.take(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(bits.take(3));
    } else {
      repeat = 11 + static_cast<int>(bits.take(7));
    }
    if (repeat > total - i) return false;
    std::fill(lengths + i, lengths + i + repeat, repeated);
    i += repeat;
  }
  if (bits.overrun()) return false;
  // A code without end-of-block could never end its block.
  if (lengths[256] == 0) return false;
  return literals_.build(lengths, literal_count) && distances_.build(lengths + literal_count, distance_count);
}

KaGenericPngDecoder::Inflated KaGenericPngDecoder::inflate_codes(BitReader& bits, std::uint64_t& produced) {
  const KaHuffmanTree::Node* literals = literals_.nodes();
  const KaHuffmanTree::Node* distances = distances_.nodes();
  std::uint8_t* window = window_.data();
  const std::uint32_t mask = window_mask_;
  const std::uint64_t window_size = window_.size();
  while (true) {
    bits.refill();
    const std::int32_t symbol = bits.decode(literals);
    if (static_cast<std::uint32_t>(symbol) < 256) {
      if (bits.overrun()) return Inflated::damaged;
      const auto byte = static_cast<std::uint8_t>(symbol);
      window[produced++ & mask] = byte;
      if (output_byte(byte) != 1) return Inflated::stopped;
      continue;
    }
    if (symbol == 256) return bits.overrun() ? Inflated::damaged : Inflated::complete;
    const std::uint32_t length_symbol = static_cast<std::uint32_t>(symbol) - 257;
    if (length_symbol >= 29) return Inflated::damaged;
    const std::uint32_t length = kLengthBase[length_symbol] + bits.take(kLengthExtra[length_symbol]);
    const std::uint32_t distance_symbol = static_cast<std::uint32_t>(bits.decode(distances));
    if (distance_symbol >= 30) return Inflated::damaged;
    const std::uint32_t distance = kDistanceBase[distance_symbol] + bits.take(kDistanceExtra[distance_symbol]);
    if (bits.overrun() || distance > produced || distance > window_size) return Inflated::damaged;
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint8_t byte = window[(produced - distance) & mask];
      window[produced++ & mask] = byte;
      if (output_byte(byte) != 1) return Inflated::stopped;
    }
  }
}
