// The resources of a module, as a program registers them at start-up for the module handle
// it passes to LoadIconW, LoadBitmapW and SHCreateMenuBar. On the device they are compiled
// into the executable; here the program hands them over as a table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/PictureDecoder.h"
#include "win32/menubar.h"
#include "win32/resources.h"

namespace platform::resources {

// 0xAARRGGBB words, the top row first. Bitmaps ignore the alpha.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
// The bytes of a picture file: BMP, GIF or JPEG.
struct PictureBytes {
  std::vector<std::uint8_t> bytes;
};
// A picture file of the device, read when the resource is loaded.
struct DeviceFile {
  std::u16string path;
};
using Image = std::variant<Pixels, PictureBytes, DeviceFile>;

// One button of a menu-bar template. A drop-down style has no menu to open.
struct BarButton {
  int command = 0;
  std::u16string text;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  int image = I_IMAGENONE;
};

struct Table {
  std::map<WORD, Image> icons;
  std::map<WORD, Image> bitmaps;
  std::map<WORD, std::vector<BarButton>> menu_bars;  // an empty list is an empty bar
};

// The module's resources from now on, in place of any it had. A null module is refused
// (false).
bool register_table(HINSTANCE module, Table table);
void unregister_table(HINSTANCE module);

// For the shell's menu bar. Both set the last error when they find nothing.
std::optional<std::vector<BarButton>> menu_bar_template(HINSTANCE module, LPCWSTR name);
std::optional<gdi::Picture> bitmap_picture(HINSTANCE module, LPCWSTR name);

// The built-in "tapres.dll": resource 18100 is the Smartphone's two soft keys, the left
// command 18201 and the right 18200.
constexpr WORD tapres_soft_keys = 18100;
constexpr int tapres_left_command = 18201;
constexpr int tapres_right_command = 18200;

}  // namespace platform::resources
