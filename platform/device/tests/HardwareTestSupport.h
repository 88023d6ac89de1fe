// What the emulated-hardware tests share: a fresh device of a display preset, with extra
// profile keys, its machine restarted; and the device address a pointer-sized value carries.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/display.h"

namespace hardware_test {

class HardwareFixture : public ::testing::Test {
 protected:
  void use(const std::string& preset, const std::string& keys = {}) {
    device_.emplace(preset);
    if (!keys.empty()) std::ofstream(device_->root() / "profile.ini", std::ios::app) << keys;
    platform::device::reload_profile();
    platform::device::restart_hardware();
  }
  void TearDown() override { SetKMode(FALSE); }

  std::optional<platform::testing::TempDevice> device_;
};

inline std::uint32_t address_of(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace hardware_test
