// How fast the lossy readers decode through open_sound_file, as a multiple of real time
// (the counter "x_realtime"): each run opens the file and pulls all of its PCM the way the
// player does, 16384 frames at a time. The files are the 10-minute ones that compare.sh
// makes, read from the host folder named by BELLWICK_BENCH_AUDIO.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "audio/SoundFormats.h"
#include "platform/testing/support/TempDevice.h"

namespace {

constexpr const char* kFiles[] = {"mono22.mp3", "stereo44.mp3", "stereo44.ogg", "stereo44.mpc"};

void decode(benchmark::State& state, const char* name) {
  const std::string file_name(name);
  const std::u16string path = u"\\" + std::u16string(file_name.begin(), file_name.end());
  double seconds = 0;
  for (auto _ : state) {
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    if (!file) {
      state.SkipWithError("the file does not open");
      return;
    }
    AudioSource& output = file->get_output();
    std::uint64_t frames = 0;
    std::int32_t rate = 1;
    for (AudioBlock block = output.get_data(16384); !block.empty(); block = output.get_data(16384)) {
      frames += block.frame_count();
      rate = block.rate;
    }
    seconds += static_cast<double>(frames) / rate;
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(decode, mp3_mono_22050_32k, "mono22.mp3")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(decode, mp3_stereo_44100_128k, "stereo44.mp3")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(decode, vorbis_stereo_44100, "stereo44.ogg")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(decode, musepack_stereo_44100, "stereo44.mpc")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* folder = std::getenv("BELLWICK_BENCH_AUDIO");
  if (!folder) {
    std::fprintf(stderr, "BELLWICK_BENCH_AUDIO must name the folder of the files that compare.sh makes\n");
    return 2;
  }
  platform::testing::TempDevice device;
  for (const char* name : kFiles) {
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(folder) / name, device.fs() / name, error);
    if (error) std::fprintf(stderr, "%s: %s\n", name, error.message().c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
