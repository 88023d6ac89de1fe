/*
 * Reads and writes the ADPCM part of the WAV header. After the base "fmt " fields come the extra
 * size, samples per block and the coefficient pairs, and then a "fact" chunk with the total sample
 * count. take_format fills the header from the encoder's first block. add_units grows the data
 * size and sample count by whole blocks.
 */
#include "audio/formats/AdpcmWaveFormat.h"

#include "audio/formats/AdpcmCodec.h"

bool AdpcmWaveFormat::read_extension(liba::ResourceReader& file) {
  std::uint16_t extra_size = 0, count = 0;
  // 22 bytes are the 16 base fields plus the three 16-bit fields read here; each pair adds 4, so
  // the standard 7 pairs need 50, checked before any pair is read.
  if (fmt_size < 22 || !read_u16(file, extra_size) || !read_u16(file, samples_per_block) || !read_u16(file, count))
    return false;
  if (fmt_size < 22u + 4u * count) return false;
  coefficients.clear();
  for (int i = 0; i < count; ++i) {
    std::uint16_t first = 0, second = 0;
    if (!read_u16(file, first) || !read_u16(file, second)) return false;
    // Stored as 16-bit two's complement, so 0xFF00 reads back as -256.
    coefficients.emplace_back(static_cast<std::int16_t>(first), static_cast<std::int16_t>(second));
  }
  std::uint32_t fact_size = 0;
  if (!seek_fmt_end(file) || !find_chunk(file, "fact", fact_size) || fact_size < 4 || !read_u32(file, fact_samples))
    return false;
  return format_tag == 2 && (channels == 1 || channels == 2) && bits == 4 && count == adpcm::kPredictorCount &&
         rate > 0 && block_align > 7 * channels && block_align <= adpcm::kMaxBlockSize && samples_per_block > 0;
}

bool AdpcmWaveFormat::write_extension(liba::ResourceWriter& file) {
  const auto count = static_cast<std::uint16_t>(coefficients.size());
  // The extra size counts samples per block and the pair count (4 bytes) plus 4 per pair: 7 pairs
  // give 32, and 18 + 32 matches written_fmt_size's 50.
  bool ok = write_u16(file, static_cast<std::uint16_t>((count + 1) * 4)) && write_u16(file, samples_per_block) &&
            write_u16(file, count);
  for (const auto& [first, second] : coefficients)
    ok =
        ok && write_u16(file, static_cast<std::uint16_t>(first)) && write_u16(file, static_cast<std::uint16_t>(second));
  return ok && write_id(file, "fact") && write_u32(file, 4) && write_u32(file, fact_samples);
}

std::uint32_t AdpcmWaveFormat::written_fmt_size() const {
  return 22 + 4 * static_cast<std::uint32_t>(coefficients.size());
}

void AdpcmWaveFormat::take_format(const AudioBlock& first) {
  format_tag = 2;
  channels = first.channels;
  bits = 4;
  rate = first.rate;
  block_align = static_cast<std::uint16_t>(first.unit_size);
  samples_per_block = static_cast<std::uint16_t>(adpcm::samples_per_block(first.unit_size, first.channels));
  // For example, 44100 Hz stereo with 2048-byte blocks of 2036 frames gives 44100 * 2048 / 2036 =
  // 44359 bytes per second, truncated.
  average_bytes_per_second =
      samples_per_block == 0 ? 0 : static_cast<std::uint32_t>(rate) * block_align / samples_per_block;
  coefficients.assign(adpcm::kCoefficients.begin(), adpcm::kCoefficients.end());
}

bool AdpcmWaveFormat::accepts(const AudioBlock& block) const {
  return WaveFormat::accepts(block) && block.unit_size == block_align;
}

void AdpcmWaveFormat::add_units(std::uint32_t units) {
  data_size += units * block_align;
  fact_samples += units * samples_per_block;
}
