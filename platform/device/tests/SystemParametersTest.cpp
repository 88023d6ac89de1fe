/*
 * Tests, each on a temporary device built from a named or default preset, that
 * SystemParametersInfoW, GetSystemMetrics and GetVersionExW answer from that device's profile.
 * They also check that the calls fail with the expected last error on short buffers, wrong record
 * sizes or unserved queries.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

namespace {

TEST(SystemParameters, platform_type_oem_text_and_screen_size_come_from_the_profile) {
  struct Case {
    const char* preset;
    const char16_t* platform;
    const char16_t* oem;
    int width;
    int height;
  };
  const Case cases[] = {
      {"pocketpc-240x320", u"PocketPC", u"Bellwick Emulated PocketPC", 240, 320},
      {"smartphone-176x220", u"SmartPhone", u"Bellwick Emulated Smartphone", 176, 220},
  };
  // Each preset runs on its own device, and SCOPED_TRACE names the preset in any failure inside
  // the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    platform::testing::TempDevice device(c.preset);
    WCHAR text[200] = {};
    // The size is in bytes, so 200 WCHARs give 400.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0));
    EXPECT_EQ(std::u16string(text), c.platform);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, text, 0));
    EXPECT_EQ(std::u16string(text), c.oem);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
  }
}

TEST(SystemParameters, a_short_buffer_or_another_query_fails) {
  platform::testing::TempDevice device;
  // Only text[0] is set to 'x' and the rest are zero, so the check below shows that a refused call
  // writes nothing.
  WCHAR text[8] = {u'x'};
  // "PocketPC" and its terminator need 18 bytes.
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 16, text, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(text[0], u'x');
  // An action code the call does not serve is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(SystemParametersInfoW(48, 0, text, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A metric index the call does not answer gives 0.
  EXPECT_EQ(GetSystemMetrics(2), 0);
}

TEST(SystemParameters, the_version_comes_from_the_profile_and_needs_the_record_size) {
  platform::testing::TempDevice device("smartphone-240x320");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_TRUE(GetVersionExW(&version));
  EXPECT_EQ(version.dwMajorVersion, 5u);
  EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_CE);
  OSVERSIONINFOW wrong{};
  // A record size one byte short is refused even though the whole record is there to fill.
  wrong.dwOSVersionInfoSize = sizeof(wrong) - 1;
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExW(nullptr));
}

}  // namespace
