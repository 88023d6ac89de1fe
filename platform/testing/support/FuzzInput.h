// How a fuzz target hands its input to a reader that opens device files: one temporary device
// for the whole run, and each input written to the same file of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"

namespace platform::testing {

class FuzzInput final {
 public:
  // `name` is the file's name in the device folder \Fuzz.
  explicit FuzzInput(const std::string& name)
      : host_(device().host("\\Fuzz\\" + name)), path_(u"\\Fuzz\\" + utf8_to_utf16(name)) {
    std::filesystem::create_directories(host_.parent_path());
  }

  // Writes the input and returns the device path to open it by.
  const std::u16string& write(const std::uint8_t* data, std::size_t size) const {
    std::ofstream(host_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_;
  }

 private:
  static TempDevice& device() {
    static TempDevice instance;
    return instance;
  }

  std::filesystem::path host_;
  std::u16string path_;
};

}  // namespace platform::testing
