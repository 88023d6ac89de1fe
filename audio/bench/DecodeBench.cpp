// How fast the lossy readers decode through open_sound_file, as a multiple of real time
// (the counter "x_realtime"), beside a yardstick: the codec library's own simplest complete
// decode loop to 16-bit PCM over the same bytes in memory ("bare/..."). A reader run opens
// the file and pulls all of its PCM the way the player does, 16384 frames at a time. The
// files are the 10-minute ones that compare.sh makes, read from the host folder named by
// BELLWICK_BENCH_AUDIO; compare.sh prints each reader's time over its yardstick's.
#include <benchmark/benchmark.h>
#include <mad.h>
#include <mpc/mpcdec.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "audio/SoundFormats.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The names the host folder must hold. main copies each one onto the test device, and the decode
// runs open the copies by these names from the device root.
constexpr const char* kFiles[] = {"mono22.mp3", "stereo44.mp3", "stereo44.ogg", "stereo44.mpc"};

const char* folder() { return std::getenv("BELLWICK_BENCH_AUDIO"); }

// Reads the whole host file into memory for the yardstick loops before their timing starts; a file
// that cannot be read gives an empty vector.
Bytes read_host(const char* name) {
  std::ifstream in(std::filesystem::path(folder()) / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Decoded {
  std::uint64_t frames = 0;
  std::int32_t rate = 0;
};

// kIsRate divides the summed audio seconds by the elapsed time, so 30 s of audio decoded in 3 s
// reads as 10.
void report(benchmark::State& state, double seconds) {
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void decode(benchmark::State& state, const char* name) {
  const std::string file_name(name);
  // The device path is the name under the root, behind a backslash; widening each char is enough
  // for the ASCII names in kFiles.
  const std::u16string path = u"\\" + std::u16string(file_name.begin(), file_name.end());
  double seconds = 0;
  for (auto _ : state) {
    // Opening happens inside the timed loop, so probing the formats and reading the header count
    // toward the reader's time.
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    if (!file) {
      state.SkipWithError("the file does not open");
      return;
    }
    AudioSource& output = file->get_output();
    Decoded decoded;
    for (AudioBlock block = output.get_data(16384); !block.empty(); block = output.get_data(16384)) {
      decoded.frames += block.frame_count();
      // The rate is taken from the blocks, so it is that of the PCM that comes out.
      decoded.rate = block.rate;
    }
    // The max with 1 keeps a file that gave no blocks from dividing by zero; such a file adds 0
    // seconds.
    seconds += static_cast<double>(decoded.frames) / std::max(decoded.rate, 1);
  }
  report(state, seconds);
}

// libmad over the whole file at once, each frame rounded and clipped to 16 bits.
Decoded bare_mad(const Bytes& file) {
  // The libmad stages: the stream holds the bytes, the frame is decoded from it, and the synth
  // turns it into PCM; each stage has an init and a finish.
  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
  mad_stream_init(&stream);
  mad_frame_init(&frame);
  mad_synth_init(&synth);
  mad_stream_buffer(&stream, file.data(), file.size());
  // An MPEG audio frame gives at most 1152 samples per channel and libmad gives at most two
  // channels, so 2304 slots hold one frame interleaved.
  std::int16_t pcm[1152 * 2];
  Decoded decoded;
  for (;;) {
    // A recoverable error, such as lost sync, moves on to the next frame; any other error, the end
    // of the buffer included, ends the loop.
    if (mad_frame_decode(&frame, &stream) != 0) {
      if (MAD_RECOVERABLE(stream.error)) continue;
      break;
    }
    mad_synth_frame(&synth, &frame);
    const int channels = synth.pcm.channels;
    for (int channel = 0; channel < channels; ++channel) {
      const mad_fixed_t* samples = synth.pcm.samples[channel];
      for (int i = 0; i < synth.pcm.length; ++i) {
        // Half a 16-bit step is added, so the shift rounds. With 28 fraction bits, 0.5 is 1<<27;
        // adding 4096 and shifting by 13 gives 16384. Full scale is clipped to one below it, which
        // gives 32767.
        const mad_fixed_t rounded =
            std::clamp<mad_fixed_t>(samples[i] + (1 << (MAD_F_FRACBITS - 16)), -MAD_F_ONE, MAD_F_ONE - 1);
        pcm[i * channels + channel] = static_cast<std::int16_t>(rounded >> (MAD_F_FRACBITS + 1 - 16));
      }
    }
    // The converted PCM is never read, so this keeps the conversion from being optimized away.
    benchmark::DoNotOptimize(pcm);
    decoded.frames += synth.pcm.length;
    decoded.rate = static_cast<std::int32_t>(synth.pcm.samplerate);
  }
  mad_synth_finish(&synth);
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
  return decoded;
}

// The bytes of a file in memory as the Vorbis and Musepack libraries read them.
struct MemoryFile {
  const Bytes* bytes;
  std::size_t at = 0;

  // Copies at most what remains after at; once at reaches the end, it copies nothing and returns
  // 0.
  std::size_t read(void* into, std::size_t count) {
    count = std::min(count, bytes->size() - at);
    std::memcpy(into, bytes->data() + at, count);
    at += count;
    return count;
  }
  // An offset equal to the size, the end, is allowed; any offset outside 0..size is refused and
  // leaves at unchanged.
  bool seek(std::int64_t offset) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) > bytes->size()) return false;
    at = static_cast<std::size_t>(offset);
    return true;
  }
};

// Tremor's ov_read until the end of the file.
Decoded bare_tremor(const Bytes& file) {
  MemoryFile memory{&file};
  const ov_callbacks callbacks = {
      [](void* into, std::size_t size, std::size_t count, void* source) {
        // Tremor asks for count items of size bytes and expects a number of items back, so the
        // byte count is divided by size.
        return static_cast<MemoryFile*>(source)->read(into, size * count) / size;
      },
      [](void* source, ogg_int64_t offset, int whence) {
        MemoryFile& m = *static_cast<MemoryFile*>(source);
        // Turns whence into an absolute offset, counted from at for SEEK_CUR, from the size for
        // SEEK_END, and from 0 otherwise.
        const ogg_int64_t base = whence == SEEK_CUR   ? static_cast<ogg_int64_t>(m.at)
                                 : whence == SEEK_END ? static_cast<ogg_int64_t>(m.bytes->size())
                                                      : 0;
        return m.seek(base + offset) ? 0 : -1;
      },
      [](void*) { return 0; },
      [](void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->at); },
  };
  OggVorbis_File vorbis;
  Decoded decoded;
  // A stream Tremor does not accept returns zero frames, which bare reports as an error.
  if (ov_open_callbacks(&memory, &vorbis, nullptr, 0, callbacks) != 0) return decoded;
  const vorbis_info* info = ov_info(&vorbis, -1);
  // This ov_read gives interleaved 16-bit samples, so a stereo frame is 4 bytes and 8192 bytes are
  // 2048 frames.
  const long frame_bytes = info->channels * 2;
  decoded.rate = static_cast<std::int32_t>(info->rate);
  char pcm[8192 * 2 * 2];
  int link = 0;
  // ov_read returns a byte count; it returns 0 at the end and a negative number on an error, and
  // either one ends the loop.
  for (long read; (read = ov_read(&vorbis, pcm, sizeof pcm, &link)) > 0;) {
    benchmark::DoNotOptimize(pcm);
    decoded.frames += static_cast<std::uint64_t>(read / frame_bytes);
  }
  ov_clear(&vorbis);
  return decoded;
}

// The mpc_reader carries the MemoryFile in its data field, and every callback gets it back here.
MemoryFile& memory_of(mpc_reader* reader) { return *static_cast<MemoryFile*>(reader->data); }

// libmpcdec's demuxer frame by frame, each sample rounded and clipped to 16 bits.
Decoded bare_mpc(const Bytes& file) {
  MemoryFile memory{&file};
  mpc_reader reader{
      [](mpc_reader* r, void* into, mpc_int32_t size) {
        // A negative size is treated as 0.
        return static_cast<mpc_int32_t>(memory_of(r).read(into, static_cast<std::size_t>(std::max(size, 0))));
      },
      [](mpc_reader* r, mpc_int32_t offset) -> mpc_bool_t { return memory_of(r).seek(offset); },
      [](mpc_reader* r) { return static_cast<mpc_int32_t>(memory_of(r).at); },
      [](mpc_reader* r) { return static_cast<mpc_int32_t>(memory_of(r).bytes->size()); },
      [](mpc_reader*) -> mpc_bool_t { return MPC_TRUE; },
      &memory,
  };
  Decoded decoded;
  mpc_demux* demux = mpc_demux_init(&reader);
  if (!demux) return decoded;
  mpc_streaminfo info;
  mpc_demux_get_info(demux, &info);
  decoded.rate = static_cast<std::int32_t>(info.sample_freq);
  std::vector<MPC_SAMPLE_FORMAT> samples(MPC_DECODER_BUFFER_LENGTH);
  std::int16_t pcm[MPC_DECODER_BUFFER_LENGTH];
  for (;;) {
    mpc_frame_info frame{};
    frame.buffer = samples.data();
    // A status other than OK, or bits of -1, which libmpcdec sets at the end of the stream, ends
    // the loop.
    if (mpc_demux_decode(demux, &frame) != MPC_STATUS_OK || frame.bits == -1) break;
    const std::uint32_t count = frame.samples * info.channels;
    for (std::uint32_t i = 0; i < count; ++i)
      pcm[i] = static_cast<std::int16_t>(std::clamp<long>(std::lrintf(samples[i] * 32768.0f), -32768, 32767));
    benchmark::DoNotOptimize(pcm);
    decoded.frames += frame.samples;
  }
  mpc_demux_exit(demux);
  return decoded;
}

// The file is read once, before the timing, so only decoding from memory is timed.
void bare(benchmark::State& state, const char* name, Decoded (*loop)(const Bytes&)) {
  const Bytes file = read_host(name);
  double seconds = 0;
  for (auto _ : state) {
    const Decoded decoded = loop(file);
    // Requiring frames also keeps a zero rate out of the division below.
    if (decoded.frames == 0) {
      state.SkipWithError("the library decoded nothing");
      return;
    }
    seconds += static_cast<double>(decoded.frames) / decoded.rate;
  }
  report(state, seconds);
}

// Each reader and its yardstick run side by side, so that both see the same machine.
#define DECODE_PAIR(label, file, loop)                                                                 \
  BENCHMARK_CAPTURE(decode, label, file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(bare, label, file, loop)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)

DECODE_PAIR(mp3_mono_22050_32k, "mono22.mp3", bare_mad);
DECODE_PAIR(mp3_stereo_44100_128k, "stereo44.mp3", bare_mad);
DECODE_PAIR(vorbis_stereo_44100, "stereo44.ogg", bare_tremor);
DECODE_PAIR(musepack_stereo_44100, "stereo44.mpc", bare_mpc);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Stops before any run when the folder is not set, since read_host and the copies below both
  // need it.
  if (!folder()) {
    std::fprintf(stderr, "BELLWICK_BENCH_AUDIO must name the folder of the files that compare.sh makes\n");
    return 2;
  }
  // The device lasts through every run, and the decode runs open the copies made here.
  platform::testing::TempDevice device;
  for (const char* name : kFiles) {
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(folder()) / name, device.fs() / name, error);
    // A failed copy is only reported; that file's decode run then fails to open and is skipped
    // with an error.
    if (error) std::fprintf(stderr, "%s: %s\n", name, error.message().c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
