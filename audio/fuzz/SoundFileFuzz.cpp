// libFuzzer target: arbitrary bytes as a sound file, opened through open_sound_file and
// read the way the player and the sound item read it (pulls of varied sizes, a seek to the
// middle, a rewind, a skip that pushes). A reader must never read outside a buffer, divide
// by zero or loop without end; a damaged file fails to open or ends early.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "audio/AudioSink.h"
#include "audio/SoundFormats.h"
#include "platform/testing/support/FuzzInput.h"

namespace {

// Reads to the end of the data. A finite file gives finite data: a reader still giving
// blocks after many more reads than the input has bytes is a loop without end.
void read_to_end(AudioSource& source, std::size_t input_size) {
  const std::size_t limit = 16 * input_size + 10000;
  const std::uint32_t sizes[] = {4096, 1, 333, 16384};
  for (std::size_t reads = 0;; ++reads) {
    if (reads > limit) std::abort();
    if (source.get_data(sizes[reads % 4]).empty()) return;
  }
}

class DroppingSink final : public AudioSink {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::FuzzInput input("input");
  const std::u16string& path = input.write(data, size);
  std::unique_ptr<SoundFile> file = open_sound_file(path);
  if (!file) return 0;
  SoundReader& reader = file->get_reader();
  AudioSource& output = file->get_output();
  const std::int64_t length = reader.get_length();
  reader.get_bitrate();
  reader.get_length_seconds();
  reader.seconds_to_units(1.5);

  output.get_data(16384);
  reader.set_position(length / 2);
  read_to_end(output, size);
  reader.at_end();
  reader.set_position(0);
  file->reset_decoder();
  read_to_end(output, size);

  // Pushing what is skipped, as a recording copy does.
  reader.set_position(0);
  DroppingSink sink;
  reader.connect(&sink);
  reader.skip_seconds(0.5);
  reader.skip(length / 4 + 1);
  reader.connect(nullptr);
  return 0;
}
