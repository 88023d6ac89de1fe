/*
 * Loads 16-bit bitmap files into RGB565 memory surfaces and draws them as nine-grids. load_565
 * checks the header, reads every stored row in one go and places the rows top-down; Picture565
 * holds the result with its drawing scale. Drawing plans each axis separately with
 * plan_nine_grid_axis, which splits the target length into head, repeating middle and tail runs
 * and cuts them to the clip. draw then walks the row plan with for_each_source and fills each
 * target row from the column plan with build_row, doubling stored pixels through copy_run at scale
 * 2.
 */
#include "clock_ui/Picture565.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "base/File.h"
#include "base/Log.h"

namespace skinner {
namespace {

// The bitmap file header and the info header after it, read together as one 54-byte block.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Far beyond any screen the program runs on, and small enough that a row's byte count and
// the whole buffer stay well inside 32 bits.
constexpr std::int64_t kMaxPictureSide = 8192;
constexpr std::int64_t kMaxPicturePixels = 16 * 1024 * 1024;

// Little-endian, as bitmap fields are stored, whatever the host's byte order.
std::uint32_t read_u32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t read_u16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// Logs the path followed by the reason and returns the null result that every failure of load_565
// gives.
std::unique_ptr<display::MemorySurface> no_pixels(std::u16string_view path, const char* reason) {
  os::Log::get() << "load_565 " << path << reason << "\n";
  return nullptr;
}

// The source coordinate of every drawn target pixel of one axis, in order.
template <class Visit>
void for_each_source(const NineGridAxis& axis, Visit visit) {
  // Targets come in increasing order from target_start, head first, then middle, then tail; draw's
  // reuse of the previous row depends on this order.
  int target = axis.target_start;
  for (int k = 0; k < axis.head; ++k) visit(target++, axis.head_source + k);
  // The middle starts at middle_phase within its cycle, so a clipped start continues the pattern:
  // period 3 and phase 2 give middle_source + 2, + 0, + 1, + 2 and so on.
  for (int k = 0, phase = axis.middle_phase; k < axis.middle; ++k) {
    visit(target++, axis.middle_source + phase);
    if (++phase == axis.middle_period) phase = 0;
  }
  for (int k = 0; k < axis.tail; ++k) visit(target++, axis.tail_source + k);
}

// from and count are in drawing units. At scale 2 each stored pixel is read twice, so from 5 with
// count 3 reads stored pixels 2, 3, 3; scale 1 copies the run straight.
void copy_run(std::uint16_t* out, const std::uint16_t* source, int from, int count, int scale) {
  if (scale == 1) {
    std::memcpy(out, source + from, static_cast<std::size_t>(count) * sizeof(std::uint16_t));
    return;
  }
  for (int k = 0; k < count; ++k) out[k] = source[(from + k) >> 1];
}

// One target row of the x plan from one stored row.
void build_row(std::uint16_t* out, const std::uint16_t* source, const NineGridAxis& axis, int scale) {
  copy_run(out, source, axis.head_source, axis.head, scale);
  out += axis.head;
  int remaining = axis.middle;
  int phase = axis.middle_phase;
  while (remaining > 0) {
    // Copies the middle in runs that stop at the end of the period: period 4, phase 1 and 6 pixels
    // copy 3 pixels (phases 1 to 3) and then 3 more (phases 0 to 2).
    const int run = std::min(remaining, axis.middle_period - phase);
    copy_run(out, source, axis.middle_source + phase, run, scale);
    out += run;
    remaining -= run;
    phase = 0;
  }
  copy_run(out, source, axis.tail_source, axis.tail, scale);
}

int drawn_length(const NineGridAxis& axis) { return axis.head + axis.middle + axis.tail; }

}  // namespace

std::unique_ptr<display::MemorySurface> load_565(std::u16string_view path) {
  std::u16string file_path(path);
  file_path += u".bmp";
  os::File file(file_path, 0);
  if (!file.is_open()) return no_pixels(path, " cannot be opened");
  // The file header's data offset sits at byte 10; the info header's width is at 4, height at 8
  // and bit count at 14, as the bitmap format lays them out.
  std::uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
  if (file.read(header, sizeof header) != sizeof header) return no_pixels(path, " is not 16bit bitmap");
  const std::uint8_t* info = header + kFileHeaderSize;
  if (read_u16(info + 14) != 16) return no_pixels(path, " is not 16bit bitmap");
  // Cast through int32 so that a negative height, which marks top-down rows, keeps its sign;
  // 64-bit values let width * height be checked without overflow.
  const std::int64_t width = static_cast<std::int32_t>(read_u32(info + 4));
  const std::int64_t stored_height = static_cast<std::int32_t>(read_u32(info + 8));
  const std::int64_t height = stored_height < 0 ? -stored_height : stored_height;
  if (width <= 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels)
    return no_pixels(path, " has no usable size");
  const std::uint32_t data_offset = read_u32(header + 10);
  if (!file.seek(data_offset)) return no_pixels(path, " has no pixel data");

  auto pixels = display::MemorySurface::create(static_cast<int>(width), static_cast<int>(height));
  if (!pixels) return no_pixels(path, " does not fit in memory");
  const std::uint32_t row_bytes = static_cast<std::uint32_t>(width) * 2;
  // Stored rows are padded to a multiple of 4 bytes. Width 3 has 6 pixel bytes but (48 + 31) / 32
  // * 4 = 8 stored bytes, and only the first row_bytes of each row are copied.
  const std::uint32_t stored_row_bytes = static_cast<std::uint32_t>((16 * width + 31) / 32 * 4);
  // All rows in one read: a picture is read at every start of the program.
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(stored_row_bytes) * static_cast<std::size_t>(height));
  const std::uint32_t got = file.read(stored.data(), static_cast<std::uint32_t>(stored.size()));
  file.close();
  // A short file leaves the pixels it does not hold as they were made: zero.
  for (int stored_row = 0; stored_row < height; ++stored_row) {
    const std::size_t at = static_cast<std::size_t>(stored_row) * stored_row_bytes;
    // Rows beyond the bytes actually read are skipped, and the last partial row copies only what
    // was read.
    if (at >= got) break;
    // A positive stored height means bottom-up rows, so stored row 0 lands on the last surface
    // row.
    const int row = stored_height > 0 ? static_cast<int>(height) - 1 - stored_row : stored_row;
    std::memcpy(pixels->row(row), stored.data() + at, std::min<std::size_t>(row_bytes, got - at));
    // Pixel values are stored little-endian, so a big-endian host swaps each one after the copy.
    if constexpr (std::endian::native == std::endian::big) {
      std::uint16_t* values = pixels->row(row);
      for (std::int64_t x = 0; x < width; ++x) values[x] = static_cast<std::uint16_t>(values[x] << 8 | values[x] >> 8);
    }
  }
  return pixels;
}

NineGridAxis plan_nine_grid_axis(int start, int length, int p1, int p2, int p3, int p4, int clip_start, int clip_end) {
  // An empty or negative length plans nothing.
  if (length <= 0) return NineGridAxis{};
  // Each point is raised to at least the one before it, so p1 <= p2 <= p3 <= p4 holds below and
  // the borders and the period are never negative.
  p2 = std::max(p1, p2);
  p3 = std::max(p2, p3);
  p4 = std::max(p3, p4);
  // A geometry without any source on this axis has nothing to draw.
  if (p1 == p4) return NineGridAxis{};
  const int near_border = p2 - p1;
  const int far_border = p4 - p3;
  NineGridAxis axis;
  axis.head_source = p1;
  axis.middle_source = p2;
  axis.middle_period = p3 - p2;
  // Both borders are drawn whole only when they leave at least one pixel for the middle; the sum
  // is taken in 64 bits so it cannot overflow.
  if (static_cast<std::int64_t>(near_border) + far_border < length) {
    axis.head = near_border;
    axis.tail = far_border;
    axis.tail_source = p3;
  } else {
    // Too short for both borders: each gives up about half, and a border shorter than
    // its half passes the rest to the other.
    const int half = length / 2;
    // Length 5 with borders of 4 and 4 gives half 2 and far_share 2 + 0 = 2. The tail is then the
    // last 2 far-border pixels, the head the first 2 near-border pixels, and 1 middle pixel is
    // left.
    const int far_share = (length - 1) / 2 + std::max(0, half - near_border);
    axis.tail = std::min(far_border, far_share);
    axis.tail_source = p4 - axis.tail;
    axis.head = std::min(near_border, half) + std::max(0, far_share - far_border);
  }
  axis.middle = length - axis.head - axis.tail;
  if (axis.middle > 0 && axis.middle_period == 0) {
    // Coincident inner points: the middle repeats the border pixel next to it.
    axis.middle_source = near_border > 0 ? p2 - 1 : p3;
    axis.middle_period = 1;
  }

  // 64-bit so start + length cannot overflow. Start -3, length 10 and clip [0, 5) cut 3 at the
  // start and -3 + 10 - 5 = 2 at the end, leaving 5 pixels drawn from target 0.
  std::int64_t cut_start = std::max<std::int64_t>(0, static_cast<std::int64_t>(clip_start) - start);
  std::int64_t cut_end = std::max<std::int64_t>(0, static_cast<std::int64_t>(start) + length - clip_end);
  if (cut_start + cut_end >= length) return NineGridAxis{};
  axis.target_start = start + static_cast<int>(cut_start);

  // The start cut eats the head first, then the middle, whose phase moves on by the pixels removed
  // so the repeat stays aligned, and last the tail, whose source moves forward with it.
  int removed = static_cast<int>(std::min<std::int64_t>(axis.head, cut_start));
  axis.head -= removed;
  axis.head_source += removed;
  cut_start -= removed;
  removed = static_cast<int>(std::min<std::int64_t>(axis.middle, cut_start));
  axis.middle -= removed;
  if (axis.middle_period > 0) axis.middle_phase = removed % axis.middle_period;
  cut_start -= removed;
  axis.tail -= static_cast<int>(cut_start);
  axis.tail_source += static_cast<int>(cut_start);

  // The end cut eats from the other side: tail, then middle, then head. Sources stay put, since
  // only the last pixels go.
  removed = static_cast<int>(std::min<std::int64_t>(axis.tail, cut_end));
  axis.tail -= removed;
  cut_end -= removed;
  removed = static_cast<int>(std::min<std::int64_t>(axis.middle, cut_end));
  axis.middle -= removed;
  cut_end -= removed;
  axis.head -= static_cast<int>(cut_end);
  return axis;
}

Picture565::Picture565(std::u16string path, int drawing_scale)
    : path_(std::move(path)), drawing_scale_(drawing_scale), buffer_(load_565(path_)) {}

Picture565::~Picture565() = default;

SIZE Picture565::get_size() const {
  if (!buffer_) return SIZE{0, 0};
  return SIZE{buffer_->width, buffer_->height};
}

void Picture565::make_disabled() {
  if (buffer_) skinner::make_disabled(*buffer_);
}

void Picture565::draw(RenderSurface& target, POINT position, SIZE size, POINT outer_top_left, POINT inner_top_left,
                      POINT inner_bottom_right, POINT outer_bottom_right) const {
  const display::Surface* to = target.buffer();
  if (!buffer_ || !to) return;
  // Any scale other than 1 is drawn as 2.
  const int scale = drawing_scale_ == 1 ? 1 : 2;
  const int width = buffer_->width * scale;
  const int height = buffer_->height * scale;
  // Skin geometry may point outside the picture: keep every source coordinate inside it.
  auto clamp_x = [&](LONG value) { return static_cast<int>(std::clamp<LONG>(value, 0, width)); };
  auto clamp_y = [&](LONG value) { return static_cast<int>(std::clamp<LONG>(value, 0, height)); };
  const RECT& clip = target.clip();
  const NineGridAxis columns = plan_nine_grid_axis(
      position.x, size.cx, clamp_x(outer_top_left.x), clamp_x(inner_top_left.x), clamp_x(inner_bottom_right.x),
      clamp_x(outer_bottom_right.x), std::max<LONG>(clip.left, 0), std::min<LONG>(clip.right, to->width));
  const NineGridAxis rows = plan_nine_grid_axis(
      position.y, size.cy, clamp_y(outer_top_left.y), clamp_y(inner_top_left.y), clamp_y(inner_bottom_right.y),
      clamp_y(outer_bottom_right.y), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.bottom, to->height));
  const int row_length = drawn_length(columns);
  if (row_length == 0 || drawn_length(rows) == 0) return;

  // Rows showing the same stored row are built once and copied.
  int previous_stored = -1;
  const std::uint16_t* previous_row = nullptr;
  for_each_source(rows, [&](int target_y, int source_y) {
    const int stored = source_y / scale;
    std::uint16_t* out = to->row(target_y) + columns.target_start;
    // Only consecutive target rows reuse a built row, which is what happens with doubled pictures
    // and with a middle of period 1; the copy reads back pixels already written to the target.
    if (stored == previous_stored) {
      std::memcpy(out, previous_row, static_cast<std::size_t>(row_length) * sizeof(std::uint16_t));
    } else {
      build_row(out, buffer_->row(stored), columns, scale);
      previous_stored = stored;
      previous_row = out;
    }
  });
}

const std::u16string& Picture565::path() const { return path_; }

void Picture565Handle::draw(RenderSurface& target, POINT position, SIZE size) const {
  if (picture)
    picture->draw(target, position, size, outer_top_left, inner_top_left, inner_bottom_right, outer_bottom_right);
}

Picture565Handle make_picture_handle(const std::u16string& path, std::int32_t value, int drawing_scale) {
  Picture565Handle handle;
  // Each call makes and loads a new Picture565; handles share a picture only when one is copied
  // from another.
  handle.picture = std::make_shared<Picture565>(path, drawing_scale);
  handle.value = value;
  return handle;
}

}  // namespace skinner
