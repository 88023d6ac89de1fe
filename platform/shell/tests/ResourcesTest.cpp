/*
 * Tests the per-module resource tables that LoadIconW and LoadBitmapW read from. A Table maps
 * resource numbers to icons and bitmaps given as raw pixels, picture file bytes or a file on the
 * device, and register_table attaches it to a module. The fixture starts the pocketpc-240x320
 * profile, and read turns a loaded bitmap back into its size and pixels for comparison. Later
 * tests check the errors for failed loads, the names under which tapres loads as a data file, and
 * that its soft-key template lasts only while a load of it remains.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/shell/tests/MenuBarTestSupport.h"

namespace {

using namespace menu_bar_test;
using platform::resources::DeviceFile;
using platform::resources::PictureBytes;
using platform::resources::Pixels;
using platform::resources::Table;

// Colours in the same 0xRRGGBB form that read returns and bmp_file is given.
constexpr std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;

class ResourcesTest : public MenuBarFixture {
 protected:
  void SetUp() override {
    MenuBarFixture::SetUp();
    start("pocketpc-240x320");
  }

  // The bitmap's size and pixels, read back through a memory DC.
  struct Read {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;
  };
  static Read read(HBITMAP bitmap) {
    Read out;
    BITMAP info{};
    // A handle GetObjectW cannot describe gives an empty Read, with size 0 and no pixels.
    if (GetObjectW(bitmap, sizeof info, &info) != sizeof info) return out;
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Pixels are stored row by row from the top, each turned by rgb into the form of the colour
    // constants.
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) out.pixels.push_back(rgb(GetPixel(memory, x, y)));
    // The previous object is selected back before DeleteDC, so the bitmap is not left selected
    // into a deleted DC.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return out;
  }
};

TEST_F(ResourcesTest, icons_and_bitmaps_load_by_number_from_the_modules_table) {
  // Two rows of four: red, green, blue, white, then the same colours reversed.
  const std::vector<std::uint32_t> strip{red, green, blue, white, white, blue, green, red};
  Table table;
  table.icons[116] = Pixels{2, 1, {0xFF112233, 0x80445566}};
  table.bitmaps[115] = PictureBytes{bmp_file(4, 2, strip)};
  table.bitmaps[125] = Pixels{2, 1, {0xFF0000FF, 0x00FFFFFF}};  // the alpha is no part of a bitmap
  ASSERT_TRUE(platform::resources::register_table(program_module(), table));

  HICON icon = LoadIconW(program_module(), MAKEINTRESOURCEW(116));
  EXPECT_NE(icon, nullptr);
  // Loading the same icon twice gives back the same handle.
  EXPECT_EQ(LoadIconW(program_module(), MAKEINTRESOURCEW(116)), icon) << "the module keeps one icon";

  HBITMAP from_file = LoadBitmapW(program_module(), MAKEINTRESOURCEW(115));
  ASSERT_NE(from_file, nullptr);
  Read file = read(from_file);
  EXPECT_EQ(file.width, 4);
  EXPECT_EQ(file.height, 2);
  EXPECT_EQ(file.pixels, strip);
  HBITMAP from_pixels = LoadBitmapW(program_module(), MAKEINTRESOURCEW(125));
  ASSERT_NE(from_pixels, nullptr);
  // The fully transparent second pixel still reads as white, so the alpha has no effect.
  EXPECT_EQ(read(from_pixels).pixels, (std::vector<std::uint32_t>{blue, white}));
  // Bitmaps, unlike icons, give a new handle per load, so the test deletes each one.
  EXPECT_NE(LoadBitmapW(program_module(), MAKEINTRESOURCEW(125)), from_pixels) << "each load is a bitmap of its own";
  DeleteObject(from_file);
  DeleteObject(from_pixels);
}

TEST_F(ResourcesTest, a_bitmap_can_be_a_picture_file_of_the_device) {
  // device_->host gives the host place of a device path, where the picture file is written for the
  // device to find.
  std::filesystem::create_directories(device_->host("\\Program Files\\Marn"));
  std::vector<std::uint8_t> bytes = bmp_file(2, 2, {red, green, blue, white});
  std::ofstream(device_->host("\\Program Files\\Marn\\bar.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Table table;
  // The table spells the path in different case from the written file, and the load still finds
  // it.
  table.bitmaps[115] = DeviceFile{u"\\program files\\marn\\BAR.bmp"};
  platform::resources::register_table(program_module(), table);
  HBITMAP bitmap = LoadBitmapW(program_module(), MAKEINTRESOURCEW(115));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(read(bitmap).pixels, (std::vector<std::uint32_t>{red, green, blue, white}));
  DeleteObject(bitmap);
}

TEST_F(ResourcesTest, a_missing_or_unreadable_resource_loads_nothing_and_says_why) {
  Table table;
  // Four bytes that begin with BM, too short to be a picture file.
  table.icons[116] = PictureBytes{{'B', 'M', 0, 0}};
  table.bitmaps[116] = PictureBytes{{'B', 'M', 0, 0}};
  table.icons[117] = Pixels{2, 2, {0, 0, 0}};  // one pixel short
  table.bitmaps[117] = Pixels{2, 2, {0, 0, 0}};
  table.bitmaps[118] = DeviceFile{u"\\nowhere.bmp"};
  platform::resources::register_table(program_module(), table);
  // Its address serves as a module handle that has no table.
  static char unregistered;
  struct Case {
    const char* name;
    HINSTANCE module;
    LPCWSTR resource;
    DWORD error;
  };
  // Icons and bitmaps are expected to fail alike. No table, or entries that exist but cannot be
  // decoded, give ERROR_RESOURCE_DATA_NOT_FOUND; an unknown number or a name given as text gives
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  const Case cases[] = {
      {"a module without a table", reinterpret_cast<HINSTANCE>(&unregistered), MAKEINTRESOURCEW(116),
       ERROR_RESOURCE_DATA_NOT_FOUND},
      {"no such number", program_module(), MAKEINTRESOURCEW(200), ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a name given as text", program_module(), u"IDI_MAIN", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"damaged picture bytes", program_module(), MAKEINTRESOURCEW(116), ERROR_RESOURCE_DATA_NOT_FOUND},
      {"pixels that do not fill the size", program_module(), MAKEINTRESOURCEW(117), ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared before each call, so the error checked comes from that call.
    SetLastError(0);
    EXPECT_EQ(LoadIconW(c.module, c.resource), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(c.module, c.resource), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(LoadBitmapW(program_module(), MAKEINTRESOURCEW(118)), nullptr) << "a device file that is not there";

  platform::resources::unregister_table(program_module());
  // Entry 115 is added only to the local table after unregistering, and the load still gives
  // nothing.
  table.bitmaps[115] = Pixels{1, 1, {0}};
  EXPECT_EQ(LoadBitmapW(program_module(), MAKEINTRESOURCEW(115)), nullptr) << "unregistered";
}

TEST_F(ResourcesTest, tapres_loads_under_any_spelling_of_its_name_and_nothing_else_does) {
  // The base name in any case, with a directory, or without its extension: each loads.
  for (const char16_t* name : {u"tapres.dll", u"TAPRES.DLL", u"\\Windows\\TapRes.dll", u"tapres"}) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
  }
  // Other names, even ones containing tapres, fail with ERROR_MOD_NOT_FOUND.
  for (const char16_t* name : {u"gx.dll", u"tapres.dll.bak", u"mytapres.dll"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  // A null name is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ResourcesTest, tapres_holds_the_soft_key_template_while_it_is_loaded) {
  HMODULE first = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMODULE second = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // A second load returns the same handle; the test expects the loads to be counted.
  EXPECT_EQ(first, second);
  // Template 18100 is expected to hold two buttons, left first with command 18201, then right with
  // 18200.
  auto buttons = platform::resources::menu_bar_template(first, MAKEINTRESOURCEW(18100));
  ASSERT_TRUE(buttons);
  ASSERT_EQ(buttons->size(), 2u);
  EXPECT_EQ((*buttons)[0].command, 18201) << "left";
  EXPECT_EQ((*buttons)[1].command, 18200) << "right";

  // The first free leaves one load, so the template is still found. The second free removes the
  // module, after which the template is gone and a third free fails with ERROR_INVALID_HANDLE.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(platform::resources::menu_bar_template(second, MAKEINTRESOURCEW(18100))) << "one load is left";
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_FALSE(platform::resources::menu_bar_template(second, MAKEINTRESOURCEW(18100))) << "freed";
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
