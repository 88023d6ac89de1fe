// WAV fixtures for the audio tests, made once per test run by
// audio/tests/fixtures/make-fixtures.sh with sox, each beside sox's own decoding of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/AudioSource.h"
#include "platform/testing/support/TempDevice.h"

namespace sound_fixtures {

// The host folder holding NAME.wav and NAME.raw for every fixture.
const std::filesystem::path& folder();

std::vector<std::uint8_t> read_host(const std::filesystem::path& path);
// sox's decoding of the fixture: the PCM every reader and decoder must give.
std::vector<std::uint8_t> reference(const std::string& name);

// Writes bytes to a device file "\Sounds\<file_name>"; answers its device path.
std::u16string write_device_file(const platform::testing::TempDevice& device, const std::string& file_name,
                                 const std::vector<std::uint8_t>& bytes);
// Copies fixture NAME.wav into the device, under another file name when one is given.
std::u16string install(const platform::testing::TempDevice& device, const std::string& name,
                       const std::string& file_name = "");

// Everything a source gives until the empty block, asking for frames at a time.
std::vector<std::uint8_t> drain(AudioSource& source, std::uint32_t frames = 16384);

}  // namespace sound_fixtures
