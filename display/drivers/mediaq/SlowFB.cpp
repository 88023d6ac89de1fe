#include "display/drivers/mediaq/SlowFB.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/DeviceMemory.h"
#include "display/drivers/mediaq/MediaQ.h"
#include "platform/kernel/CpuClones.h"

namespace display {

namespace {

constexpr std::size_t block_bytes = 64;  // sixteen 32-bit words
constexpr std::size_t word_bytes = 4;

// How the 32-bit words of `bytes` (a multiple of sixteen) compare between the two, in one pass
// over them in vector registers.
enum class Words { same, all_differ, some_differ };

Words compare_words(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  using Equal = std::int32_t __attribute__((vector_size(16)));
  Equal all_equal = ~Equal{};
  Equal any_equal{};
  for (std::size_t i = 0; i < bytes; i += sizeof(Lanes)) {
    Lanes x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    const Equal equal = x == y;
    all_equal &= equal;
    any_equal |= equal;
  }
  if ((all_equal[0] & all_equal[1] & all_equal[2] & all_equal[3]) != 0) return Words::same;
  if ((any_equal[0] | any_equal[1] | any_equal[2] | any_equal[3]) == 0) return Words::all_differ;
  return Words::some_differ;
}

// The first block from `begin` on (before `end`, a whole number of blocks further) whose bytes
// differ between the two; `end` when none does. Most of a frame is as it was, so this reads at
// the memory's pace, in the widest registers the processor has.
BELLWICK_CPU_CLONES
std::size_t first_changed_block(const std::uint8_t* a, const std::uint8_t* b, std::size_t begin, std::size_t end) {
  const auto differs = [&](std::size_t at, std::size_t bytes) {
    using Lanes = std::uint64_t __attribute__((vector_size(block_bytes)));
    Lanes difference{};
    for (std::size_t i = 0; i < bytes; i += sizeof(Lanes)) {
      Lanes x, y;
      std::memcpy(&x, a + at + i, sizeof x);
      std::memcpy(&y, b + at + i, sizeof y);
      difference |= x ^ y;
    }
    std::uint64_t any = 0;
    for (std::size_t lane = 0; lane < sizeof(Lanes) / sizeof(std::uint64_t); ++lane) any |= difference[lane];
    return any != 0;
  };
  // Eight blocks at a time, then the one that changed among them.
  constexpr std::size_t span = 8 * block_bytes;
  std::size_t at = begin;
  while (end - at >= span && !differs(at, span)) at += span;
  for (; at < end; at += block_bytes)
    if (differs(at, block_bytes)) return at;
  return end;
}

// Where the run of four-block strides from `begin` on whose 32-bit words all differ between
// the two ends (before `end`, a whole number of strides further): a redrawn area is crossed at
// the memory's pace, four strides at a time, then the stride that stops it.
BELLWICK_CPU_CLONES
std::size_t all_differing_end(const std::uint8_t* a, const std::uint8_t* b, std::size_t begin, std::size_t end) {
  // A word is equal where its difference d is zero, the one value whose (d - 1) & ~d has the
  // top bit set: lane by lane, without a comparison.
  const auto some_equal = [&](std::size_t at, std::size_t bytes) {
    using Lanes = std::uint32_t __attribute__((vector_size(block_bytes)));
    Lanes zero{};
    for (std::size_t i = 0; i < bytes; i += sizeof(Lanes)) {
      Lanes x, y;
      std::memcpy(&x, a + at + i, sizeof x);
      std::memcpy(&y, b + at + i, sizeof y);
      const Lanes difference = x ^ y;
      zero |= (difference - 1) & ~difference;
    }
    std::uint32_t any = 0;
    for (std::size_t lane = 0; lane < sizeof(Lanes) / sizeof(std::uint32_t); ++lane) any |= zero[lane];
    return (any & 0x80000000u) != 0;
  };
  constexpr std::size_t stride = 4 * block_bytes, span = 4 * stride;
  std::size_t at = begin;
  while (end - at >= span && !some_equal(at, span)) at += span;
  while (end - at >= stride && !some_equal(at, stride)) at += stride;
  return at;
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
  // Most of a frame is as it was: unchanged blocks are passed over all at once. From a block that
  // changed on, the strides of four blocks redrawn all over that follow join the run together,
  // and otherwise each block is looked at, until blocks as they were come again.
  constexpr std::size_t stride = 4 * block_bytes;
  const auto join = [&](std::size_t begin, std::size_t end) {
    if (begin != run_end) {
      flush();
      run_begin = begin;
    }
    run_end = end;
  };
  const std::size_t whole_blocks = range_begin_ + (range_end_ - range_begin_) / block_bytes * block_bytes;
  bool passing = true;
  for (std::size_t block = range_begin_; block < range_end_;) {
    if (passing) {
      block = first_changed_block(drawn, shown, block, whole_blocks);
      if (block >= range_end_) break;
      passing = false;
    }
    if (range_end_ - block >= stride) {
      const std::size_t redrawn =
          all_differing_end(drawn, shown, block, block + (range_end_ - block) / stride * stride);
      if (redrawn != block) {
        join(block, redrawn);
        block = redrawn;
        continue;
      }
      if (compare_words(drawn + block, shown + block, stride) == Words::same) {
        passing = true;
        block += stride;
        continue;
      }
    }
    const std::size_t block_end = std::min(block + block_bytes, range_end_);
    const Words words = block_end - block == block_bytes ? compare_words(drawn + block, shown + block, block_bytes)
                        : std::memcmp(drawn + block, shown + block, block_end - block) == 0 ? Words::same
                                                                                            : Words::some_differ;
    passing = words == Words::same;
    // A block changed all over (a redrawn area) joins the run whole.
    if (words == Words::all_differ) join(block, block_end);
    if (words == Words::some_differ) {
      for (std::size_t word = block; word < block_end; word += word_bytes)
        if (std::memcmp(drawn + word, shown + word, word_bytes) != 0) join(word, word + word_bytes);
    }
    block = block_end;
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
