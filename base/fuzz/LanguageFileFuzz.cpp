// libFuzzer target: arbitrary bytes as a language file, loaded by liba::StringTranslator
// and looked up. The parser must stay inside the text and end, whatever the encoding,
// line ends and tokens; a file it refuses as no language file leaves the table empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/StringTranslator.h"
#include "platform/testing/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::FuzzInput input("input.lng");
  liba::StringTranslator translator;
  if (!translator.load(input.write(data, size))) {
    if (!translator.entries().empty()) std::abort();
    return 0;
  }
  // Each entry takes a key character and a separator at least.
  if (translator.entries().size() > size / 2 + 1) std::abort();
  for (const auto& [key, text] : translator.entries()) {
    if (key.empty() || translator.translate(key, u"") != text) std::abort();
  }
  translator.translate(u"Hello", u"Hello");
  return 0;
}
