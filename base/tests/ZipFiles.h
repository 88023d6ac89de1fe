// Zip archives made by the tests and the fuzz seeds: local headers, data, a central
// directory and its end record, as a seekable zip writer lays them out. A member may be
// deflated (zlib, raw deflate) or carry a data descriptor, as streaming writers do.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zip_files {

// Kind chooses how make_zip writes the member: stored as is, raw-deflated, or stored with sizes
// left to a trailing descriptor.
struct Member {
  enum class Kind { stored, deflated, descriptor };
  std::string name;
  std::string data;
  Kind kind = Kind::stored;
};

// Little-endian: low byte first.
inline void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

// Low half first, so 0x04034b50 becomes the bytes 50 4b 03 04.
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

inline std::string raw_deflate(const std::string& data) {
  z_stream stream{};
  // Window bits of -15 give raw deflate with no zlib header or trailer, the form a zip member
  // holds.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound makes the buffer large enough for a single Z_FINISH call to complete the stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Each member gets a local header, its body and, if needed, a descriptor in out. Its central
// header goes into directory, which is appended after the last member with the end record.
inline std::string make_zip(const std::vector<Member>& members) {
  std::string out;
  std::string directory;
  for (const Member& member : members) {
    // Offset of this member's local header, which its central header records.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // The CRC is taken over the uncompressed data, whatever the kind.
    const std::uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size()));
    const bool deflated = member.kind == Member::Kind::deflated;
    const std::string body = deflated ? raw_deflate(member.data) : member.data;
    const bool descriptor = member.kind == Member::Kind::descriptor;
    // Writes a local header or, with central set, a central one. A central header adds a "version
    // made by" field first and, after the name and extra lengths, a comment length, disk number,
    // attributes and the local header offset.
    auto header = [&](std::string& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 20);
      put16(to, 20);
      // Flag bit 3 (value 8) marks a member whose CRC and sizes follow the data.
      put16(to, descriptor ? 8 : 0);
      put16(to, deflated ? 8 : 0);
      put32(to, 0);  // time and date
      // Only the local header of a descriptor member has zero CRC and sizes; the central header
      // always has the real values.
      const bool known = central || !descriptor;
      put32(to, known ? crc : 0);
      put32(to, known ? static_cast<std::uint32_t>(body.size()) : 0);
      put32(to, known ? static_cast<std::uint32_t>(member.data.size()) : 0);
      put16(to, static_cast<std::uint32_t>(member.name.size()));
      put16(to, 0);
      if (central) {
        put16(to, 0);
        put16(to, 0);
        put16(to, 0);
        put32(to, 0);
        put32(to, offset);
      }
      to += member.name;
    };
    header(out, false);
    out += body;
    if (descriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(body.size()));
      put32(out, static_cast<std::uint32_t>(member.data.size()));
    }
    header(directory, true);
  }
  // The end record points here, just past the last member's data.
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size()));
  put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

}  // namespace zip_files
