// A fresh emulated device in a temporary folder for one test. It becomes the
// process's device and, through BELLWICK_DEVICE, that of every child it starts. It also
// makes the process and its children headless (BELLWICK_DISPLAY).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

class TempDevice final {
 public:
  explicit TempDevice(const std::string& profile = "pocketpc-240x320");
  ~TempDevice();
  TempDevice(const TempDevice&) = delete;
  TempDevice& operator=(const TempDevice&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path fs() const { return root_ / "fs"; }
  std::filesystem::path state() const { return root_ / "state"; }
  // The host path of a device path such as "\Windows\x.ini" (no case folding).
  std::filesystem::path host(const std::string& device_path) const;

 private:
  std::filesystem::path root_;
  std::optional<std::string> previous_env_;
};

}  // namespace platform::testing
