/*
 * Locates the compiled skin block in a skin file and judges its header against the device. Both
 * readers first scan the zip archive for the first member with the extension "skin" and read from
 * it; only when there is none is the path opened as a plain file. check_skin_file joins the header
 * read to choose_scale, whose scoring also picks the scale when the skin loads. devices_fit and
 * is_smartphone answer the Devices test that the scale choice and the form choice share.
 */
#include "skin/SkinFile.h"

#include "base/File.h"
#include "base/Path.h"
#include "base/Text.h"
#include "base/ZipFile.h"
#include "platform/device/Device.h"
#include "win32/window.h"

namespace skinner {
namespace {

bool is_skin_member(std::u16string_view name) { return os::path_equal(os::path_extension(name), u"skin"); }

// Reads `size` bytes from the reader's position; `complete` tells whether all arrived.
void read_into(liba::ResourceReader& reader, std::uint32_t size, BlockRead& read) {
  read.bytes.resize(size);
  // A zero size skips the read, so the data pointer of an empty vector is never handed on. The
  // vector is then cut to what arrived, so a short read keeps only real bytes.
  const std::uint32_t got = size == 0 ? 0 : reader.read(read.bytes.data(), size);
  read.complete = got == size;
  read.bytes.resize(got);
}

}  // namespace

BlockRead read_skin_block(std::u16string_view path) {
  BlockRead read;
  {
    liba::ZipFile archive(path);
    if (!archive.has_error()) {
      for (std::u16string name = archive.next_entry(); !name.empty(); name = archive.next_entry()) {
        if (!is_skin_member(name)) continue;
        read.source = BlockRead::Source::archive;
        read_into(archive, archive.entry_size(), read);
        // Only the first skin member is read. On the plain-file path, source keeps its default of
        // plain_file.
        return read;
      }
    }
  }
  os::File file(path, 0);
  // An unreadable file returns complete as false with no bytes.
  if (file.has_error()) return read;
  read_into(file, file.size(), read);
  return read;
}

std::optional<SkinHeader> read_skin_header(std::u16string_view path) {
  std::uint8_t bytes[kHeaderSize];
  std::uint32_t got = 0;
  bool member = false;
  {
    liba::ZipFile archive(path);
    if (!archive.has_error()) {
      for (std::u16string name = archive.next_entry(); !name.empty(); name = archive.next_entry()) {
        if (!is_skin_member(name)) continue;
        got = archive.read(bytes, kHeaderSize);
        member = true;
        break;
      }
    }
  }
  // A skin member that was found is not reread as a plain file, even when it gave fewer bytes than
  // a header.
  if (!member) {
    os::File file(path, 0);
    got = file.read(bytes, kHeaderSize);
  }
  if (got < kHeaderSize) return std::nullopt;
  return SkinHeader(std::span<const std::uint8_t>(bytes, kHeaderSize));
}

bool check_skin_file(std::u16string_view path, std::u16string_view kind_name, const liba::Point& screen_size) {
  const std::optional<SkinHeader> header = read_skin_header(path);
  return header && header->is_valid() && choose_scale(*header, kind_name, screen_size).found;
}

ScaleChoice choose_scale(const SkinHeader& header, std::u16string_view kind_name, const liba::Point& screen) {
  ScaleChoice choice;
  if (!devices_fit(header.devices())) return choice;
  if (!kind_name.empty() && kind_name != header.kind_name()) return choice;
  // A (0, 0) screen accepts the skin at scale 1 with no size entry chosen.
  if (screen.x == 0 && screen.y == 0) {
    choice.found = true;
    return choice;
  }
  // In 64 bits: a damaged or hostile size table must not overflow the score.
  const std::int64_t width = screen.x;
  const std::int64_t height = screen.y;
  // The start (W + 1) x H equals the score of a (0, 0) entry, so an empty entry never wins. On 240
  // x 320 the start is 77120. A 240 x 320 entry at scale 1 scores 0, and a later 120 x 160 at
  // scale 2 also scores 0 but loses, since 0 >= 0.
  std::int64_t best = (width + 1) * height;
  for (int scale = 1; scale <= 2; ++scale) {
    for (int index = 0; index < kSizeEntryCount; ++index) {
      const SizeEntry entry = header.size_entry(index);
      const std::int64_t across = width - std::int64_t{entry.width} * scale;
      // More room across than the screen's width already scores above the start.
      if (across > width + 1) continue;
      const std::int64_t dx = across * height;
      const std::int64_t dy = height - std::int64_t{entry.height} * scale;
      // A negative dx or dy means the entry, at this scale, is wider or higher than the screen.
      if (dx < 0 || dy < 0 || dx + dy >= best) continue;
      best = dx + dy;
      choice.scale = scale;
      choice.entry = entry;
      choice.found = true;
    }
  }
  return choice;
}

bool is_smartphone() {
  WCHAR platform[200] = {};
  if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0)) return false;
  // The platform name is compared in lower case, so any capitalisation of "Smartphone" counts.
  return liba::to_lower(platform) == u"smartphone";
}

// An empty text fits without asking the system for the platform type.
bool devices_fit(std::u16string_view devices) { return devices_fit(devices, !devices.empty() && is_smartphone()); }

bool devices_fit(std::u16string_view devices, bool smartphone) {
  return devices.empty() || devices.find(smartphone ? u'S' : u'P') != std::u16string_view::npos;
}

liba::Point work_area_size() {
  const RECT area = platform::device::profile().work_area();
  return {area.right - area.left, area.bottom - area.top};
}

}  // namespace skinner
