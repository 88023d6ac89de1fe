// Small PCM WAV files and repeatable noise for the tests of the audio devices and the
// programs that play and record.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform::testing {

// A canonical RIFF/WAVE file: a 16-byte "fmt " chunk with the format tag given, then "data".
inline std::vector<std::uint8_t> wav_bytes(int channels, int bits, int rate, const std::vector<std::uint8_t>& data,
                                           int tag = 1) {
  std::vector<std::uint8_t> file;
  auto put_text = [&](const char* text) {
    for (const char* c = text; *c; ++c) file.push_back(static_cast<std::uint8_t>(*c));
  };
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  const int align = channels * bits / 8;
  put_text("RIFF");
  put(static_cast<std::uint32_t>(36 + data.size()), 4);
  put_text("WAVEfmt ");
  put(16, 4);
  put(static_cast<std::uint32_t>(tag), 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(rate), 4);
  put(static_cast<std::uint32_t>(rate * align), 4);
  put(static_cast<std::uint32_t>(align), 2);
  put(static_cast<std::uint32_t>(bits), 2);
  put_text("data");
  put(static_cast<std::uint32_t>(data.size()), 4);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Writes the bytes, making the folders on the way.
inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_wav(const std::filesystem::path& path, int channels, int bits, int rate,
                      const std::vector<std::uint8_t>& data) {
  write_file(path, wav_bytes(channels, bits, rate, data));
}

// 16-bit mono samples of a quiet sine tone, `frames` long.
inline std::vector<std::uint8_t> tone_samples(std::size_t frames) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(frames * 2);
  for (std::size_t n = 0; n < frames; ++n) {
    auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(n) * 0.05)));
    bytes.push_back(static_cast<std::uint8_t>(sample));
    bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
  }
  return bytes;
}

// The same bytes for the same seed on every run.
inline std::vector<std::uint8_t> noise(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

}  // namespace platform::testing
