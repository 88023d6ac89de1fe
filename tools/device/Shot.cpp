// shot: the device's screen, or one running program's own, as it shows now, saved as a PNG
// file.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/present/DeviceScreen.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/WindowTable.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

using platform::window::WindowRecord;
using platform::window::screen::ScreenImage;

void print_usage() {
  std::cout << "usage: bellwick-device shot [--pid PID | --title TITLE] OUT.png\n"
               "Saves the device's screen as a person sees it as an RGB PNG file: every program's shown\n"
               "windows in the device's z-order, the foreground program's title bar and soft keys on top.\n"
               "With --pid or --title, the screen of one running program instead, as that program\n"
               "composes it alone: of the program with that process id, or of the one with a window of\n"
               "that title.\n";
}

// A window of the program the arguments name; nullopt after printing why there is none.
std::optional<WindowRecord> find_program(const std::optional<int>& pid, const std::optional<std::string>& title,
                                         int& status) {
  // The first window in the table's order that passes the given filter wins, so a program with
  // several windows is found through whichever comes first.
  std::vector<WindowRecord> windows = platform::window::table::list();
  for (const WindowRecord& window : windows) {
    if (pid && window.process.pid != *pid) continue;
    if (title && window.title != platform::utf8_to_utf16(*title)) continue;
    return window;
  }
  // The caller only gets here with exactly one of pid and title set, so title holds a value when
  // pid does not.
  if (pid)
    status = fail(kFailed, "shot: no program with process id " + std::to_string(*pid) + " has a window on this device");
  else
    status = fail(kFailed, "shot: no window titled '" + *title + "' on this device");
  return std::nullopt;
}

// The PNG writer reports errors by jumping back here; nothing with a destructor lives between.
bool write_rows(png_structp png, png_infop info, FILE* file, const ScreenImage& image, png_bytepp rows) {
  // A nonzero return means libpng failed after this point; the caller still frees the PNG
  // structures and closes the file, so failure needs no cleanup here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // Eight bits per channel and no alpha, matching the three bytes per pixel that write_png lays
  // out in each row.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

bool write_png(const std::string& path, const ScreenImage& image) {
  // Each pixel is read as 0xRRGGBB in its low 24 bits: 0x00336699 becomes the bytes 0x33, 0x66,
  // 0x99, since each byte cast keeps only the lowest eight bits.
  std::vector<png_byte> bytes(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    bytes[i * 3] = static_cast<png_byte>(image.pixels[i] >> 16);
    bytes[i * 3 + 1] = static_cast<png_byte>(image.pixels[i] >> 8);
    bytes[i * 3 + 2] = static_cast<png_byte>(image.pixels[i]);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  // Rows point into `bytes`, which must outlive the write; with width 240, row y starts 720 * y
  // bytes in.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * static_cast<std::size_t>(image.width) * 3;
  // Opened before libpng's structures are made, so an open failure has nothing to free.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Short-circuiting runs write_rows only when both structures exist.
  bool written = png && info && write_rows(png, info, file, image, rows.data());
  // Frees whichever of the two structures were made, including after a jump out of write_rows.
  png_destroy_write_struct(&png, &info);
  // The file is closed on every path past the open, and a failed close also makes the whole write
  // fail.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int shot_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    print_usage();
    return 0;
  }
  std::optional<int> pid;
  std::optional<std::string> title;
  std::optional<std::string> output;
  // Options may come before or after the output path; the first word that is not an option becomes
  // the output, and a repeated --pid or --title keeps its last value.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--pid" || word == "--title") {
      if (i + 1 == arguments.size()) return fail(kBadInput, "shot: " + word + " needs a value");
      const std::string& value = arguments[++i];
      if (word == "--title") {
        title = value;
        continue;
      }
      // "12x" stops after 2 of its 3 characters and is refused; a word stoi cannot read throws and
      // counts as none used; "0" and "-5" fail the sign check.
      std::size_t used = 0;
      try {
        pid = std::stoi(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || *pid <= 0) return fail(kBadInput, "shot: '" + value + "' is not a process id");
    } else if (word.starts_with("-")) {
      return fail(kBadInput, "shot: unknown option '" + word + "' (see bellwick-device shot --help)");
    } else if (output) {
      return fail(kBadInput, "shot: unexpected argument '" + word + "'");
    } else {
      output = word;
    }
  }
  if (pid && title) return fail(kBadInput, "shot: give --pid or --title, not both");
  if (!output) return fail(kBadInput, "shot: missing the PNG file to write (see bellwick-device shot --help)");

  // An unreadable window table fails here with its reason, before either kind of shot is tried.
  if (const std::string problem = platform::window::table::problem(); !problem.empty())
    return fail(kFailed, "shot: the device's window table cannot be read: " + problem);
  if (!pid && !title) {
    std::optional<ScreenImage> image = platform::present::compose_device_screen();
    if (!image) return fail(kFailed, "shot: no program shows a window on this device");
    if (!write_png(*output, *image)) return fail(kFailed, "shot: cannot write " + *output);
    std::cout << *output << ": " << image->width << "x" << image->height << " screen of the device\n";
    return 0;
  }
  int status = 0;
  // `status` is set only when no program is found, and then it is the command's result.
  std::optional<WindowRecord> program = find_program(pid, title, status);
  if (!program) return status;
  std::optional<ScreenImage> image = platform::window::remote::fetch_screen(*program);
  // An image with no width or height counts as no answer, the same as none at all.
  if (!image || image->width <= 0 || image->height <= 0)
    return fail(kFailed, "shot: program " + std::to_string(program->process.pid) + " does not answer");
  if (!write_png(*output, *image)) return fail(kFailed, "shot: cannot write " + *output);
  // A 240x320 shot of process 812 into out.png prints "out.png: 240x320 screen of process 812".
  std::cout << *output << ": " << image->width << "x" << image->height << " screen of process " << program->process.pid
            << "\n";
  return 0;
}

}  // namespace device_tool
