/*
 * Handles the GSM part of the WAV header, which is fixed: reading accepts only the one layout, and
 * take_format writes it whatever the first block says.
 */
#include "audio/formats/GsmWaveFormat.h"

bool GsmWaveFormat::read_extension(liba::ResourceReader& file) {
  std::uint16_t extra_size = 0;
  std::uint32_t fact_size = 0;
  // 20 bytes are the 16 base fields, the extra size and samples per block.
  if (fmt_size < 20 || !read_u16(file, extra_size) || !read_u16(file, samples_per_block)) return false;
  if (!seek_fmt_end(file) || !find_chunk(file, "fact", fact_size) || fact_size < 4 || !read_u32(file, fact_samples))
    return false;
  return format_tag == 49 && channels == 1 && rate == 8000 && samples_per_block == kSamplesPerBlock &&
         block_align == kBlockSize;
}

bool GsmWaveFormat::write_extension(liba::ResourceWriter& file) {
  // Extra size 2 covers only the samples-per-block field.
  return write_u16(file, 2) && write_u16(file, samples_per_block) && write_id(file, "fact") && write_u32(file, 4) &&
         write_u32(file, fact_samples);
}

void GsmWaveFormat::take_format(const AudioBlock&) {
  format_tag = 49;
  channels = 1;
  bits = 0;
  rate = 8000;
  block_align = kBlockSize;
  // 8000 / 320 = 25 blocks per second, times 65 bytes each.
  average_bytes_per_second = 1625;
  samples_per_block = kSamplesPerBlock;
}

void GsmWaveFormat::add_units(std::uint32_t units) {
  // Each unit is one whole block, so the sample count grows by 320 per block.
  data_size += units * kBlockSize;
  fact_samples += units * kSamplesPerBlock;
}
