/*
 * Checks the PCM header a reader parsed, and fills a writer's header from its first block.
 */
#include "audio/formats/PcmWaveFormat.h"

bool PcmWaveFormat::read_extension(liba::ResourceReader&) {
  return format_tag == 1 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0 &&
         block_align == channels * bits / 8;
}

void PcmWaveFormat::take_format(const AudioBlock& first) {
  format_tag = 1;
  channels = first.channels;
  bits = first.bits;
  rate = first.rate;
  block_align = static_cast<std::uint16_t>(first.frame_size());
  // A frame of 4 bytes at 44100 Hz gives 176400 bytes a second.
  average_bytes_per_second = static_cast<std::uint32_t>(block_align) * static_cast<std::uint32_t>(rate);
}
