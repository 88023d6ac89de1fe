// A zip archive of stored members, as the skin archive reader takes it: method 0, compressed
// size equal to the size in every local header, general-purpose flag 0 (so no data
// descriptor: the reader takes the sizes from the local header), a correct CRC-32, and a
// central directory for every other zip reader. Every member carries the same fixed time
// (1980-01-01 00:00), so the same skin compiles to the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin_compiler {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

class ZipWriter final {
 public:
  // False when the archive would pass the 4 GiB that zip's 32-bit offsets reach.
  bool add(const std::string& name, const std::vector<std::uint8_t>& data);
  // The central directory and its end record are appended; the writer is empty afterwards.
  std::vector<std::uint8_t> finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint32_t offset;
  };
  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
};

}  // namespace skin_compiler
