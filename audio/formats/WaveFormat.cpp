#include "audio/formats/WaveFormat.h"

#include <algorithm>
#include <cstring>

bool read_u16(liba::ResourceReader& file, std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (file.read(bytes, 2) != 2) return false;
  value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool read_u32(liba::ResourceReader& file, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (file.read(bytes, 4) != 4) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool write_u16(liba::ResourceWriter& file, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return file.write(bytes, 2) == 2;
}

bool write_u32(liba::ResourceWriter& file, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return file.write(bytes, 4) == 4;
}

bool write_id(liba::ResourceWriter& file, const char (&id)[5]) { return file.write(id, 4) == 4; }

namespace {

bool read_id(liba::ResourceReader& file, const char (&id)[5]) {
  char bytes[4];
  return file.read(bytes, 4) == 4 && std::memcmp(bytes, id, 4) == 0;
}

// A chunk header could start at `at`: its id is four printable characters, and its body
// lies inside the file unless it is the chunk sought (whose size a writer that never
// finished may have left too large). Moves the file.
bool chunk_header_at(liba::ResourceReader& file, std::uint64_t at, const char (&sought)[5]) {
  char id[4];
  std::uint32_t size = 0;
  if (at + 8 > file.size() || !file.seek(static_cast<std::uint32_t>(at)) || file.read(id, 4) != 4 ||
      !read_u32(file, size))
    return false;
  if (!std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; })) return false;
  return std::memcmp(id, sought, 4) == 0 || at + 8 + size <= file.size();
}

// Where the chunk after a body of `size` bytes from `body` starts. RIFF pads a chunk of
// odd size to an even length (the pad byte is not in the size), but some writers leave
// the pad byte out: when no chunk header stands behind the pad byte and one stands right
// behind the body, the next chunk is taken from there.
std::uint64_t next_chunk(liba::ResourceReader& file, std::uint64_t body, std::uint32_t size, const char (&sought)[5]) {
  const std::uint64_t end = body + size;
  if ((size & 1) && !chunk_header_at(file, end + 1, sought) && chunk_header_at(file, end, sought)) return end;
  return end + (size & 1);
}

}  // namespace

// A chunk that claims to reach past the end of the file ends the search, which also keeps
// every step moving forward whatever the sizes say.
bool WaveFormat::find_chunk(liba::ResourceReader& file, const char (&id)[5], std::uint32_t& size) {
  for (;;) {
    char found[4];
    if (file.read(found, 4) != 4 || !read_u32(file, size)) return false;
    if (std::memcmp(found, id, 4) == 0) return true;
    const std::uint64_t next = next_chunk(file, file.tell(), size, id);
    if (next > file.size() || !file.seek(static_cast<std::uint32_t>(next))) return false;
  }
}

bool WaveFormat::seek_fmt_end(liba::ResourceReader& file) const { return file.seek(fmt_end_); }

bool WaveFormat::read(liba::ResourceReader& file) {
  std::uint16_t channels16 = 0, bits16 = 0;
  std::uint32_t rate32 = 0;
  if (!file.seek(0) || !read_id(file, "RIFF") || !read_u32(file, riff_size) || !read_id(file, "WAVE") ||
      !read_id(file, "fmt ") || !read_u32(file, fmt_size) || fmt_size < 16)
    return false;
  std::uint64_t fmt_end = static_cast<std::uint64_t>(file.tell()) + fmt_size + (fmt_size & 1);
  if (fmt_end > file.size()) return false;
  fmt_end_ = static_cast<std::uint32_t>(fmt_end);
  if (!read_u16(file, format_tag) || !read_u16(file, channels16) || !read_u32(file, rate32) ||
      !read_u32(file, average_bytes_per_second) || !read_u16(file, block_align) || !read_u16(file, bits16))
    return false;
  channels = channels16;
  bits = bits16;
  // Rates beyond what a signed field holds are no audio this program plays.
  if (rate32 > INT32_MAX) return false;
  rate = static_cast<std::int32_t>(rate32);
  if (!read_extension(file)) return false;
  if (!seek_fmt_end(file) || !find_chunk(file, "data", data_size)) return false;
  data_start = file.tell();
  return true;
}

bool WaveFormat::write(liba::ResourceWriter& file) {
  bool ok = write_id(file, "RIFF") && write_u32(file, riff_size) && write_id(file, "WAVE") && write_id(file, "fmt ") &&
            write_u32(file, fmt_size = written_fmt_size()) && write_u16(file, format_tag) &&
            write_u16(file, static_cast<std::uint16_t>(channels)) &&
            write_u32(file, static_cast<std::uint32_t>(rate)) && write_u32(file, average_bytes_per_second) &&
            write_u16(file, block_align) && write_u16(file, static_cast<std::uint16_t>(bits)) &&
            write_extension(file) && write_id(file, "data") && write_u32(file, data_size);
  if (ok) data_start = file.tell();
  return ok;
}

std::uint32_t WaveFormat::data_bytes(std::uint32_t file_size) const {
  std::uint32_t available = file_size > data_start ? file_size - data_start : 0;
  if (static_cast<std::int32_t>(data_size) <= 0) return available;
  return std::min(data_size, available);
}

void WaveFormat::take_format(const AudioBlock&) {}

bool WaveFormat::accepts(const AudioBlock& block) const {
  return block.channels == channels && block.bits == bits && block.rate == rate;
}
