/*
 * Checks KaRawPngDecoder against libpng. Files written by the png_files helpers, across the
 * supported colour types, depths, filters, interlacing and compressor settings, must decode to the
 * same RGBA pixels that read_png_rgba returns. Hand-built files test the rest: chunk and ihdr
 * frame bodies with their CRCs, zlib_stream wraps deflate data, and DeflateWriter emits raw
 * deflate bits so that damaged streams can be made on purpose. Every decode goes through decode(),
 * which copies the decoder's result, flags, size and pixels into a Decoded. A result of 1 means
 * the file was parsed, even when no image or only part of one came out; -1 means the signature or
 * a palette was refused.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/png/KaRawPngDecoder.h"
#include "base/tests/PngFiles.h"

namespace {

using namespace std::string_literals;
using png_files::make_picture;
using png_files::PngImage;
using png_files::read_png_rgba;
using png_files::write_png;
using png_files::WriteOptions;
using Bytes = std::vector<std::uint8_t>;

// A snapshot of one decode; rgba stays empty when the decoder reported no image.
struct Decoded {
  int result = 0;
  bool has_image = false;
  bool complete = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
};

Decoded decode(const std::string& file) {
  KaRawPngDecoder decoder;
  Decoded decoded;
  decoded.result = decoder.decode(file.data(), file.size());
  decoded.has_image = decoder.has_image();
  decoded.complete = decoder.is_complete();
  decoded.width = decoder.width();
  decoded.height = decoder.height();
  // The byte count is widened to size_t before multiplying, so large dimensions do not wrap in
  // 32-bit arithmetic.
  if (decoder.has_image())
    decoded.rgba.assign(decoder.rgba(), decoder.rgba() + std::size_t{decoder.width()} * decoder.height() * 4);
  return decoded;
}

// Hand-made files: chunks with their CRC, zlib streams by zlib or by hand.

void put_be32(std::string& out, std::uint32_t value) {
  // Big-endian, as PNG stores its lengths and header fields: 0x0102 gives 00 00 01 02.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

std::string chunk(const char* type, const std::string& body) {
  std::string out;
  put_be32(out, static_cast<std::uint32_t>(body.size()));
  // The CRC covers the four type bytes and the body, but not the length.
  const std::string typed = std::string(type, 4) + body;
  out += typed;
  put_be32(out, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  return out;
}

std::string ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace = 0) {
  std::string body;
  put_be32(body, width);
  put_be32(body, height);
  // Compression and filter methods are always 0; an interlace value of 1 asks for Adam7.
  body += {static_cast<char>(bit_depth), static_cast<char>(colour_type), 0, 0, static_cast<char>(interlace)};
  return chunk("IHDR", body);
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string png(const std::string& header, const std::string& zlib_data, const std::string& before_idat = "") {
  // The chunks in file order: the header, any extra chunks such as PLTE or tRNS, one IDAT, then
  // IEND.
  return kSignature + header + before_idat + chunk("IDAT", zlib_data) + chunk("IEND", "");
}

std::string compress(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  // compress2 stores the real output size in size, so the buffer is cut down to it.
  out.resize(size);
  return out;
}

// Rows of an RGBA image with filter byte 0, and the pixels they stand for.
std::string rgba_rows(std::uint32_t width, std::uint32_t height, Bytes* pixels = nullptr) {
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';
    for (std::uint32_t x = 0; x < width * 4; ++x) {
      // Values wrap modulo 256: x = 20 and y = 1 give 268, stored as 12. Neighbouring bytes and
      // rows therefore differ.
      const auto value = static_cast<std::uint8_t>(x * 13 + y * 7 + 1);
      raw += static_cast<char>(value);
      if (pixels) pixels->push_back(value);
    }
  }
  return raw;
}

// Deflate data written bit by bit, least significant first, as RFC 1951 packs it.
class DeflateWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      // Bits fill each byte from its low end, and the byte is emitted once all eight are filled.
      pending_ |= ((value >> i) & 1) << filled_;
      if (++filled_ == 8) flush();
    }
  }
  // Huffman codes go most significant bit first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) bits((value >> i) & 1, 1);
  }
  void fixed_block_start(bool last) {
    // BFINAL, then BTYPE 1 for the fixed Huffman codes.
    bits(last, 1);
    bits(1, 2);
  }
  void fixed_symbol(int symbol) {
    // The fixed code of deflate. Literals 0 to 143 take 8 bits from 0x30, 144 to 255 take 9 bits
    // from 0x190, 256 to 279 take 7 bits from 0, and 280 to 287 take 8 bits from 0xC0. Symbol 286,
    // used in the damaged-stream test, thus gives 0xC6 in 8 bits.
    if (symbol < 144)
      code(0x30 + symbol, 8);
    else if (symbol < 256)
      code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
      code(symbol - 256, 7);
    else
      code(0xC0 + symbol - 280, 8);
  }
  void literal_bytes(const std::string& bytes) {
    for (char c : bytes) fixed_symbol(static_cast<std::uint8_t>(c));
  }
  // A match of length 3 (symbol 257) at a distance of 1 to 32768.
  void match3(std::uint32_t distance) {
    static constexpr std::uint32_t base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    // Picks the largest distance code whose base is not above the distance. A distance of 290
    // gives code 16 (base 257), whose 7 extra bits carry 33; a distance of 2 gives code 1 with no
    // extra bits.
    int symbol = 29;
    while (base[symbol] > distance) --symbol;
    fixed_symbol(257);
    code(static_cast<std::uint32_t>(symbol), 5);
    bits(distance - base[symbol], symbol < 4 ? 0 : symbol / 2 - 1);
  }
  std::string finish() {
    // Pads the last partial byte with zero bits.
    if (filled_ != 0) flush();
    return bytes_;
  }

 private:
  void flush() {
    bytes_ += static_cast<char>(pending_);
    pending_ = 0;
    filled_ = 0;
  }
  std::string bytes_;
  std::uint32_t pending_ = 0;
  int filled_ = 0;
};

// A zlib header with a valid check (window 1 << (cinfo + 8)), the data and a zero
// Adler-32, which the decoder does not check.
std::string zlib_stream(const std::string& deflate, int cinfo = 7, bool dictionary = false, int method = 8) {
  // CMF holds the method in its low four bits and CINFO above them. FLG is raised until CMF * 256
  // + FLG is a multiple of 31. For CINFO 7, CMF is 0x78; 0x7800 leaves a remainder of 30, so FLG
  // becomes 1. A remainder of 0 adds a full 31, which still fits in the five check bits.
  const int cmf = cinfo << 4 | method;
  int flg = dictionary ? 0x20 : 0;
  flg += 31 - (cmf * 256 + flg) % 31;
  std::string out{static_cast<char>(cmf), static_cast<char>(flg)};
  // With the dictionary flag set, four dictionary-id bytes follow the header.
  if (dictionary) out += std::string(4, '\0');
  return out + deflate + std::string(4, '\0');
}

struct Format {
  int colour_type;
  int bit_depth;
  bool transparency;
};

// Fourteen formats. Some tests pick entries by index: 4 is 8-bit RGB, 5 is the same with tRNS, and
// 13 is 8-bit RGBA.
const std::vector<Format> kSupported = {
    {PNG_COLOR_TYPE_GRAY, 1, false},       {PNG_COLOR_TYPE_GRAY, 1, true},       {PNG_COLOR_TYPE_GRAY, 8, false},
    {PNG_COLOR_TYPE_GRAY, 8, true},        {PNG_COLOR_TYPE_RGB, 8, false},       {PNG_COLOR_TYPE_RGB, 8, true},
    {PNG_COLOR_TYPE_RGB, 16, false},       {PNG_COLOR_TYPE_RGB, 16, true},       {PNG_COLOR_TYPE_PALETTE, 4, false},
    {PNG_COLOR_TYPE_PALETTE, 4, true},     {PNG_COLOR_TYPE_PALETTE, 8, false},   {PNG_COLOR_TYPE_PALETTE, 8, true},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
};

// A picture of the format; with transparency, the key is the colour at the middle of the
// circle (so that many pixels match), or a palette's alpha runs over its first entries.
PngImage picture(const Format& format, std::uint32_t width, std::uint32_t height, bool interlaced) {
  PngImage image = make_picture(width, height, format.colour_type, format.bit_depth);
  image.interlaced = interlaced;
  if (!format.transparency) return image;
  if (format.colour_type == PNG_COLOR_TYPE_PALETTE) {
    image.palette_alpha = {0, 128, 255, 30, 0, 77, 250};
    return image;
  }
  // Row height / 3 of the packed rows; the middle pixel of that row gives the key.
  const std::uint8_t* sample = image.rows.data() + (height / 3) * image.row_bytes();
  png_color_16 key{};
  if (format.bit_depth == 1) {
    // A 1-bit grey key of 1 makes the white pixels transparent.
    key.gray = 1;
  } else if (format.colour_type == PNG_COLOR_TYPE_GRAY) {
    key.gray = sample[width / 2];
  } else if (format.bit_depth == 8) {
    key = {0, sample[width / 2 * 3], sample[width / 2 * 3 + 1], sample[width / 2 * 3 + 2], 0};
  } else {
    // 16-bit samples are big-endian pairs, so each pixel takes six bytes.
    const std::uint8_t* p = sample + width / 2 * 6;
    key = {0, static_cast<png_uint_16>(p[0] << 8 | p[1]), static_cast<png_uint_16>(p[2] << 8 | p[3]),
           static_cast<png_uint_16>(p[4] << 8 | p[5]), 0};
  }
  image.key = key;
  return image;
}

std::string describe(const Format& format, int filters, bool interlaced, std::uint32_t width, std::uint32_t height) {
  return "colour type " + std::to_string(format.colour_type) + ", depth " + std::to_string(format.bit_depth) +
         (format.transparency ? ", tRNS" : "") + ", filters " + std::to_string(filters) +
         (interlaced ? ", Adam7 " : ", ") + std::to_string(width) + "x" + std::to_string(height);
}

void expect_same_as_libpng(const std::string& file, const std::string& what) {
  const png_files::Rgba expected = read_png_rgba(file);
  ASSERT_FALSE(expected.pixels.empty()) << what;
  const Decoded ours = decode(file);
  EXPECT_EQ(ours.result, 1) << what;
  EXPECT_TRUE(ours.complete) << what;
  EXPECT_EQ(ours.width, expected.width) << what;
  EXPECT_EQ(ours.height, expected.height) << what;
  EXPECT_TRUE(ours.rgba == expected.pixels) << what;
}

// 14 formats, 6 filter choices and both interlace modes make 168 files of 37 by 23. The odd size
// leaves partial bytes and uneven Adam7 passes.
TEST(PngDecoder, equals_libpng_in_every_supported_format_with_every_filter_plain_and_interlaced) {
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                         PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  for (const Format& format : kSupported)
    for (int filter : filters)
      for (bool interlaced : {false, true}) {
        WriteOptions options;
        options.filters = filter;
        const std::string file = write_png(picture(format, 37, 23, interlaced), options);
        expect_same_as_libpng(file, describe(format, filter, interlaced, 37, 23));
      }
}

TEST(PngDecoder, equals_libpng_on_tiny_images_whose_adam7_passes_are_empty) {
  // Sizes where some Adam7 passes have no pixels at all; a 1 by 1 image, for example, has data
  // only in the first pass.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {2, 1}, {1, 5}, {3, 3}, {5, 2}, {9, 9}};
  for (const Format& format : kSupported)
    for (auto [width, height] : sizes)
      for (bool interlaced : {false, true})
        expect_same_as_libpng(write_png(picture(format, width, height, interlaced)),
                              describe(format, PNG_ALL_FILTERS, interlaced, width, height));
}

TEST(PngDecoder, equals_libpng_whatever_blocks_window_and_chunking_the_compressor_chose) {
  struct Compression {
    const char* what;
    WriteOptions options;
  };
  const std::vector<Compression> cases = {
      {"stored blocks", {PNG_ALL_FILTERS, 0, Z_DEFAULT_STRATEGY, 15, 8192}},
      {"fixed Huffman codes", {PNG_ALL_FILTERS, 6, Z_FIXED, 15, 8192}},
      {"Huffman codes only", {PNG_ALL_FILTERS, 6, Z_HUFFMAN_ONLY, 15, 8192}},
      {"run lengths", {PNG_FILTER_NONE, 6, Z_RLE, 15, 8192}},
      {"best compression", {PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 15, 8192}},
      {"a 512-byte window", {PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 9, 8192}},
      {"IDAT chunks of 61 bytes", {PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 15, 61}},
  };
  // Each setting runs on two formats: 8-bit RGB with a tRNS key, and 8-bit RGBA.
  for (const Compression& c : cases)
    for (const Format& format : {kSupported[5], kSupported[13]})
      expect_same_as_libpng(write_png(picture(format, 160, 120, false), c.options), c.what);
}

TEST(PngDecoder, unsupported_formats_decode_to_no_image) {
  const std::vector<Format> unsupported = {
      {PNG_COLOR_TYPE_GRAY, 2, false},       {PNG_COLOR_TYPE_GRAY, 4, false},    {PNG_COLOR_TYPE_GRAY, 16, false},
      {PNG_COLOR_TYPE_PALETTE, 1, false},    {PNG_COLOR_TYPE_PALETTE, 2, false}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
  };
  for (const Format& format : unsupported) {
    // 8 by 8 pictures in depths the decoder does not support.
    const std::string file = write_png(make_picture(8, 8, format.colour_type, format.bit_depth));
    ASSERT_FALSE(file.empty());
    KaRawPngDecoder decoder;
    // An unsupported format still parses with result 1; it just yields no image.
    EXPECT_EQ(decoder.decode(file.data(), file.size()), 1) << describe(format, 0, false, 8, 8);
    EXPECT_FALSE(decoder.has_image());
    EXPECT_EQ(decoder.rgba(), nullptr);
    Bytes untouched(4, 9);
    // With no image, copy_bgra must leave the buffer alone.
    decoder.copy_bgra(untouched.data());
    EXPECT_EQ(untouched, Bytes(4, 9));
  }
}

TEST(PngDecoder, copy_bgra_swaps_red_and_blue_and_keeps_alpha) {
  // A 1 by 1 RGBA file: filter byte 0, then R 10, G 20, B 30 and A 40.
  const std::string file = png(ihdr(1, 1, 8, 6), compress(std::string("\0\x0a\x14\x1e\x28", 5)));
  KaRawPngDecoder decoder;
  ASSERT_EQ(decoder.decode(file.data(), file.size()), 1);
  Bytes bgra(4);
  decoder.copy_bgra(bgra.data());
  EXPECT_EQ(bgra, (Bytes{30, 20, 10, 40}));
}

TEST(PngDecoder, palette_transparency_gives_each_index_its_own_alpha) {
  // Palette of 3 entries; the row shows indices 0, 1, 2 and 3 (beyond the palette).
  const std::string palette = chunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));
  // Four 4-bit indices packed high nibble first: 0x01 and 0x23 give 0, 1, 2 and 3.
  const std::string rows = compress(std::string("\0\x01\x23", 3));
  struct Case {
    const char* what;
    std::string transparency;
    Bytes pixels;
  };
  // An index past the palette comes out as all zeros. Palette entries beyond the end of tRNS stay
  // opaque.
  const std::vector<Case> cases = {
      {"none", "", {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255, 0x70, 0x80, 0x90, 255, 0, 0, 0, 0}},
      {"[0]",
       chunk("tRNS", std::string(1, '\0')),
       {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 255, 0x70, 0x80, 0x90, 255, 0, 0, 0, 0}},
      {"[255, 0]: entry i is the alpha of index i",
       chunk("tRNS", "\xFF" + std::string(1, '\0')),
       {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 255, 0, 0, 0, 0}},
      {"[9, 99, 199, 250]",
       chunk("tRNS", "\x09\x63\xC7\xFA"),
       {0x10, 0x20, 0x30, 9, 0x40, 0x50, 0x60, 99, 0x70, 0x80, 0x90, 199, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Decoded decoded = decode(png(ihdr(4, 1, 4, 3), rows, palette + c.transparency));
    EXPECT_TRUE(decoded.complete) << c.what;
    EXPECT_EQ(decoded.rgba, c.pixels) << c.what;
  }
}

TEST(PngDecoder, one_bit_grey_is_opaque_black_and_white_unless_it_is_the_key) {
  const std::string rows = compress(std::string("\0\x40", 2));  // pixels 0, 1
  EXPECT_EQ(decode(png(ihdr(2, 1, 1, 0), rows)).rgba, (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
  const std::string key = chunk("tRNS", std::string("\0\0", 2));
  // A tRNS key of 0 clears only the black pixel's alpha and keeps its colour.
  EXPECT_EQ(decode(png(ihdr(2, 1, 1, 0), rows, key)).rgba, (Bytes{0, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(PngDecoder, a_bad_signature_or_a_palette_not_of_whole_entries_fails_with_minus_1) {
  const std::string rows = compress(std::string("\0\0", 2));
  // Nine bytes make three whole palette entries; ten bytes make the whole decode fail with -1.
  const std::string good = png(ihdr(1, 1, 8, 3), rows, chunk("PLTE", std::string(9, 'p')));
  EXPECT_EQ(decode(good).result, 1);
  EXPECT_EQ(decode(png(ihdr(1, 1, 8, 3), rows, chunk("PLTE", std::string(10, 'p')))).result, -1);
  // A signature one byte short of eight, a wrong signature and an empty input all give -1.
  EXPECT_EQ(decode("\x89PNG\r\n\x1a").result, -1);
  EXPECT_EQ(decode("GIF89a" + good.substr(6)).result, -1);
  EXPECT_EQ(decode("").result, -1);
}

TEST(PngDecoder, images_over_2_to_the_26_pixels_are_refused) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    bool accepted;
  };
  // 8192 by 8192 is exactly 2 to the 26 pixels and passes, while one more row does not. A zero
  // width or height is refused as well.
  const Case cases[] = {{8192, 8192, true},      {1, 1u << 26, true},    {8192, 8193, false}, {65536, 65536, false},
                        {100000, 100000, false}, {0xFFFFFFFF, 2, false}, {0, 10, false},      {10, 0, false}};
  const std::string rows = compress(std::string("\0\1\2\3\4", 5));
  for (const Case& c : cases) {
    KaRawPngDecoder decoder;
    const std::string file = png(ihdr(c.width, c.height, 8, 6), rows);
    // Refusal is not a parse failure, so decode still returns 1. With only five bytes of rows, no
    // accepted image can complete.
    EXPECT_EQ(decoder.decode(file.data(), file.size()), 1);
    EXPECT_EQ(decoder.has_image(), c.accepted) << c.width << "x" << c.height;
    EXPECT_FALSE(decoder.is_complete());
  }
}

struct DamagedCase {
  const char* what;
  std::string file;
  std::uint32_t good_rows;  // rows decoded before the damage; later ones stay zero
};

TEST(PngDecoder, damaged_image_data_stops_the_decode_and_leaves_later_pixels_zero) {
  constexpr std::uint32_t width = 5;
  constexpr std::uint32_t height = 6;
  Bytes pixels;
  const std::string raw = rgba_rows(width, height, &pixels);
  const std::string header = ihdr(width, height, 8, 6);
  const std::string stream = compress(raw);
  const std::string whole = png(header, stream);
  // Bytes per row in the raw stream: a filter byte plus four per pixel, 21 here.
  const std::size_t row = 1 + width * 4;

  // A stored block of all the rows, cut short.
  DeflateWriter stored_start;
  // A final stored block (BTYPE 0). finish() pads to the byte boundary before LEN and NLEN.
  stored_start.bits(1, 1);
  stored_start.bits(0, 2);
  // The 126 raw bytes, written little-endian as LEN and then its one's complement NLEN.
  const auto stored_length = static_cast<std::uint16_t>(raw.size());
  const std::string stored_header = stored_start.finish() + static_cast<char>(stored_length & 0xff) +
                                    static_cast<char>(stored_length >> 8) + static_cast<char>(~stored_length & 0xff) +
                                    static_cast<char>((~stored_length >> 8) & 0xff);
  std::string bad_filter = raw;
  // The filter byte of the fourth row, set to 5, which is above the defined types 0 to 4.
  bad_filter[3 * row] = 5;

  // A match reaching back before the first byte, in a stream that otherwise completes the
  // image.
  DeflateWriter before_output;
  before_output.fixed_block_start(true);
  before_output.fixed_symbol(0);
  // Only the filter byte has been output so far, so a distance of 2 points before the start of the
  // stream.
  before_output.match3(2);
  before_output.literal_bytes(raw.substr(4));
  before_output.fixed_symbol(256);
  DeflateWriter symbol_286;
  symbol_286.fixed_block_start(true);
  symbol_286.literal_bytes(raw.substr(0, row));
  // 286 lies in the fixed code's length range but is not a valid length; it comes after one whole
  // row.
  symbol_286.fixed_symbol(286);
  DeflateWriter distance_30;
  distance_30.fixed_block_start(true);
  distance_30.literal_bytes(raw.substr(0, row));
  distance_30.fixed_symbol(257);
  // Distance code 30, beyond the 30 defined codes, comes once one whole row is out.
  distance_30.code(30, 5);
  DeflateWriter block_type_3;
  block_type_3.bits(1, 1);
  // BTYPE 3 is reserved.
  block_type_3.bits(3, 2);
  DeflateWriter stored_mismatch;
  stored_mismatch.bits(1, 1);
  stored_mismatch.bits(0, 2);

  // A dynamic block whose code-length code is over-subscribed (19 one-bit codes).
  DeflateWriter oversubscribed;
  oversubscribed.bits(1, 1);
  oversubscribed.bits(2, 2);
  // HLIT 0 and HDIST 0 (257 and 1 codes), with HCLEN 15 meaning all 19 code-length codes.
  oversubscribed.bits(0, 5);
  oversubscribed.bits(0, 5);
  oversubscribed.bits(15, 4);
  for (int i = 0; i < 19; ++i) oversubscribed.bits(1, 3);
  // The code-length code {9: "0", 1: "10"} leaves "11" unused; all else is sound: 9-bit
  // literals 256 + i, end-of-block "0", one distance code, then the image.
  DeflateWriter incomplete;
  incomplete.bits(1, 1);
  incomplete.bits(2, 2);
  incomplete.bits(0, 5);
  incomplete.bits(0, 5);
  // HCLEN 14 sends 18 code-length lengths. In deflate's order, entry 6 is symbol 9 and entry 17 is
  // symbol 1.
  incomplete.bits(14, 4);
  for (int i = 0; i < 18; ++i) incomplete.bits(i == 6 ? 1 : i == 17 ? 2 : 0, 3);
  for (int i = 0; i < 256; ++i) incomplete.code(0, 1);
  incomplete.code(2, 2);
  incomplete.code(2, 2);
  for (char c : raw) incomplete.code(256 + static_cast<std::uint8_t>(c), 9);
  incomplete.code(0, 1);
  // Code lengths 8 (code 0) and 18 (code 1): three runs of 138 zeros overrun the 320
  // lengths of HLIT 31 and HDIST 31; a repeat (16) of no length before it.
  DeflateWriter too_many_lengths;
  too_many_lengths.bits(1, 1);
  too_many_lengths.bits(2, 2);
  too_many_lengths.bits(31, 5);
  too_many_lengths.bits(31, 5);
  // HCLEN 1 sends five lengths, for symbols 16, 17, 18, 0 and 8 in that order; 18 and 8 get length
  // 1.
  too_many_lengths.bits(1, 4);
  for (int length : {0, 0, 1, 0, 1}) too_many_lengths.bits(static_cast<std::uint32_t>(length), 3);
  for (int i = 0; i < 3; ++i) {
    too_many_lengths.code(1, 1);
    // Each symbol 18 with 7 extra bits of 127 is a run of 138 zeros. Three runs make 414, more
    // than the 320 lengths.
    too_many_lengths.bits(127, 7);
  }
  DeflateWriter repeat_first;
  repeat_first.bits(1, 1);
  repeat_first.bits(2, 2);
  repeat_first.bits(0, 5);
  repeat_first.bits(0, 5);
  repeat_first.bits(0, 4);
  // HCLEN 0 sends four lengths, for symbols 16, 17, 18 and 0; only 0 and 16 are used.
  for (int length : {1, 0, 0, 1}) repeat_first.bits(static_cast<std::uint32_t>(length), 3);
  repeat_first.code(1, 1);  // symbol 16 is code 1 after symbol 0's code 0
  // Two extra bits of 0 ask for three copies of a previous length that does not exist.
  repeat_first.bits(0, 2);

  // Each file breaks the stream at a known point, and good_rows counts the rows fully decoded
  // before it. stream.substr(2) drops zlib's own two-byte header so that zlib_stream can put a
  // different one in front. Cutting 20 bytes removes IEND, the IDAT's CRC and its last four bytes,
  // so the IDAT's stated length runs past the end of the file.
  const std::vector<DamagedCase> cases = {
      {"preset dictionary", png(header, zlib_stream(stream.substr(2), 7, true)), 0},
      {"window of CINFO 8", png(header, zlib_stream(stream.substr(2), 8)), 0},
      {"method other than deflate", png(header, zlib_stream(stream.substr(2), 7, false, 9)), 0},
      {"an empty IDAT", png(header, ""), 0},
      {"stream cut after 3 rows", png(header, zlib_stream(stored_header + raw.substr(0, 3 * row + 7))), 3},
      {"file cut inside the only IDAT", whole.substr(0, whole.size() - 20), 0},
      {"filter type 5 in the fourth row", png(header, compress(bad_filter)), 3},
      {"match reaching before the first byte", png(header, zlib_stream(before_output.finish())), 0},
      {"length symbol 286", png(header, zlib_stream(symbol_286.finish())), 1},
      {"distance symbol 30", png(header, zlib_stream(distance_30.finish())), 1},
      {"block type 3", png(header, zlib_stream(block_type_3.finish())), 0},
      {"stored length without its complement", png(header, zlib_stream(stored_mismatch.finish() + "\x10\0\x10\0"s)), 0},
      {"over-subscribed code", png(header, zlib_stream(oversubscribed.finish())), 0},
      {"incomplete code", png(header, zlib_stream(incomplete.finish())), 0},
      {"code lengths past HLIT + HDIST", png(header, zlib_stream(too_many_lengths.finish())), 0},
      {"repeat of no length", png(header, zlib_stream(repeat_first.finish())), 0},
      {"no IDAT", kSignature + header + chunk("IEND", ""), 0},
      {"chunk longer than the file", kSignature + header + "\xFF\xFF\xFF\xF0IDAT" + stream, 0},
  };
  // Damage is never a parse failure: the image exists, is marked incomplete, keeps its good rows
  // and leaves every later byte at zero.
  for (const DamagedCase& c : cases) {
    const Decoded decoded = decode(c.file);
    EXPECT_EQ(decoded.result, 1) << c.what;
    ASSERT_TRUE(decoded.has_image) << c.what;
    EXPECT_FALSE(decoded.complete) << c.what;
    const std::size_t good = std::size_t{c.good_rows} * width * 4;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + good, decoded.rgba.begin())) << c.what;
    EXPECT_EQ(std::count(decoded.rgba.begin() + good, decoded.rgba.end(), 0),
              decoded.rgba.end() - decoded.rgba.begin() - good)
        << c.what;
  }
}

TEST(PngDecoder, back_references_stop_at_the_window_that_the_stream_declares) {
  // Grey rows of 300 bytes; the second row starts with a match 290 bytes back (row[11]
  // onwards), which a 256-byte window (CINFO 0) cannot hold.
  std::string row(300, '\0');
  // Byte i is i * 5 modulo 256, and the row's last byte stays 0, so row[11] is 55.
  for (int i = 0; i < 299; ++i) row[i] = static_cast<char>(i * 5);
  DeflateWriter writer;
  writer.fixed_block_start(true);
  // The filter byte, the whole first row, then the second row's filter byte: 302 bytes before the
  // match.
  writer.literal_bytes('\0' + row + '\0');
  // Copies three bytes from 290 back, which starts at row[11].
  writer.match3(290);
  writer.literal_bytes(row.substr(3));
  writer.fixed_symbol(256);
  const std::string deflate = writer.finish();
  const std::string header = ihdr(300, 2, 8, 0);
  Bytes first_row;
  for (int i = 0; i < 299; ++i)
    first_row.insert(first_row.end(), {std::uint8_t(i * 5), std::uint8_t(i * 5), std::uint8_t(i * 5), 255});
  first_row.insert(first_row.end(), {0, 0, 0, 255});

  // CINFO 0 declares a 256-byte window, so the match is refused. The first row survives, and the
  // second row's 300 pixels, 1200 bytes, stay zero.
  const Decoded small = decode(png(header, zlib_stream(deflate, 0)));
  EXPECT_FALSE(small.complete);
  EXPECT_TRUE(std::equal(first_row.begin(), first_row.end(), small.rgba.begin()));
  EXPECT_EQ(std::count(small.rgba.begin() + 1200, small.rgba.end(), 0), 1200);

  // CINFO 1 declares a 512-byte window, which is enough. The second row's first byte is then
  // row[11], which is 55.
  const Decoded large = decode(png(header, zlib_stream(deflate, 1)));
  EXPECT_TRUE(large.complete);
  EXPECT_EQ(large.rgba[1200], std::uint8_t(55));
}

TEST(PngDecoder, data_beyond_the_last_row_and_a_missing_end_are_harmless) {
  Bytes pixels;
  const std::string raw = rgba_rows(4, 3, &pixels);
  const std::string header = ihdr(4, 3, 8, 6);
  // The 5000 bytes past the last row are ignored.
  const Decoded extra = decode(png(header, compress(raw + std::string(5000, '\7'))));
  EXPECT_TRUE(extra.complete);
  EXPECT_EQ(extra.rgba, pixels);

  const std::string file = png(header, compress(raw));
  // Drops IEND's 12 bytes and the IDAT's CRC, so the pixels must come from the IDAT alone.
  const std::string without_end = file.substr(0, file.size() - 12 - 4);  // no IEND, no CRC
  const Decoded cut = decode(without_end);
  EXPECT_TRUE(cut.complete);
  EXPECT_EQ(cut.rgba, pixels);
}

TEST(PngDecoder, corrupting_any_byte_of_a_real_file_never_reads_or_writes_out_of_bounds) {
  PngImage image = picture(kSupported[13], 24, 17, true);
  const std::string file = write_png(image);
  // Every byte after the signature is flipped with three masks in turn, and every shorter prefix
  // of the file is decoded too. The decoder must return each time, and any image it reports must
  // hold width * height * 4 bytes.
  for (std::size_t i = 8; i < file.size(); ++i) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::string damaged = file;
      damaged[i] = static_cast<char>(damaged[i] ^ flip);
      const Decoded decoded = decode(damaged);
      if (decoded.has_image) {
        EXPECT_EQ(decoded.rgba.size(), std::size_t{decoded.width} * decoded.height * 4);
      }
    }
    decode(file.substr(0, i));
  }
}

TEST(PngDecoder, every_huffman_tree_built_is_released) {
  // live_nodes counts the tree nodes in existence across all decoders.
  const long before = KaHuffmanTree::live_nodes();
  {
    KaRawPngDecoder decoder;
    const std::string file = write_png(picture(kSupported[4], 50, 40, false));
    decoder.decode(file.data(), file.size());
    // The decoder holds its trees while it is alive, and destroying it at the end of the scope
    // must bring the count back down.
    EXPECT_GT(KaHuffmanTree::live_nodes(), before);
  }
  EXPECT_EQ(KaHuffmanTree::live_nodes(), before);
}

}  // namespace
