// libFuzzer target: arbitrary bytes as a skin archive, walked with next_entry and find and
// each member read the way the skin loader and the picture decoders read it (whole, in
// pieces, after seeks and skips both ways). Reads must stay inside their member, and every
// walk must end.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ZipFile.h"
#include "platform/testing/support/FuzzInput.h"

namespace {

void read_member(liba::ZipFile& zip) {
  const std::uint32_t size = zip.entry_size();
  std::vector<std::uint8_t> buffer(std::min<std::uint32_t>(size, 1 << 16) + 16);
  std::uint32_t total = 0;
  for (std::uint32_t got; (got = zip.read(buffer.data(), static_cast<std::uint32_t>(buffer.size()))) != 0;)
    total += got;
  if (total > size || zip.tell() > size) std::abort();
  zip.seek(size / 2);
  zip.skip(-static_cast<std::int32_t>(size));
  if (zip.tell() != 0) std::abort();
  zip.skip(7);
  if (zip.read(buffer.data(), 3) > 3 || zip.tell() > size) std::abort();
  if (zip.seek(size + 100) || zip.tell() != size || zip.read(buffer.data(), 1) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::FuzzInput input("input.skin");
  const std::u16string& path = input.write(data, size);
  liba::ZipFile zip(path);
  if (zip.has_error()) std::abort();
  // Every header is at least 30 bytes, so a longer walk would be one without end.
  std::vector<std::u16string> names;
  for (std::u16string name = zip.next_entry(); !name.empty(); name = zip.next_entry()) {
    if (names.size() > size / 30) std::abort();
    if (std::uint64_t{zip.entry_offset()} + zip.entry_size() > size) std::abort();
    names.push_back(name);
    read_member(zip);
  }
  for (const std::u16string& name : names) {
    if (!zip.find(name)) std::abort();
    read_member(zip);
  }
  zip.find(u"settings.skin");
  return 0;
}
