/*
 * Checks DecompressImageIndirect against pictures built in memory: BMPs written byte by byte by
 * make_bmp, GIFs through giflib and JPEGs through libjpeg. Each picture reaches the decoder
 * through Decoded, which fills a DecompressImageInfo, prefills part of its buffer and lets pull
 * hand out the rest from a Source cursor. The tests read the bitmap's size, depth and pixels back
 * through GetObjectW and GetPixel. They also compare error codes for damaged, unknown and
 * oversized input, and check that certain_picture_size only names a size that decoding then
 * yields. Every test makes a Device before any decoding.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/PictureProbe.h"
#include "platform/gdi/tests/GdiTestSupport.h"
// After our headers: jpeglib.h defines TRUE and FALSE as macros and needs <cstdio> first.
#include <jpeglib.h>

namespace {

using namespace gdi_test;
using Bytes = std::vector<std::uint8_t>;

// Little-endian, as BMP fields are stored; put32 writes the low half first.
void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Defaults give a 3 x 2, 24-bit, bottom-up BMP with no table; the tests fill the fields
// positionally, so their order matters.
struct BmpSpec {
  int width = 3;
  int height = 2;
  int bits = 24;
  bool top_down = false;
  std::uint32_t compression = BI_RGB;
  std::vector<std::uint32_t> palette;  // written as given; biClrUsed below
  // Written to biClrUsed as is, apart from the palette, so a test can claim more colours than the
  // table holds.
  std::uint32_t colours_used = 0;
  // Written before the palette, right after the 40-byte header.
  std::vector<std::uint32_t> masks;
  std::function<std::uint32_t(int, int)> raw;  // the stored value of pixel (x, y)
};

// Lays out a 14-byte file header, a 40-byte info header, the masks, the palette, then padded rows.
// For the default 3 x 2 at 24 bits, stride is 12, the pixels start at 54 and the file is 78 bytes.
// Byte 14 holds the header size and byte 28 the low byte of the bit count, the offsets the tests
// patch.
Bytes make_bmp(const BmpSpec& spec) {
  int stride = (spec.width * spec.bits + 31) / 32 * 4;
  std::uint32_t table = static_cast<std::uint32_t>(4 * spec.palette.size() + 4 * spec.masks.size());
  std::uint32_t offset = 14 + 40 + table;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + static_cast<std::uint32_t>(stride * spec.height));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(spec.width));
  // A top-down picture stores its height negated; the cast keeps its two's-complement bits.
  put32(out, static_cast<std::uint32_t>(spec.top_down ? -spec.height : spec.height));
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(spec.bits));
  put32(out, spec.compression);
  put32(out, static_cast<std::uint32_t>(stride * spec.height));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, spec.colours_used);
  put32(out, 0);
  for (std::uint32_t mask : spec.masks) put32(out, mask);
  for (std::uint32_t colour : spec.palette) put32(out, colour);
  // Rows go out in file order, so a bottom-up file writes picture row height - 1 first; raw always
  // sees picture coordinates with y 0 at the top.
  for (int row = 0; row < spec.height; ++row) {
    int y = spec.top_down ? row : spec.height - 1 - row;
    // Each line starts zeroed, so its padding bytes are 0 and the 1- and 4-bit cases can OR pixels
    // in.
    Bytes line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < spec.width; ++x) {
      std::uint32_t v = spec.raw(x, y);
      switch (spec.bits) {
        case 1:
          // Values are ORed in unmasked: at 1 bit raw must return 0 or 1, at 4 bits less than 16,
          // or a neighbour's bits change.
          line[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(v << (7 - x % 8));
          break;
        case 4:
          line[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 ? v : v << 4);
          break;
        default:
          // Wider pixels go out little-endian, all bits / 8 bytes of them, so a 32-bit value keeps
          // its top byte.
          for (int b = 0; b < spec.bits / 8; ++b)
            line[static_cast<std::size_t>(x * spec.bits / 8 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// giflib's output callback: out is the Bytes given to EGifOpen as user data, and returning count
// reports every byte taken.
int gif_write(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A GIF of a 4 x 3 screen in a four-colour table; the frame covers `frame` (left, top,
// right, bottom) with index (x + y) % 4; index `transparent` (when not -1) is transparent.
Bytes make_gif(RECT frame, int transparent, int background) {
  Bytes out;
  int error = 0;
  // out receives every write until EGifCloseFile below, so it outlives them all.
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  const GifColorType colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Asks for the GIF89 version, to which the graphics control extension belongs.
  EGifSetGifVersion(gif, true);
  // A 4 x 3 screen with colour resolution 8 and `background` as the background index into the
  // four-colour global table.
  EGifPutScreenDesc(gif, 4, 3, 8, background, map);
  if (transparent >= 0) {
    // Disposal unspecified, no user input, no delay; written before the image descriptor so it
    // applies to this frame.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  }
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Not interlaced and with no local table, so the frame uses the global one.
  EGifPutImageDesc(gif, frame.left, frame.top, width, height, false, nullptr);
  for (int y = 0; y < height; ++y) {
    std::vector<GifPixelType> line;
    // Indices count from the frame's own corner: in a frame at (1, 1), screen pixel (1, 1) takes
    // index 0.
    for (int x = 0; x < width; ++x) line.push_back(static_cast<GifPixelType>((x + y) % 4));
    EGifPutLine(gif, line.data(), width);
  }
  // Closing flushes the file into out and frees gif; the map made above is freed separately.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// 16 x 16 in four solid quadrants, at full quality without chroma subsampling.
Bytes make_jpeg(std::uint32_t top_left, std::uint32_t top_right, std::uint32_t bottom_left,
                std::uint32_t bottom_right) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // jpeg_std_error must fill err before jpeg_create_compress, as libjpeg reports errors through
  // it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buffer and grows it as data comes; size holds the final length after
  // jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so that is set before it, and the quality and sampling
  // changes come after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Sampling factor 1 for all three components keeps chroma at full resolution, so each 8 x 8
  // quadrant fills whole blocks.
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  // One row of 16 RGB pixels, 3 bytes each.
  std::vector<JSAMPLE> row(48);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint32_t c = y < 8 ? (x < 8 ? top_left : top_right) : (x < 8 ? bottom_left : bottom_right);
      row[static_cast<std::size_t>(3 * x)] = static_cast<JSAMPLE>(c >> 16);
      row[static_cast<std::size_t>(3 * x + 1)] = static_cast<JSAMPLE>(c >> 8);
      row[static_cast<std::size_t>(3 * x + 2)] = static_cast<JSAMPLE>(c);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied out before the buffer libjpeg allocated is freed with std::free.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Cursor over the picture for pull; at counts the bytes already handed to the decoder.
struct Source {
  const Bytes* bytes;
  std::size_t at;
};

// Copies the next bytes, at most size of them, and advances the cursor; once every byte is out it
// returns 0. A small buffer, as Decoded can give, makes the decoder pull many times.
DWORD CALLBACK pull(LPSTR buffer, DWORD size, LPARAM parameter) {
  auto* source = reinterpret_cast<Source*>(parameter);
  std::size_t count = std::min<std::size_t>(size, source->bytes->size() - source->at);
  std::copy_n(source->bytes->data() + source->at, count, buffer);
  source->at += count;
  return static_cast<DWORD>(count);
}

// A decoded bitmap, deleted at the end of its scope.
class Decoded final {
 public:
  Decoded(const Bytes& bytes, int bits, int max_width = 10000, int max_height = 10000,
          COLORREF transparent = CLR_INVALID, DWORD buffer_size = 4096, DWORD prefilled = 0) {
    // The first `prefilled` bytes go into the buffer and count as already present, and the cursor
    // starts after them, so no byte arrives twice.
    std::vector<BYTE> buffer(buffer_size);
    std::copy_n(bytes.begin(), std::min<std::size_t>(prefilled, bytes.size()), buffer.begin());
    Source source{&bytes, prefilled};
    DecompressImageInfo info{};
    info.dwSize = 60;
    info.pbBuffer = buffer.data();
    info.dwBufferMax = buffer_size;
    info.dwBufferCurrent = prefilled;
    info.phBM = &bitmap_;
    info.iBitDepth = bits;
    info.lParam = reinterpret_cast<LPARAM>(&source);
    // The contract test shows a scale of 50 refused.
    info.iScale = 100;
    info.iMaxWidth = max_width;
    info.iMaxHeight = max_height;
    info.pfnGetData = pull;
    // CLR_INVALID leaves transparent pixels in their table colour; another colour replaces them,
    // as the GIF test checks.
    info.crTransparentOverride = transparent;
    // bitmap_ starts null and is set only through phBM, so the destructor deletes only a bitmap
    // the decoder gave.
    result_ = DecompressImageIndirect(&info);
  }
  ~Decoded() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  HRESULT result() const { return result_; }
  HBITMAP bitmap() const { return bitmap_; }
  // A failed GetObjectW leaves the zeroed BITMAP, so a missing bitmap reads as 0 x 0 at 0 bits;
  // for a DIB section bmBits points at its pixels.
  BITMAP info() const {
    BITMAP answer{};
    GetObjectW(bitmap_, sizeof answer, &answer);
    return answer;
  }
  // Selects the bitmap into a fresh memory DC for this one read; the DC gives it back on return,
  // so it is never selected when the destructor deletes it.
  std::uint32_t colour(int x, int y) const {
    MemoryDc dc(bitmap_);
    return rgb(GetPixel(dc, x, y));
  }

 private:
  HBITMAP bitmap_ = nullptr;
  HRESULT result_ = E_FAIL;
};

// Widens the 5- and 6-bit channels to 8 bits by repeating their top bits: 0x8410 has red 16, green
// 32, blue 16 and becomes 0x848284.
std::uint32_t widen565(std::uint32_t v) {
  std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

TEST(ImageDecoder, bmp_variants_decode_to_their_colours) {
  Device device;
  std::vector<std::uint32_t> grey_ramp;
  // 256 distinct entries, so an index read from the wrong place shows as a wrong colour.
  for (std::uint32_t i = 0; i < 256; ++i) grey_ramp.push_back((i << 16) | ((255 - i) << 8) | (i / 2));
  const std::uint32_t six565[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  // 555 packs 5 bits a channel: 0x4210 holds 16 in each, which widens to 0x84, hence 0x848484.
  const std::uint32_t six555[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210};
  const std::uint32_t six555_colours[] = {red, green, blue, white, black, 0x848484};
  const std::uint32_t six888[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFEDCBA};
  struct Case {
    const char* name;
    BmpSpec spec;
    std::function<std::uint32_t(int, int)> colour;
  };
  // Row-major index into the six-entry tables of a 3-wide picture.
  auto at = [](int x, int y) { return static_cast<std::size_t>(x + 3 * y); };
  // The 8-bit case is the only top-down indexed one, and its indices 40x + 7y reach at most 87.
  // The 32-bit case stores 0xAA in each pixel's top byte, which the expected colours leave out.
  const Case cases[] = {
      {"1-bit",
       {3, 2, 1, false, BI_RGB, {0x102030, 0xF0E0D0}, 0, {}, [](int x, int y) { return (x + y) % 2u; }},
       [](int x, int y) { return (x + y) % 2 ? 0xF0E0D0u : 0x102030u; }},
      {"4-bit with three colours used",
       {3, 2, 4, false, BI_RGB, {red, green, blue}, 3, {}, [](int x, int y) { return (x + y) % 3u; }},
       [](int x, int y) {
         return std::vector<std::uint32_t>{red, green, blue}[static_cast<std::size_t>((x + y) % 3)];
       }},
      {"8-bit with the whole table",
       {3,
        2,
        8,
        true,
        BI_RGB,
        grey_ramp,
        0,
        {},
        [](int x, int y) { return static_cast<std::uint32_t>(40 * x + 7 * y); }},
       [&](int x, int y) { return grey_ramp[static_cast<std::size_t>(40 * x + 7 * y)]; }},
      {"16-bit 565 bit-fields",
       {3, 2, 16, false, BI_BITFIELDS, {}, 0, {0xF800, 0x07E0, 0x001F}, [&](int x, int y) { return six565[at(x, y)]; }},
       [&](int x, int y) { return widen565(six565[at(x, y)]); }},
      {"16-bit 555",
       {3, 2, 16, true, BI_RGB, {}, 0, {}, [&](int x, int y) { return six555[at(x, y)]; }},
       [&](int x, int y) { return six555_colours[at(x, y)]; }},
      {"24-bit bottom-up",
       {3, 2, 24, false, BI_RGB, {}, 0, {}, [&](int x, int y) { return six888[at(x, y)]; }},
       [&](int x, int y) { return six888[at(x, y)]; }},
      {"24-bit top-down",
       {3, 2, 24, true, BI_RGB, {}, 0, {}, [&](int x, int y) { return six888[at(x, y)]; }},
       [&](int x, int y) { return six888[at(x, y)]; }},
      {"32-bit",
       {3, 2, 32, false, BI_RGB, {}, 0, {}, [&](int x, int y) { return 0xAA000000 | six888[at(x, y)]; }},
       [&](int x, int y) { return six888[at(x, y)]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every variant is asked for at 32 bits, so colours come back with 8 bits a channel.
    Decoded decoded(make_bmp(c.spec), 32);
    ASSERT_EQ(decoded.result(), S_OK);
    EXPECT_EQ(decoded.info().bmWidth, 3);
    EXPECT_EQ(decoded.info().bmHeight, 2);
    EXPECT_EQ(decoded.info().bmBitsPixel, 32);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(decoded.colour(x, y), c.colour(x, y)) << x << "," << y;
  }
}

TEST(ImageDecoder, pictures_come_at_the_requested_depth) {
  Device device;
  const std::uint32_t colours[] = {red, green, blue, white, black, 0x808080};
  // The bottom-right pixel is the grey 0x808080 that the cases below follow.
  BmpSpec spec{3, 2, 24, false, BI_RGB, {}, 0, {}, [&](int x, int y) { return colours[x + 3 * y]; }};
  Bytes bytes = make_bmp(spec);
  struct Case {
    int requested;
    WORD bits;
    std::uint32_t grey;  // what 0x808080 becomes
  };
  // At 16 bits grey 0x808080 becomes 565 red 16, green 32, blue 16, which reads back as 0x848284;
  // at 8 and 4 bits the six colours fit the table and come back exact. Request 0 gives the
  // screen's depth, 16 here.
  const Case cases[] = {
      {0, 16, 0x848284},                                                             // the screen's depth
      {16, 16, 0x848284}, {24, 24, 0x808080}, {32, 32, 0x808080}, {8, 8, 0x808080},  // six colours fit the table
      {4, 4, 0x808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Decoded decoded(bytes, c.requested);
    ASSERT_EQ(decoded.result(), S_OK);
    EXPECT_EQ(decoded.info().bmBitsPixel, c.bits);
    EXPECT_EQ(decoded.colour(0, 0), red);
    EXPECT_EQ(decoded.colour(2, 0), blue);
    EXPECT_EQ(decoded.colour(0, 1), white);
    EXPECT_EQ(decoded.colour(2, 1), c.grey);
  }
  Decoded sixteen(bytes, 16);
  // Storage starts with the top-left pixel, red, as 0xF800 in 565, so the 16-bit bitmap is stored
  // top-down.
  const auto* first = static_cast<const std::uint8_t*>(sixteen.info().bmBits);
  EXPECT_EQ(first[0] | (first[1] << 8), 0xF800);  // top-down 565 storage

  // More colours than a 1-bit table holds: each takes the nearer of black and white.
  Decoded mono(bytes, 1);
  ASSERT_EQ(mono.result(), S_OK);
  // (0, 1) is white, (1, 1) black, and (2, 1) is grey 0x808080, which comes out white.
  EXPECT_EQ(mono.colour(0, 1), white);
  EXPECT_EQ(mono.colour(1, 1), black);
  EXPECT_EQ(mono.colour(2, 1), white);
}

TEST(ImageDecoder, gif_takes_its_first_frame_and_the_transparent_override) {
  Device device;
  // The GIF's colours as 0x00RRGGBB; the fourth, index 3, is the background make_gif is given
  // below.
  const std::uint32_t table[] = {red, green, blue, 0x0A141E};
  struct Case {
    const char* name;
    RECT frame;
    int transparent;
    COLORREF override_colour;
    std::function<std::uint32_t(int, int)> expected;
  };
  // With no override the transparent index 2 still reads as blue. In the smaller frame, screen
  // pixels outside it show the background colour table[3], and inside it indices restart at (1,
  // 1).
  const Case cases[] = {
      {"whole screen", {0, 0, 4, 3}, -1, CLR_INVALID, [&](int x, int y) { return table[(x + y) % 4]; }},
      {"transparent kept", {0, 0, 4, 3}, 2, CLR_INVALID, [&](int x, int y) { return table[(x + y) % 4]; }},
      {"transparent replaced",
       {0, 0, 4, 3},
       2,
       RGB(255, 255, 255),
       [&](int x, int y) { return (x + y) % 4 == 2 ? white : table[(x + y) % 4]; }},
      {"smaller frame on the background",
       {1, 1, 3, 3},
       -1,
       CLR_INVALID,
       [&](int x, int y) { return x >= 1 && x < 3 && y >= 1 ? table[(x - 1 + y - 1) % 4] : table[3]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Background index 3, requested at 24 bits.
    Decoded decoded(make_gif(c.frame, c.transparent, 3), 24, 10000, 10000, c.override_colour);
    ASSERT_EQ(decoded.result(), S_OK);
    EXPECT_EQ(decoded.info().bmBitsPixel, 24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(decoded.colour(x, y), c.expected(x, y)) << x << "," << y;
  }
}

TEST(ImageDecoder, jpeg_decodes_close_to_its_colours) {
  Device device;
  Decoded decoded(make_jpeg(red, green, blue, 0xC0C0C0), 32);
  ASSERT_EQ(decoded.result(), S_OK);
  EXPECT_EQ(decoded.info().bmWidth, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t want = y < 8 ? (x < 8 ? red : green) : (x < 8 ? blue : 0xC0C0C0u);
      std::uint32_t got = decoded.colour(x, y);
      // Each channel may be at most 4 from what was encoded; the first pixel off stops the test
      // and shows its value in hex.
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)), 4)
            << x << "," << y << " " << std::hex << got;
    }
}

TEST(ImageDecoder, bytes_arrive_in_small_pulls_after_what_the_buffer_held) {
  Device device;
  const std::uint32_t colours[] = {red, green, blue, white, black, cyan};
  Bytes bytes = make_bmp({3, 2, 24, false, BI_RGB, {}, 0, {}, [&](int x, int y) { return colours[x + 3 * y]; }});
  // A buffer of only 7 bytes with 5 prefilled: the decoder must use those 5, then pull the other
  // 73 of this 78-byte BMP through the 7-byte buffer.
  Decoded decoded(bytes, 32, 10000, 10000, CLR_INVALID, 7, 5);
  ASSERT_EQ(decoded.result(), S_OK);
  // This pixel comes from bytes that were never in the prefilled part.
  EXPECT_EQ(decoded.colour(2, 1), cyan);
}

TEST(ImageDecoder, damaged_unknown_and_oversized_pictures_are_told_apart) {
  Device device;
  const std::uint32_t colours[] = {red, green, blue, white, black, cyan};
  BmpSpec good{3, 2, 24, false, BI_RGB, {}, 0, {}, [&](int x, int y) { return colours[x + 3 * y]; }};
  Bytes bmp = make_bmp(good);
  Bytes gif = make_gif({0, 0, 4, 3}, -1, 0);
  Bytes jpeg = make_jpeg(red, green, blue, white);
  auto cut = [](const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + keep); };
  auto changed = [](BmpSpec spec, const std::function<void(BmpSpec&)>& change) {
    change(spec);
    return make_bmp(spec);
  };
  Bytes bad_bits = make_bmp(good);
  // Byte 28 is the bit count's low byte; 7 is no valid depth.
  bad_bits[28] = 7;
  Bytes old_header = make_bmp(good);
  // Byte 14 is the header size; 12 names the older header, while the bytes after it keep the
  // 40-byte layout.
  old_header[14] = 12;
  // The first 3 bytes of a JPEG, then zeros up to 64 bytes: it still starts as a JPEG does, so the
  // decoder reports damage rather than an unknown format.
  Bytes jpeg_garbage = cut(jpeg, 3);
  jpeg_garbage.resize(64, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT expected;
    int max_width = 10000;
    int max_height = 10000;
  };
  // E_IMAGE_INVALID_DATA marks a known format with damaged data, E_IMAGE_BAD_FORMAT an unknown or
  // unsupported one, and E_OUTOFMEMORY a picture over the limits. The limits are inclusive: the 3
  // x 2 BMP passes at 3 and 2 but fails at width 2 or height 1, and the 16-pixel JPEG fails at 15.
  const Case cases[] = {
      {"BMP cut short", cut(bmp, bmp.size() - 4), E_IMAGE_INVALID_DATA},
      {"BMP header cut short", cut(bmp, 30), E_IMAGE_INVALID_DATA},
      {"BMP of 7 bits", bad_bits, E_IMAGE_INVALID_DATA},
      {"BMP with too many colours",
       changed(good,
               [](BmpSpec& s) {
                 s.bits = 8;
                 s.colours_used = 300;
                 s.raw = [](int, int) { return 0u; };
               }),
       E_IMAGE_INVALID_DATA},
      {"GIF cut short", cut(gif, 20), E_IMAGE_INVALID_DATA},
      {"JPEG cut short", cut(jpeg, jpeg.size() / 2), E_IMAGE_INVALID_DATA},
      {"JPEG of garbage", jpeg_garbage, E_IMAGE_INVALID_DATA},
      {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}, E_IMAGE_BAD_FORMAT},
      {"text", {'h', 'e', 'l', 'l', 'o'}, E_IMAGE_BAD_FORMAT},
      {"nothing", {}, E_IMAGE_BAD_FORMAT},
      {"run-length BMP",
       changed(good, [](BmpSpec& s) { s.bits = 8, s.compression = 1, s.raw = [](int, int) { return 0u; }; }),
       E_IMAGE_BAD_FORMAT},
      {"BMP with the old 12-byte header", old_header, E_IMAGE_BAD_FORMAT},
      {"BMP wider than allowed", bmp, E_OUTOFMEMORY, 2, 10000},
      {"BMP taller than allowed", bmp, E_OUTOFMEMORY, 10000, 1},
      {"BMP at the limits", bmp, S_OK, 3, 2},
      {"GIF wider than allowed", gif, E_OUTOFMEMORY, 3, 10000},
      {"JPEG taller than allowed", jpeg, E_OUTOFMEMORY, 10000, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded(c.bytes, 16, c.max_width, c.max_height);
    EXPECT_EQ(decoded.result(), c.expected);
    // A bitmap comes back exactly when decoding succeeds.
    EXPECT_EQ(decoded.bitmap() != nullptr, c.expected == S_OK);
  }
}

// A caller may leave a picture to decode later when its first bytes tell that it will decode:
// the size told is always the size decoding gives, and an uncompressed BMP is told from its
// headers; a picture of another format, or one whose decoding fails, is never told.
TEST(ImageDecoder, a_size_told_from_a_pictures_first_bytes_is_the_size_decoding_gives) {
  Device device;
  const std::uint32_t six[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFEDCBA};
  auto raw = [&](int x, int y) { return six[x + 3 * y]; };
  auto index = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
  // Returns a copy with one byte replaced; offsets 28 and 14 are the bit count and header size as
  // make_bmp lays them out.
  auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  const Bytes bmp = make_bmp({3, 2, 24, false, BI_RGB, {}, 0, {}, raw});
  struct Case {
    const char* name;
    Bytes bytes;
    bool told;  // from its first 128 bytes (or all of it), at the depths the decoder serves
  };
  // The 300-wide 1-bit BMP comes to 142 bytes, longer than the 128-byte head. The 8-bit one has a
  // 1024-byte table, so its pixels lie past the first 128 bytes, yet its size is still told.
  const Case cases[] = {
      {"24-bit BMP", bmp, true},
      {"24-bit BMP, top-down", make_bmp({3, 2, 24, true, BI_RGB, {}, 0, {}, raw}), true},
      {"32-bit BMP", make_bmp({3, 2, 32, false, BI_RGB, {}, 0, {}, raw}), true},
      {"565 bit-field BMP", make_bmp({3, 2, 16, false, BI_BITFIELDS, {}, 0, {0xF800, 0x07E0, 0x001F}, index}), true},
      {"1-bit BMP", make_bmp({300, 2, 1, false, BI_RGB, {0, 0xFFFFFF}, 0, {}, index}), true},
      {"8-bit BMP with its whole table",
       make_bmp({3, 2, 8, false, BI_RGB, std::vector<std::uint32_t>(256, 0x123456), 0, {}, index}), true},
      {"BMP cut short", Bytes(bmp.begin(), bmp.end() - 4), false},
      {"BMP of 7 bits", changed(bmp, 28, 7), false},
      {"BMP with the old 12-byte header", changed(bmp, 14, 12), false},
      {"run-length BMP", make_bmp({3, 2, 8, false, 1, std::vector<std::uint32_t>(256, 0), 0, {}, index}), false},
      {"bit fields of a mask with a hole",
       make_bmp({3, 2, 16, false, BI_BITFIELDS, {}, 0, {0xF000, 0x0F00, 0x00F5}, index}), false},
      {"GIF", make_gif({0, 0, 4, 3}, -1, 0), false},
      {"JPEG", make_jpeg(red, green, blue, white), false},
      {"text", {'h', 'e', 'l', 'l', 'o'}, false},
  };
  // Every case is tried at each depth, including 12, which the decoder doesn't serve, with 128 or
  // 20 leading bytes or the whole picture, and with limits of 10000 or 2.
  for (const Case& c : cases)
    for (const int bits : {1, 8, 16, 24, 32, 12})
      for (const std::size_t head : {std::size_t{128}, std::size_t{20}, c.bytes.size()})
        for (const int largest : {10000, 2}) {
          SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits, head " + std::to_string(head) +
                       ", largest " + std::to_string(largest));
          // At most head bytes, fewer for a shorter picture.
          const std::span<const std::uint8_t> first(c.bytes.data(), std::min(head, c.bytes.size()));
          const std::optional<std::pair<int, int>> told =
              platform::gdi::certain_picture_size(first, c.bytes.size(), bits, largest, largest);
          Decoded decoded(c.bytes, bits, largest, largest);
          // Whenever a size is told, decoding must succeed and give exactly that width and height.
          if (told) {
            ASSERT_EQ(decoded.result(), S_OK);
            EXPECT_EQ(decoded.info().bmWidth, told->first);
            EXPECT_EQ(decoded.info().bmHeight, told->second);
          }
          // Told exactly when the case is marked so, the depth is served, the prefix holds 128
          // bytes or the whole picture, and the limits are 10000; a limit of 2 is below every
          // picture's width. The 78-byte 24-bit BMP with a 20-byte head is not told, since 20 <
          // min(128, 78).
          EXPECT_EQ(told.has_value(), c.told && bits != 12 &&
                                          first.size() >= std::min<std::size_t>(128, c.bytes.size()) &&
                                          largest == 10000);
        }
}

TEST(ImageDecoder, refuses_parameters_outside_its_contract) {
  Device device;
  // A GIF decoded at 16 bits within 100 x 100 is the request each change breaks.
  Bytes bytes = make_gif({0, 0, 4, 3}, -1, 0);
  BYTE buffer[64];
  HBITMAP bitmap = nullptr;
  Source source{&bytes, 0};
  // Each call gets a fresh copy, so one change doesn't carry into the next.
  auto valid = [&] {
    DecompressImageInfo info{};
    info.dwSize = 60;
    info.pbBuffer = buffer;
    info.dwBufferMax = sizeof buffer;
    info.phBM = &bitmap;
    info.iBitDepth = 16;
    info.lParam = reinterpret_cast<LPARAM>(&source);
    info.iScale = 100;
    info.iMaxWidth = info.iMaxHeight = 100;
    info.pfnGetData = pull;
    return info;
  };
  // Each change breaks one field: no size, scale 50, no data callback, nowhere to put the bitmap,
  // depth 2, a zero width limit, or a render pointer set.
  const std::function<void(DecompressImageInfo&)> changes[] = {
      [](DecompressImageInfo& i) { i.dwSize = 0; },
      [](DecompressImageInfo& i) { i.iScale = 50; },
      [](DecompressImageInfo& i) { i.pfnGetData = nullptr; },
      [](DecompressImageInfo& i) { i.phBM = nullptr; },
      [](DecompressImageInfo& i) { i.iBitDepth = 2; },
      [](DecompressImageInfo& i) { i.iMaxWidth = 0; },
      [&](DecompressImageInfo& i) { i.ppImageRender = reinterpret_cast<void**>(&bitmap); },
  };
  for (const auto& change : changes) {
    DecompressImageInfo info = valid();
    change(info);
    // All calls share source, which only pull advances, so the final decode reads from wherever
    // the refused calls left it.
    EXPECT_EQ(DecompressImageIndirect(&info), E_INVALIDARG);
  }
  DecompressImageInfo info = valid();
  // dwSize set to the structure's full size is accepted.
  info.dwSize = sizeof(DecompressImageInfo);
  ASSERT_EQ(DecompressImageIndirect(&info), S_OK);
  // No Decoded owns this bitmap, so it is deleted here.
  DeleteObject(bitmap);
}

}  // namespace
