// What the sound tests share: a device whose audio goes to the file back end (each
// wave-out open writes state/audio-out/NNNN.wav) at twenty times the real pace, sound
// files to play, and bounded waits that serve the thread's messages meanwhile.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundFormats.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/WavFile.h"
#include "win32/window.h"

namespace sound_test {

using Bytes = std::vector<std::uint8_t>;

using platform::testing::ScopedVariable;

inline Bytes read_host(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Everything the file gives as PCM, decoded by the reader that plays it.
inline Bytes decoded(std::u16string_view path) {
  Bytes pcm;
  std::unique_ptr<SoundFile> file = open_sound_file(path);
  if (!file) return pcm;
  for (AudioBlock block = file->get_output().get_data(16384); !block.empty();
       block = file->get_output().get_data(16384))
    pcm.insert(pcm.end(), block.bytes(), block.bytes() + block.size());
  return pcm;
}

// Serves the thread's messages (the sound queue's timer among them) until the condition
// holds; false when it did not within the bound.
inline bool serve_until(const std::function<bool()>& condition,
                        std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class AudioDevice final {
 public:
  // The program folder's phrase file "sounds/NAME.mp3", copied from the English speech data.
  std::u16string phrase(const std::string& name) const {
    std::filesystem::create_directories(app_.host("sounds"));
    std::filesystem::copy_file(std::filesystem::path(BELLWICK_SOURCE_DIR) / "data" / "en" / (name + ".mp3"),
                               app_.host("sounds/" + name + ".mp3"), std::filesystem::copy_options::overwrite_existing);
    return u"%app_path%/sounds/" + std::u16string(name.begin(), name.end()) + u".mp3";
  }

  // A 16-bit mono 22050 Hz WAV file "sounds/NAME.wav" holding a tone of that length.
  std::u16string tone(const std::string& name, double seconds) const {
    const int rate = 22050;
    Bytes bytes = platform::testing::wav_bytes(
        1, 16, rate, platform::testing::tone_samples(static_cast<std::size_t>(seconds * rate)));
    app_.write("sounds/" + name + ".wav", std::string(bytes.begin(), bytes.end()));
    return u"%app_path%/sounds/" + std::u16string(name.begin(), name.end()) + u".wav";
  }

  // The samples of every sound played so far, in the order of the opens.
  std::vector<Bytes> played() const {
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder = app_.device().state() / "audio-out";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> result;
    for (const auto& file : files) {
      Bytes bytes = read_host(file);
      result.emplace_back(bytes.begin() + std::min<std::size_t>(bytes.size(), kWavHeader), bytes.end());
    }
    return result;
  }

  const model_test::AppFolder& app() const { return app_; }

 private:
  static constexpr std::size_t kWavHeader = 44;

  model_test::AppFolder app_;
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "20"};
};

}  // namespace sound_test
