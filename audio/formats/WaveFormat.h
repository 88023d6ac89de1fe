// The RIFF/WAVE header record, shared by the WAV readers and writers. The fields and the
// chunk walk are common; each encoding reads and writes the part of the "fmt " chunk that
// is its own (read_extension, write_extension) and says how the writer takes its format
// from the first block.
//
// Layout as written: "RIFF" size "WAVE", "fmt " size with tag, channels, rate, average
// bytes per second, block align and bits, the encoding's extension (and its "fact"
// chunk), then "data" size and the data.
#pragma once

#include <cstdint>

#include "audio/AudioBlock.h"
#include "base/File.h"

class WaveFormat {
 public:
  virtual ~WaveFormat() = default;

  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::int32_t rate = 0;
  std::uint16_t format_tag = 0;
  std::uint32_t average_bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint32_t riff_size = 0;
  std::uint32_t fmt_size = 0;
  std::uint32_t data_size = 0;
  // File offset of the first data byte; not stored in the file.
  std::uint32_t data_start = 0;
  // Of the compressed encodings: samples per channel in one block, and the sample count
  // of the "fact" chunk. 0 for PCM.
  std::uint16_t samples_per_block = 0;
  std::uint32_t fact_samples = 0;

  // Parses the header from the file's start and leaves the file at data_start. False
  // refuses the file: a short read, a missing "RIFF", "WAVE", "fmt " (which must be the
  // first chunk) or "data", or an extension the encoding does not accept.
  bool read(liba::ResourceReader& file);
  // Writes the whole header from the file's current position (the start).
  bool write(liba::ResourceWriter& file);

  // The bytes of the data chunk: its size, or, when the size field is 0 or less as a
  // signed number (a writer that never finished), the rest of the file. Never more than
  // the file holds after data_start.
  std::uint32_t data_bytes(std::uint32_t file_size) const;

  // The encoding's part of "fmt ", read directly after its 16 fixed bytes. The base
  // accepts anything and reads nothing.
  virtual bool read_extension(liba::ResourceReader&) { return true; }
  virtual bool write_extension(liba::ResourceWriter&) { return true; }
  // The fixed part's size plus the extension's, as written.
  virtual std::uint32_t written_fmt_size() const { return 16; }

  // Writers: fixes the header from the first block a writer receives.
  virtual void take_format(const AudioBlock& first);
  // Writers: a block the file can take. The base takes blocks of the file's format.
  virtual bool accepts(const AudioBlock& block) const;
  // Writers: bytes of one whole unit (frame or compressed block) of the data.
  std::uint32_t unit_bytes() const { return block_align; }
  // Writers: units were appended to the data.
  virtual void add_units(std::uint32_t units) { data_size += units * block_align; }

  // Searches chunk id from the file's position: reads an id and a size, passes over the
  // chunk (and its pad byte when the size is odd, unless the writer left it out) until
  // the id is the one sought, and fails on a short read or a chunk that claims to reach
  // past the end of the file. On success the file is at the chunk's first byte and size
  // holds its size.
  static bool find_chunk(liba::ResourceReader& file, const char (&id)[5], std::uint32_t& size);

 protected:
  // Moves the file to the end of the "fmt " chunk, where the searches for the other
  // chunks start.
  bool seek_fmt_end(liba::ResourceReader& file) const;

 private:
  std::uint32_t fmt_end_ = 0;
};

// Little-endian fields.
bool read_u16(liba::ResourceReader& file, std::uint16_t& value);
bool read_u32(liba::ResourceReader& file, std::uint32_t& value);
bool write_u16(liba::ResourceWriter& file, std::uint16_t value);
bool write_u32(liba::ResourceWriter& file, std::uint32_t value);
bool write_id(liba::ResourceWriter& file, const char (&id)[5]);
