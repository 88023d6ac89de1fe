// Fixtures for the MP3, Musepack and Vorbis tests, made once per test run by the
// outside tools (sox, espeak-ng, lame, oggenc, mpcenc), and the outside tools'
// decodes of them (madplay, oggdec, mpcdec) as the reference PCM.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "audio/AudioBlock.h"
#include "audio/AudioSource.h"
#include "platform/testing/support/TempDevice.h"

namespace lossy_fixtures {

namespace fs = std::filesystem;

// The shell commands that make each fixture in the fixture folder. "speech.wav" is
// spoken text at 22050 Hz mono; "stereo44.wav" has the speech at 44100 Hz on the left
// and a tone on the right, so that swapped or mixed channels show.
inline const std::map<std::string, std::string>& recipes() {
  static const std::map<std::string, std::string> table = {
      {"speech.wav", "espeak-ng -w speech.wav 'Good morning. It is seven o clock, time to get up.'"},
      {"speech44.wav", "sox -R speech.wav -r 44100 speech44.wav"},
      {"tone44.wav", "sox -R -n -r 44100 -c 1 -b 16 tone44.wav synth \"$(soxi -D speech.wav)\" sine 330 vol 0.3"},
      {"stereo44.wav", "sox -R -M speech44.wav tone44.wav stereo44.wav"},
      {"speech8.wav", "sox -R speech.wav -r 8000 speech8.wav"},
      {"speech12.wav", "sox -R speech.wav -r 12000 speech12.wav"},
      // MPEG-1 layer III, CBR, both tag kinds.
      {"cbr44.mp3", "lame --quiet -b 128 --add-id3v2 --tt Morning stereo44.wav cbr44.mp3"},
      // VBR with a tag at the end only.
      {"vbr44.mp3", "lame --quiet -V 4 --id3v1-only --tt Evening --tn 7 stereo44.wav vbr44.mp3"},
      // MPEG-2 layer III at 22050 Hz mono, 32 kbit/s: the voice-memo format.
      {"memo22.mp3", "lame --quiet -m m -b 32 speech.wav memo22.mp3"},
      // MPEG-2.5 at 8000 Hz, and at 12000 Hz, a rate the decoder refuses.
      {"mono8.mp3", "lame --quiet -b 16 speech8.wav mono8.mp3"},
      {"mono12.mp3", "lame --quiet -b 16 speech12.wav mono12.mp3"},
      {"tone1.wav", "sox -R -n -r 44100 -c 2 -b 16 tone1.wav synth 1 sine 440 vol 0.5"},
      // One second: its audio fits in a single page.
      {"tone1.ogg", "oggenc -Q tone1.wav -o tone1.ogg"},
      // Streams to chain after tone1.ogg: the same tone again (a stream of a chain needs a
      // serial number of its own), at another rate, and a mono one.
      {"tone1b.ogg", "oggenc -Q -s 2 tone1.wav -o tone1b.ogg"},
      {"tone22.wav", "sox -R tone1.wav -r 22050 tone22.wav"},
      {"tone22.ogg", "oggenc -Q tone22.wav -o tone22.ogg"},
      {"mono1.wav", "sox -R -n -r 44100 -c 1 -b 16 mono1.wav synth 1 sine 660 vol 0.5"},
      {"mono1.ogg", "oggenc -Q mono1.wav -o mono1.ogg"},
      {"stereo44.ogg", "oggenc -Q -q 3 stereo44.wav -o stereo44.ogg"},
      {"speech22.ogg", "oggenc -Q -q 2 speech.wav -o speech22.ogg"},
      {"stereo44.mpc", "mpcenc --silent --overwrite stereo44.wav stereo44.mpc"},
      {"speech44.mpc", "mpcenc --silent --overwrite speech44.wav speech44.mpc"},
  };
  return table;
}

// The outside decoder's command for a fixture: it writes "<fixture>.ref.wav".
inline std::string reference_command(const std::string& name) {
  const std::string out = name + ".ref.wav";
  if (name.ends_with(".mp3")) return "madplay -q -o wave:" + out + " " + name;
  if (name.ends_with(".ogg")) return "oggdec -Q " + name + " -o " + out;
  if (name.ends_with(".mpc")) return "mpcdec " + name + " " + out + " >/dev/null 2>&1";
  return "";
}

class FixtureFolder final {
 public:
  FixtureFolder() {
    std::string pattern = (fs::temp_directory_path() / "bellwick-lossy-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~FixtureFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Runs a command in the folder once; false when it failed.
  bool run(const std::string& command) {
    auto found = done_.find(command);
    if (found != done_.end()) return found->second;
    const std::string line = "cd '" + path_.string() + "' && " + command;
    const bool made = !path_.empty() && std::system(line.c_str()) == 0;
    if (!made) ADD_FAILURE() << "fixture command failed: " << command;
    return done_[command] = made;
  }

 private:
  fs::path path_;
  std::map<std::string, bool> done_;
};

inline FixtureFolder& folder() {
  static FixtureFolder instance;
  return instance;
}

// The host path of a fixture, made (with what it is made from) when first asked for;
// empty when a tool failed.
inline fs::path fixture(const std::string& name) {
  auto recipe = recipes().find(name);
  if (recipe == recipes().end()) return {};
  for (const auto& [input, command] : recipes()) {
    if (input != name && recipe->second.find(" " + input) != std::string::npos && fixture(input).empty()) return {};
  }
  if (!folder().run(recipe->second)) return {};
  return folder().path() / name;
}

// The host path of the outside decoder's decode of a fixture.
inline fs::path reference(const std::string& name) {
  if (fixture(name).empty() || !folder().run(reference_command(name))) return {};
  return folder().path() / (name + ".ref.wav");
}

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Pcm {
  int channels = 0;
  int rate = 0;
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
  // One channel's samples.
  std::vector<double> channel(int index) const {
    std::vector<double> out;
    for (std::size_t i = index; i < samples.size(); i += channels) out.push_back(samples[i]);
    return out;
  }
};

inline std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The 16-bit PCM of a WAV file written by one of the outside tools.
inline Pcm read_wav(const fs::path& path) {
  const std::string bytes = read_bytes(path);
  Pcm pcm;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    std::size_t size = little_endian(bytes, at + 4, 4);
    if (id == "fmt ") {
      pcm.channels = static_cast<int>(little_endian(bytes, at + 10, 2));
      pcm.rate = static_cast<int>(little_endian(bytes, at + 12, 4));
    } else if (id == "data") {
      size = std::min(size, bytes.size() - at - 8);
      pcm.samples.resize(size / 2);
      std::memcpy(pcm.samples.data(), bytes.data() + at + 8, pcm.samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return pcm;
}

// Normalised correlation of a[i] with b[i + lag], for i from start while both have
// samples, at most count of them.
inline double correlation_at(const std::vector<double>& a, const std::vector<double>& b, long lag, long start = 0,
                             long count = -1) {
  double ab = 0, aa = 0, bb = 0;
  const long a_size = static_cast<long>(a.size());
  const long b_size = static_cast<long>(b.size());
  long end = count < 0 ? a_size : std::min(a_size, start + count);
  for (long i = std::max(start, -lag); i < end && i + lag < b_size; ++i) {
    ab += a[i] * b[i + lag];
    aa += a[i] * a[i];
    bb += b[i + lag] * b[i + lag];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

struct Alignment {
  long lag = 0;  // b[i + lag] lines up with a[i]
  double correlation = -2;
};

// The lag from lag_from to lag_to that lines the window a[start, start + count) up best
// with b.
inline Alignment align(const std::vector<double>& a, const std::vector<double>& b, long lag_from, long lag_to,
                       long start, long count) {
  Alignment best;
  for (long lag = lag_from; lag <= lag_to; ++lag) {
    const double c = correlation_at(a, b, lag, start, count);
    if (c > best.correlation) best = {lag, c};
  }
  return best;
}

// Copies a fixture into the device's root folder; the device path of the copy, empty
// when the fixture could not be made.
inline std::u16string install(const platform::testing::TempDevice& device, const std::string& name,
                              const std::string& device_name = "") {
  const fs::path source = fixture(name);
  if (source.empty()) return u"";
  const std::string target = device_name.empty() ? name : device_name;
  fs::copy_file(source, device.fs() / target, fs::copy_options::overwrite_existing);
  return u"\\" + std::u16string(target.begin(), target.end());
}

// Writes bytes as a device file; its device path.
inline std::u16string install_bytes(const platform::testing::TempDevice& device, const std::string& name,
                                    const std::string& bytes) {
  write_bytes(device.fs() / name, bytes);
  return u"\\" + std::u16string(name.begin(), name.end());
}

// Appends a block's 16-bit samples to the PCM, taking its format from the first block.
inline void append(Pcm& pcm, const AudioBlock& block) {
  if (pcm.channels == 0) {
    pcm.channels = block.channels;
    pcm.rate = block.rate;
  }
  const std::size_t before = pcm.samples.size();
  pcm.samples.resize(before + block.size() / 2);
  std::memcpy(pcm.samples.data() + before, block.bytes(), block.size() / 2 * 2);
}

// What a source gives up to its end, asked for `frames` frames at a time, or until at
// least max_frames frames came. A source that keeps answering without end fails the
// test instead of hanging it.
inline Pcm drain(AudioSource& source, std::uint32_t frames = 16384, std::size_t max_frames = SIZE_MAX) {
  Pcm pcm;
  for (std::size_t blocks = 0; blocks < 1000000; ++blocks) {
    if (pcm.frames() >= max_frames) return pcm;
    AudioBlock block = source.get_data(frames);
    if (block.empty()) return pcm;
    EXPECT_EQ(block.bits, 16);
    EXPECT_LE(block.frame_count(), frames);
    EXPECT_TRUE(pcm.channels == 0 || (block.channels == pcm.channels && block.rate == pcm.rate));
    append(pcm, block);
  }
  ADD_FAILURE() << "the source did not end";
  return pcm;
}

}  // namespace lossy_fixtures
