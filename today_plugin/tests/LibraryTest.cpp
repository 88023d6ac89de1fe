// The item against its neighbours: the clock program's writer of the status file, and the host
// library the home screen loads, which must offer the device's two entries by name and keep
// everything else (its own copies of our libraries) to itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scheduling/StatusFile.h"
#include "today_plugin/tests/TodayTestSupport.h"

namespace {

using today_test::TodayFixture;

TEST_F(TodayFixture, reads_what_the_clock_programs_writer_writes) {
  StatusAlarm dentist;
  dentist.subject = u"Dentist";
  dentist.moment = os::DateTime(SYSTEMTIME{2024, 3, 4, 14, 9, 30, 0, 0});
  ASSERT_TRUE(write_status_file(dentist, 0));
  const std::string line = text();
  EXPECT_EQ(line.rfind("Dentist  ", 0), 0u) << line;
  EXPECT_NE(line.find("09:30"), std::string::npos) << line;

  ASSERT_TRUE(write_status_file(dentist, 4));
  std::filesystem::last_write_time(status_host(),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(text(), "Alarms to answer : 4");

  ASSERT_TRUE(write_status_file(std::nullopt, 0));
  std::filesystem::last_write_time(status_host(),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
  EXPECT_EQ(text(), "No alarms");
}

TEST(TodayLibrary, exports_only_the_library_entry_and_the_item_entry) {
  void* library = dlopen(BELLWICK_TODAY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "DllMain"), nullptr);
  EXPECT_NE(dlsym(library, platform::utf16_to_utf8(TODAY_ITEM_ENTRY_NAME).c_str()), nullptr);
  EXPECT_EQ(dlsym(library, "_Z21initialize_today_itemP13TODAYLISTITEMP6HWND__"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN2os8FileInfoC1ESt17basic_string_viewIDsSt11char_traitsIDsEE"), nullptr);
  dlclose(library);
}

}  // namespace
