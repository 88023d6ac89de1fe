/*
 * Builds a zip archive of stored members in memory. Each add call appends one local header and its
 * data to bytes_, and keeps the name, CRC, size and header offset as an Entry. finish copies those
 * bytes, then writes one central directory record per Entry and the end record. It returns the
 * archive and clears both members, so the writer can start a new archive. The CRC-32 is the
 * standard reflected one, using a lookup table built once.
 */
#include "tools/skin-compiler/ZipWriter.h"

#include <array>
#include <limits>

#include "tools/skin-compiler/ByteWriter.h"

namespace skin_compiler {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersion = 10;      // 1.0: stored members need nothing newer
constexpr std::uint16_t kDosTime = 0;       // 00:00:00
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01

// Entry n is byte n run through eight shift-and-xor rounds with the reflected polynomial
// 0xEDB88320, so the checksum can take a whole byte per step.
std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

// The register starts at all ones and is inverted at the end, so empty input gives 0xFFFFFFFF ^
// 0xFFFFFFFF = 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = make_crc_table();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool ZipWriter::add(const std::string& name, const std::vector<std::uint8_t>& data) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  // Room for this member's headers, the whole central directory and its end record.
  std::uint64_t central = 0;
  // Each existing entry's central record needs 46 bytes plus its name. This member needs another
  // 46 plus its name, and the end record needs 22.
  for (const Entry& entry : entries_) central += 46 + entry.name.size();
  central += 46 + name.size() + 22;
  // Example: a first member "a" of 10 bytes needs 30+1+10 local bytes plus 46+1+22 directory
  // bytes, 110 in all. The entry count and the name length are 16-bit fields in the records, so at
  // most 65535 entries are taken.
  if (bytes_.size() + 30 + name.size() + data.size() + central > kLimit || entries_.size() >= 0xFFFF ||
      name.size() > 0xFFFF)
    return false;
  // The check above keeps the size and offset within 32 bits, so these casts cannot truncate.
  Entry entry{name, crc32(data.data(), data.size()), static_cast<std::uint32_t>(data.size()),
              static_cast<std::uint32_t>(bytes_.size())};
  ByteWriter header;
  header.u32(kLocalSignature);
  header.u16(kVersion);
  header.u16(0);  // flags: no data descriptor
  header.u16(0);  // method: stored
  header.u16(kDosTime);
  header.u16(kDosDate);
  header.u32(entry.crc);
  header.u32(entry.size);  // compressed size
  header.u32(entry.size);
  header.u16(static_cast<std::uint16_t>(name.size()));
  header.u16(0);  // extra field length
  header.text(name);
  bytes_.insert(bytes_.end(), header.bytes().begin(), header.bytes().end());
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  entries_.push_back(std::move(entry));
  return true;
}

std::vector<std::uint8_t> ZipWriter::finish() {
  ByteWriter out;
  out.bytes(bytes_.data(), bytes_.size());
  // Every local header and data block lies before this offset, and add has already kept it within
  // 32 bits.
  auto directory_offset = static_cast<std::uint32_t>(out.size());
  for (const Entry& entry : entries_) {
    out.u32(kCentralSignature);
    out.u16(kVersion);  // made by: MS-DOS attributes, version 1.0
    out.u16(kVersion);
    out.u16(0);
    out.u16(0);
    out.u16(kDosTime);
    out.u16(kDosDate);
    out.u32(entry.crc);
    out.u32(entry.size);
    out.u32(entry.size);
    out.u16(static_cast<std::uint16_t>(entry.name.size()));
    out.u16(0);  // extra field length
    out.u16(0);  // comment length
    out.u16(0);  // disk number
    out.u16(0);  // internal attributes
    out.u32(0);  // external attributes
    out.u32(entry.offset);
    out.text(entry.name);
  }
  auto directory_size = static_cast<std::uint32_t>(out.size() - directory_offset);
  out.u32(kEndSignature);
  // Number of this disk and of the disk holding the directory; both are 0 for a single-file
  // archive.
  out.u16(0);
  out.u16(0);
  // Entries on this disk, then entries in total; they are the same number because there is one
  // disk.
  out.u16(static_cast<std::uint16_t>(entries_.size()));
  out.u16(static_cast<std::uint16_t>(entries_.size()));
  out.u32(directory_size);
  out.u32(directory_offset);
  out.u16(0);  // comment length
  bytes_.clear();
  entries_.clear();
  return out.take();
}

}  // namespace skin_compiler
