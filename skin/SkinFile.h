// Finding the compiled skin inside a skin file, and what a skin's header says about the
// device: whether its "Devices" fit this platform and which size entry and scale suit a
// screen. A skin file is a zip archive of stored members whose first member with the
// extension "skin" is the compiled block; a file with no such member is the block itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "skin/core/SkinHeader.h"

namespace skinner {

// The first kHeaderSize bytes of the compiled skin; none when fewer could be read. The
// header's own is_valid() tells whether it is valid.
std::optional<SkinHeader> read_skin_header(std::u16string_view path);

// Reads the header and runs the scale choice for the kind name and screen size: true when
// the skin suits the device. The settings program lists a clock skin only then.
bool check_skin_file(std::u16string_view path, std::u16string_view kind_name, const liba::Point& screen_size);

struct BlockRead {
  enum class Source { archive, plain_file };
  Source source = Source::plain_file;
  bool complete = false;  // every byte of the block was read
  std::vector<std::uint8_t> bytes;
};
// The whole compiled block of a skin file.
BlockRead read_skin_block(std::u16string_view path);

struct ScaleChoice {
  int scale = 1;
  SizeEntry entry;  // (0, 0) when nothing was chosen
  bool found = false;
};
// The size entry and scale (1, then 2) that leave the least room on a screen of W x H, with
// the width's misfit weighing H times the height's; a tie keeps the earlier candidate.
ScaleChoice choose_scale(const SkinHeader& header, std::u16string_view kind_name, const liba::Point& screen);

// Whether a "Devices" text fits this platform: empty fits every device, otherwise it must
// hold "S" on a Smartphone and "P" on any other platform (case-sensitive).
bool devices_fit(std::u16string_view devices);
bool devices_fit(std::u16string_view devices, bool smartphone);
bool is_smartphone();
// The area a form must fit: the screen less the shell's bars.
liba::Point work_area_size();

}  // namespace skinner
