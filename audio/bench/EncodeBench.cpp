// How fast a voice memo is encoded, as a multiple of real time (the counter
// "x_realtime"): 16-bit 22050 Hz mono speech goes through the writer that
// create_sound_writer makes for "mp3" at 32000 bit/s, in the recorder's 200 ms blocks,
// into a device file. The speech is the WAV file "memo22.wav" that compare-encode.sh
// makes, read from the host folder named by BELLWICK_BENCH_AUDIO before the timing starts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/SoundWriter.h"
#include "platform/testing/support/TempDevice.h"

namespace {

// Pushes blocks into the writer the way the recorder does.
class Feeder final : public AudioSource {
 public:
  AudioBlock get_data(std::uint32_t) override { return {}; }
};

std::vector<AudioBlock>& speech() {
  static std::vector<AudioBlock> blocks;
  return blocks;
}

void encode_memo(benchmark::State& state) {
  const std::vector<AudioBlock>& blocks = speech();
  if (blocks.empty()) {
    state.SkipWithError("no speech: memo22.wav did not open as 16-bit 22050 Hz mono PCM");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    std::unique_ptr<SoundWriter> writer = create_sound_writer(u"\\memo", u"mp3", 1, 16, 22050, 32000, false);
    Feeder feeder;
    feeder.connect(&writer->get_input());
    for (const AudioBlock& block : blocks) {
      feeder.push(block);
      seconds += static_cast<double>(block.frame_count()) / block.rate;
    }
    feeder.connect(nullptr);
    writer.reset();
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

BENCHMARK(encode_memo)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* folder = std::getenv("BELLWICK_BENCH_AUDIO");
  if (!folder) {
    std::fprintf(stderr, "BELLWICK_BENCH_AUDIO must name the folder of the file that compare-encode.sh makes\n");
    return 2;
  }
  platform::testing::TempDevice device;
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(folder) / "memo22.wav", device.fs() / "memo22.wav", error);
  if (error) std::fprintf(stderr, "memo22.wav: %s\n", error.message().c_str());
  if (std::unique_ptr<SoundFile> file = open_sound_file(u"\\memo22.wav")) {
    AudioSource& source = file->get_output();
    // 4410 frames: the recorder's 200 ms buffers at this rate.
    for (AudioBlock block = source.get_data(4410); !block.empty(); block = source.get_data(4410)) {
      if (block.channels != 1 || block.bits != 16 || block.rate != 22050) {
        speech().clear();
        break;
      }
      speech().push_back(block);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
