// libFuzzer target: arbitrary bytes as a PNG picture, decoded by KaRawPngDecoder and copied
// out as B, G, R, A the way the picture loader does. The decoder must never read or write
// outside a buffer, nor run without end; a damaged picture decodes partly or not at all.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/png/KaRawPngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KaRawPngDecoder decoder;
  const int result = decoder.decode(data, size);
  if (result != 1 && result != -1) std::abort();
  if (!decoder.has_image()) return 0;
  const std::uint64_t pixels = std::uint64_t{decoder.width()} * decoder.height();
  if (pixels == 0 || pixels > KaRawPngDecoder::kMaxPixels) std::abort();
  // Copying a picture of millions of pixels tells nothing new and slows the search down.
  if (pixels > (1u << 20)) return 0;
  std::vector<std::uint8_t> bgra(pixels * 4);
  decoder.copy_bgra(bgra.data());
  return 0;
}
