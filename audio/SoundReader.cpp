#include "audio/SoundReader.h"

#include <algorithm>

std::int64_t SoundReader::seconds_to_units(double seconds) const {
  return static_cast<std::int64_t>(get_rate() * seconds);
}

double SoundReader::units_to_seconds(std::int64_t units) const {
  std::int32_t rate = get_rate();
  return rate > 0 ? static_cast<double>(units) / rate : 0.0;
}

// The downstream nodes are told after the reader's lock is left, because a pulling
// thread holds their locks while it waits for this one.
void SoundReader::set_position(std::int64_t units) {
  {
    os::MutexLock lock(mutex_);
    move_to(units);
  }
  rewind_downstream();
}

bool SoundReader::skip(std::int64_t units) {
  while (units > 0) {
    AudioBlock block = get_data(static_cast<std::uint32_t>(std::min<std::int64_t>(units, 16384)));
    if (block.empty()) return false;
    push(block);
    // A block without whole frames still counts, so the loop always ends.
    units -= std::max<std::uint32_t>(block.frame_count(), 1);
  }
  return true;
}
