// libFuzzer target: arbitrary bytes as a BMP member, read by the engine's own BMP reader.
// A picture it accepts must be a bitmap of the size it claims, every pixel of it readable.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/File.h"
#include "platform/testing/support/TempDevice.h"
#include "skin/BmpReader.h"
#include "skin/HDCSelector.h"

namespace {

// A libFuzzer entry point passes each input through MemoryReader to read_bmp. A bitmap that is
// accepted must report both sides between 1 and kMaxPictureSide, and sampled pixels must read back
// through GetPixel once it is selected into a DC; otherwise abort flags the input. MemoryReader
// answers ResourceReader calls from the input buffer and keeps its position within [0, size].
class MemoryReader final : public liba::ResourceReader {
 public:
  // The size is clamped to UINT32_MAX because the interface counts in 32 bits.
  MemoryReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX))) {}

  std::uint32_t read(void* buffer, std::uint32_t count) override {
    // Reads near the end come back short; at the end they return 0 without copying.
    count = std::min(count, size_ - position_);
    if (count != 0) std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
  }
  std::int32_t skip(std::int32_t distance) override {
    // The target is computed in 64 bits, so a large or negative distance cannot wrap, and it is
    // clamped to the buffer. For example, from position 10, skip(-20) lands at 0 and returns -10.
    const std::int64_t target = std::clamp<std::int64_t>(std::int64_t{position_} + distance, 0, size_);
    const auto moved = static_cast<std::int32_t>(target - position_);
    position_ = static_cast<std::uint32_t>(target);
    return moved;
  }
  std::uint32_t size() override { return size_; }
  bool seek(std::uint32_t offset) override {
    // Seeking past the end leaves the position at the end and returns false.
    position_ = std::min(offset, size_);
    return offset <= size_;
  }
  std::uint32_t tell() override { return position_; }

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
  std::uint32_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static device is created once and serves every input.
  static platform::testing::TempDevice device;
  MemoryReader reader(data, size);
  HBITMAP bitmap = skinner::read_bmp(reader, u"fuzz.bmp");
  if (!bitmap) return 0;
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth < 1 || info.bmWidth > skinner::kMaxPictureSide ||
      info.bmHeight < 1 || info.bmHeight > skinner::kMaxPictureSide)
    std::abort();
  {
    const skinner::HDCSelector selector(nullptr, bitmap);
    // The step is a quarter of the side, at least 1, so width 10 gives x = 0, 2, 4, 6, 8, and
    // width 3 samples every column.
    for (int y = 0; y < info.bmHeight; y += std::max(1, info.bmHeight / 4))
      for (int x = 0; x < info.bmWidth; x += std::max(1, info.bmWidth / 4))
        if (GetPixel(selector.dc(), x, y) == CLR_INVALID) std::abort();
  }
  // The braces end the selector's scope before the bitmap is deleted.
  DeleteObject(bitmap);
  return 0;
}
