// libFuzzer target: arbitrary bytes as a language file, loaded by liba::StringTranslator
// and looked up. The parser must stay inside the text and end, whatever the encoding,
// line ends and tokens.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/StringTranslator.h"
#include "platform/testing/support/TempDevice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static platform::testing::TempDevice device;
  std::filesystem::create_directories(device.host("\\Fuzz"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(std::getenv("BELLWICK_DEVICE") + std::string("/fs/Fuzz/input.lng"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  liba::StringTranslator translator;
  if (!translator.load(u"\\Fuzz\\input.lng")) std::abort();
  // Each entry takes a key character and a separator at least.
  if (translator.entries().size() > size / 2 + 1) std::abort();
  for (const auto& [key, text] : translator.entries()) {
    if (key.empty() || translator.translate(key, u"") != text) std::abort();
  }
  translator.translate(u"Hello", u"Hello");
  return 0;
}
