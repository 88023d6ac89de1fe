// What the clock skin tests share: a fresh device with extra profile lines and the clock's
// log, PNG art, and clock skins compiled from sources written in the test into the device's
// file system (the block, and "bin/<name>.bmp" beside it).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "skin/core/tests/SkinDeviceSupport.h"
#include "tools/skin-compiler/SkinCompiler.h"
#include "win32/registry.h"

namespace clock_test {

namespace fs = std::filesystem;
using Rgba = std::array<std::uint8_t, 4>;

// A fresh device for the program, with extra profile lines (see ProgramDevice).
class Device final : public skin_device_test::ProgramDevice {
 public:
  explicit Device(const std::string& extra = {}, const std::string& preset = "pocketpc-240x320")
      : ProgramDevice(u"\\Program Files\\Bellwick\\Clock.exe", extra, preset) {}
};

using skin_device_test::write_png;

// Compiles a clock skin source (art relative to `art_folder`) and writes the block to the
// host path `out` with its pictures in "bin/" beside it; throws with the refusal.
inline void write_clock_skin(const std::string& xml, const fs::path& art_folder, const fs::path& out) {
  skin_compiler::CompileResult result = skin_compiler::compile_skin_text(xml, "clock.xml", art_folder, {});
  if (!result.skin) throw std::runtime_error(result.refusal.message());
  skin_compiler::Refusal refusal;
  if (!skin_compiler::write_skin(*result.skin, out, refusal)) throw std::runtime_error(refusal.message());
}

}  // namespace clock_test
