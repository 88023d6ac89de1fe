#include "display/drivers/mediaq/SlowFB.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/DeviceMemory.h"
#include "display/drivers/mediaq/MediaQ.h"

namespace display {

namespace {

constexpr std::size_t block_bytes = 64;  // sixteen 32-bit words
constexpr std::size_t word_bytes = 4;

// Whether `bytes` (a multiple of sixteen) are the same in both, compared sixteen bytes at a
// time in vector registers.
bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
  using Lanes = std::uint64_t __attribute__((vector_size(16)));
  Lanes difference{};
  for (std::size_t i = 0; i < bytes; i += sizeof(Lanes)) {
    Lanes x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    difference |= x ^ y;
  }
  return (difference[0] | difference[1]) == 0;
}

// Whether every 32-bit word of a block differs between the two.
bool every_word_differs(const std::uint8_t* a, const std::uint8_t* b) {
  using Words = std::uint32_t __attribute__((vector_size(16)));
  using Equal = std::int32_t __attribute__((vector_size(16)));
  Equal equal{};
  for (std::size_t i = 0; i < block_bytes; i += sizeof(Words)) {
    Words x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    equal |= x == y;
  }
  return (equal[0] | equal[1] | equal[2] | equal[3]) == 0;
}

}  // namespace

SlowFB::SlowFB() : SlowFB(std::unique_ptr<VideoDriver>(new (std::nothrow) MediaQ)) {}

SlowFB::SlowFB(std::unique_ptr<VideoDriver> inner) : inner_(std::move(inner)) {}

bool SlowFB::initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) {
  if (!inner_ || !IsWindow(window)) return false;
  if (!inner_->initialize(window, parameters, record)) return false;
  record_ = inner_->record();
  changed_words_ = false;
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(std::max(record_.pitch, 0)) * static_cast<std::uint64_t>(std::max(record_.height, 0));
  if (bytes == 0 || bytes % block_bytes != 0) return true;

  for (std::unique_ptr<MemorySurface>& surface : surfaces_) {
    surface = MemorySurface::create(record_.width, record_.height, record_.pitch);
    if (!surface) return false;
  }
  // The other surface can follow the screen only when nothing turns the picture on the way.
  const bool keeps_frame = parameters.swap_effect == SWAP_COPY && parameters.orientation == record_.orientation;
  record_.swap_capability = keeps_frame ? SWAP_COPY : SWAP_DISCARD;
  frame_bytes_ = static_cast<std::size_t>(bytes);
  range_begin_ = 0;
  range_end_ = frame_bytes_;
  current_ = 0;
  copy_all_ = true;
  changed_words_ = true;
  return true;
}

Surface* SlowFB::begin_frame() {
  if (!changed_words_) return inner_->begin_frame();
  return surfaces_[current_].get();
}

void SlowFB::present(unsigned flags) {
  if (!changed_words_) {
    inner_->present(flags);
    return;
  }
  Surface* screen = inner_->begin_frame();
  if (screen && screen->pixels) {
    auto* target = static_cast<std::uint8_t*>(screen->pixels);
    if (copy_all_ || (flags & PRESENT_WHOLE_FRAME)) {
      copy_whole_frame(target);
      copy_all_ = false;
    } else {
      copy_changed_words(target);
    }
  }
  current_ = 1 - current_;
  inner_->present(flags);
}

void SlowFB::copy_whole_frame(std::uint8_t* screen) {
  const auto* drawn = static_cast<const std::uint8_t*>(surfaces_[current_]->pixels);
  os::write_block(screen, drawn, frame_bytes_);
  if (record_.swap_capability == SWAP_COPY) std::memcpy(surfaces_[1 - current_]->pixels, drawn, frame_bytes_);
}

void SlowFB::copy_changed_words(std::uint8_t* screen) {
  const auto* drawn = static_cast<const std::uint8_t*>(surfaces_[current_]->pixels);
  auto* shown = static_cast<std::uint8_t*>(surfaces_[1 - current_]->pixels);
  const bool keep_in_step = record_.swap_capability == SWAP_COPY;
  // Changed words next to each other go out as one write, across blocks too.
  std::size_t run_begin = 0, run_end = 0;
  auto flush = [&] {
    if (run_end == run_begin) return;
    os::write_block(screen + run_begin, drawn + run_begin, run_end - run_begin);
    if (keep_in_step) std::memcpy(shown + run_begin, drawn + run_begin, run_end - run_begin);
    run_begin = run_end;
  };
  // Most of a frame is as it was: four blocks at a time are skipped when all four are.
  constexpr std::size_t stride = 4 * block_bytes;
  for (std::size_t block = range_begin_; block < range_end_; block += block_bytes) {
    if ((block - range_begin_) % stride == 0 && range_end_ - block >= stride &&
        same_bytes(drawn + block, shown + block, stride)) {
      block += stride - block_bytes;
      continue;
    }
    const std::size_t block_end = std::min(block + block_bytes, range_end_);
    if (block_end - block == block_bytes ? same_bytes(drawn + block, shown + block, block_bytes)
                                         : std::memcmp(drawn + block, shown + block, block_end - block) == 0)
      continue;
    // A block changed all over (a redrawn area) joins the run whole.
    if (block_end - block == block_bytes && every_word_differs(drawn + block, shown + block)) {
      if (block != run_end) {
        flush();
        run_begin = block;
      }
      run_end = block_end;
      continue;
    }
    for (std::size_t word = block; word < block_end; word += word_bytes) {
      if (std::memcmp(drawn + word, shown + word, word_bytes) == 0) continue;
      if (word != run_end) {
        flush();
        run_begin = word;
      }
      run_end = word + word_bytes;
    }
  }
  flush();
}

void SlowFB::set_update_rect(const RECT& rect) {
  if (changed_words_) {
    const std::int64_t pitch = record_.pitch;
    std::int64_t top = std::clamp<std::int64_t>(rect.top, 0, record_.height);
    std::int64_t bottom = std::clamp<std::int64_t>(rect.bottom, top, record_.height);
    // Rows whose bytes do not fill whole blocks are widened to even rows, which do for the
    // usual pitches; the last block is completed in any case, within the frame.
    if (pitch * (bottom - top) % static_cast<std::int64_t>(block_bytes) != 0) {
      top &= ~std::int64_t{1};
      bottom = std::min<std::int64_t>((bottom + 1) & ~std::int64_t{1}, record_.height);
    }
    const std::size_t begin = static_cast<std::size_t>(pitch * top) & ~(word_bytes - 1);
    const std::size_t end = static_cast<std::size_t>(pitch * bottom);
    const std::size_t blocks = (end - begin + block_bytes - 1) / block_bytes;
    range_begin_ = std::min(begin, frame_bytes_);
    range_end_ = std::min(begin + blocks * block_bytes, frame_bytes_);
  }
  inner_->set_update_rect(rect);
}

void SlowFB::wait_for_refresh() { inner_->wait_for_refresh(); }

void SlowFB::resume() {
  copy_all_ = true;
  inner_->resume();
}

void SlowFB::suspend() {
  copy_all_ = true;
  inner_->suspend();
}

void SlowFB::repaint() {
  copy_all_ = true;
  inner_->repaint();
}

}  // namespace display
