/*
 * Creates a uniquely named folder under the system temp directory, initialises a device in it and
 * makes that the device of the process and of its environment. The destructor undoes these steps
 * and deletes the folder.
 */
#include "platform/testing/support/TempDevice.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/device/Device.h"

namespace platform::testing {

TempDevice::TempDevice(const std::string& profile) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bellwick-device-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::string error;
  // A failed init removes the folder before throwing, since no destructor runs for a constructor
  // that throws.
  if (!device::init(root_, profile, &error)) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    throw std::runtime_error(error);
  }
  if (const char* env = std::getenv("BELLWICK_DEVICE")) previous_env_ = env;
  setenv("BELLWICK_DEVICE", root_.c_str(), 1);
  // Tests never open a window on the desktop they run on; one that wants a display says so
  // for its child.
  setenv("BELLWICK_DISPLAY", "headless", 1);
  device::set_root(root_);
}

TempDevice::~TempDevice() {
  device::set_root(std::nullopt);
  if (previous_env_) setenv("BELLWICK_DEVICE", previous_env_->c_str(), 1);
  else unsetenv("BELLWICK_DEVICE");
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempDevice::host(const std::string& device_path) const {
  std::string relative = device_path;
  for (char& c : relative)
    if (c == '\\') c = '/';
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  // Leading separators are dropped because appending an absolute path would replace fs() instead
  // of joining it: "\Windows\x.ini" gives fs()/"Windows/x.ini".
  return fs() / relative;
}

}  // namespace platform::testing
