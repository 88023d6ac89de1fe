/*
 * Tests the logging code. A capture stream checks how each kind of value becomes UTF-16 text. The
 * other tests drive os::Log::get() through the registry switch that log_test::set_log_switch
 * writes, then read the log file next to the overridden module path as raw bytes. Each test gets a
 * fresh TempDevice and module path in SetUp. TearDown switches logging off and calls
 * os::Log::get() once more, so the long-lived sink lets go of its file before the next test.
 * Expected file contents come from utf16_file, which handles only text of single code units.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"
#include "base/tests/LogTestSupport.h"

namespace {

using log_test::set_log_switch;

using namespace std::chrono_literals;

// Collects what is inserted, to check the insertions' texts without a file.
class CaptureStream final : public liba::TextOStream {
 public:
  void write(const char16_t* begin, const char16_t* end) override { text.append(begin, end); }
  void flush() override {}
  std::u16string text;
};

// Reads the whole file as bytes. A missing file gives an empty string, which never equals a
// utf16_file result, since that always starts with the two mark bytes.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The bytes of a log file holding `text`: the mark FF FE, then UTF-16LE.
std::string utf16_file(std::u16string_view text) {
  // Each code unit is split into its low byte, then its high byte, so u"A" gives FF FE 41 00.
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}


class LogTest : public ::testing::Test {
 protected:
  // The module path every test runs as; the log file sits beside it.
  static constexpr std::u16string_view kModule = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

  // Creates the fake module's folder so that the log file beside it can be created.
  void SetUp() override {
    std::filesystem::create_directories(device_.host("\\Program Files\\Marn\\Bellwick"));
    platform::kernel::set_module_path_for_testing(std::u16string(kModule));
  }
  void TearDown() override {
    // The cached sink outlives the test: leave it switched off, away from this device.
    set_log_switch(0);
    os::Log::get();
    // Drops the override so that later tests see the real module path.
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }

  // The log file is the module's full path plus .txt, as seen from the host side of the device.
  std::filesystem::path log_file() const { return device_.host("\\Program Files\\Marn\\Bellwick\\Bellwick.exe.txt"); }

  platform::testing::TempDevice device_;
};

TEST_F(LogTest, insertions_write_each_kind_of_value_as_the_log_shows_it) {
  struct Case {
    std::function<void(liba::TextOStream&)> insert;
    std::u16string expected;
  };
  int local = 0;
  // The pointer case expects the address written as the same unsigned number that liba::append
  // gives for it.
  const auto address = reinterpret_cast<std::uintptr_t>(&local);
  std::u16string address_text;
  liba::append(address_text, address);
  // Null pointers to narrow or wide text insert nothing, bools become true and false, and doubles
  // get six decimals. Handles are written as their numbers, with a null one as 0.
  const std::vector<Case> cases{
      {[](liba::TextOStream& s) { s << u"wide " << std::u16string(u"string ") << std::u16string_view(u"view"); },
       u"wide string view"},
      {[](liba::TextOStream& s) { s << "narrow " << std::string("\x80 ") << std::string_view("\xE9"); },
       u"narrow \u20AC \u00E9"},
      {[](liba::TextOStream& s) { s << static_cast<const char*>(nullptr) << static_cast<const char16_t*>(nullptr); },
       u""},
      {[](liba::TextOStream& s) { s << true << ' ' << false << u'!'; }, u"true false!"},
      {[](liba::TextOStream& s) { s << 0 << ' ' << -2147483647 - 1 << ' ' << 2147483647; },
       u"0 -2147483648 2147483647"},
      {[](liba::TextOStream& s) { s << -5L << ' ' << 4294967295u << ' ' << DWORD{7} << ' ' << std::size_t{12}; },
       u"-5 4294967295 7 12"},
      {[](liba::TextOStream& s) { s << 1.5 << ' ' << -0.25 << ' ' << 2.0 / 3.0 << ' ' << 1e20; },
       u"1.500000 -0.250000 0.666667 100000000000000000000.000000"},
      {[](liba::TextOStream& s) {
         s << reinterpret_cast<HWND>(std::uintptr_t{123456}) << ' ' << static_cast<HANDLE>(nullptr);
       },
       u"123456 0"},
      {[&](liba::TextOStream& s) { s << static_cast<const void*>(&local); }, address_text},
  };
  // SCOPED_TRACE tags any failure with the case index. Each case gets a new stream, so the texts
  // never run together.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    CaptureStream stream;
    cases[i].insert(stream);
    EXPECT_EQ(stream.text, cases[i].expected);
  }
}

TEST_F(LogTest, doubles_are_written_as_printf_writes_percent_f_however_long) {
  for (const double value : {0.0, -0.0, 1e-7, 123456.7890125, -1e15, 1e300, -1.7976931348623157e308}) {
    // 400 bytes hold the longest value, -1.797e308, whose %f form has 309 integer digits plus a
    // sign, a point and six decimals.
    char expected[400];
    std::snprintf(expected, sizeof(expected), "%f", value);
    CaptureStream stream;
    stream << value;
    EXPECT_EQ(stream.text, std::u16string(expected, expected + std::strlen(expected)));
  }
}

TEST_F(LogTest, wide_string_helpers_append_text_narrow_text_and_numbers) {
  std::u16string text = u"a";
  liba::append(text, std::u16string_view(u" wide"));
  liba::append(text, u" c-string");
  liba::append(text, " narrow \x80");
  liba::append(text, static_cast<const char*>(nullptr));
  liba::append(text, -12);
  liba::append(text, u"/");
  liba::append(text, 4000000000u);
  EXPECT_EQ(text, u"a wide c-string narrow \u20AC-12/4000000000");
}

TEST_F(LogTest, with_the_switch_absent_or_0_nothing_is_written_and_no_file_is_created) {
  // The first pass runs with no value set, the second with 0. The first pass relies on the device
  // starting without the switch.
  for (const std::optional<DWORD> value : {std::optional<DWORD>{}, std::optional<DWORD>{0}}) {
    SCOPED_TRACE(value ? "0" : "absent");
    if (value) set_log_switch(*value);
    os::Log::get() << "Form::do_modal " << 5 << "\n";
    os::Log::get().flush();
    // Even flush() must not create the file while logging is off.
    EXPECT_FALSE(std::filesystem::exists(log_file()));
  }
}

TEST_F(LogTest, switching_on_from_another_process_creates_the_file_at_the_next_line) {
  os::Log::get() << "before the switch\n";
  // The helper program writes the switch from a separate process, so nothing called in this
  // process tells the log about the change.
  ASSERT_TRUE(platform::testing::run_for_output(
      {platform::testing::test_program("reg_set_dword"), "HKEY_CURRENT_USER\\Software\\Marn", "Log", "1"}));
  // Nothing has been logged since the switch changed, so no file exists yet.
  EXPECT_FALSE(std::filesystem::exists(log_file()));

  os::Log::get() << "Form::do_modal " << 5 << u" wide " << true << "\n";
  // The file holds only the line written after the switch; "before the switch" was dropped while
  // logging was off.
  EXPECT_EQ(bytes_of(log_file()), utf16_file(u"Form::do_modal 5 wide true\n"));
}

TEST_F(LogTest, switching_off_closes_the_file_and_on_again_empties_and_restarts_it) {
  set_log_switch(1);
  os::Log::get() << "first run\n";
  set_log_switch(0);
  os::Log::get() << "while off\n";
  // Nothing written while off reaches the file, which stays as it was when closed.
  EXPECT_EQ(bytes_of(log_file()), utf16_file(u"first run\n"));

  set_log_switch(1);
  os::Log::get() << "second run\n";
  // Switching on again starts the file empty, so the first run's line is gone.
  EXPECT_EQ(bytes_of(log_file()), utf16_file(u"second run\n"));
}

TEST_F(LogTest, a_holder_kept_across_a_switch_neither_blocks_nor_writes_into_the_new_file) {
  set_log_switch(1);
  // A LogStream taken while logging was on, then kept through an off-and-on cycle.
  const os::LogStream kept = os::Log::get();
  kept << "old\n";
  set_log_switch(0);
  // This call lets the sink see the off switch and close the first file before logging is switched
  // on again.
  os::Log::get();
  set_log_switch(1);
  os::Log::get() << "new\n";
  kept << "late\n";
  kept.flush();
  // The old holder's late line must neither stall here nor appear in the new file.
  EXPECT_EQ(bytes_of(log_file()), utf16_file(u"new\n"));
}

TEST_F(LogTest, a_log_file_that_cannot_be_created_drops_every_line) {
  // A module in a folder that does not exist on the device, so its log file cannot be opened.
  platform::kernel::set_module_path_for_testing(u"\\No Such Folder\\Bellwick.exe");
  set_log_switch(1);
  os::Log::get() << "dropped\n";
  os::Log::get().flush();
  // The folder is not created to make room for the log.
  EXPECT_FALSE(std::filesystem::exists(device_.host("\\No Such Folder")));
}

TEST_F(LogTest, a_text_file_gets_its_byte_order_mark_only_when_it_starts_empty) {
  const std::filesystem::path host = device_.host("\\notes.txt");
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    std::filesystem::remove(host);
    // On the second pass the file already holds marked text, which the stream must append to
    // without writing a second mark.
    if (existing) std::ofstream(host, std::ios::binary) << utf16_file(u"old ");
    {
      os::TextOStreamFile file(u"\\notes.txt", 2);
      file << u"new";
      file.flush();
    }
    EXPECT_EQ(bytes_of(host), utf16_file(existing ? u"old new" : u"new"));
  }
}

TEST_F(LogTest, threads_keep_logging_safely_while_the_switch_is_toggled) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 3; ++writer) {
    writers.emplace_back([&stop, writer] {
      for (int line = 0; !stop.load(); ++line)
        os::Log::get() << "writer " << writer << " line " << line << " volume = '" << 0.5 << "'\n";
    });
  }
  // Even toggles switch logging on and odd ones switch it off, so the last one, number 399, leaves
  // it off while the writers are still running.
  for (int toggle = 0; toggle < 400; ++toggle) {
    set_log_switch(toggle % 2 == 0 ? 1 : 0);
    os::Log::get() << "toggle " << toggle << "\n";
  }
  stop = true;
  for (std::thread& writer : writers) writer.join();

  // The last toggle switched it off; the next file log starts clean.
  set_log_switch(1);
  os::Log::get() << "last\n";
  // Only the line written after the final switch-on is in the file, with nothing left over from
  // the writers.
  EXPECT_EQ(bytes_of(log_file()), utf16_file(u"last\n"));
}

TEST_F(LogTest, a_fatal_error_writes_its_line_to_the_log_and_standard_error_and_exits_with_3) {
  // The child must be this process as it is, with its device and its log switch.
  const std::string previous_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const bool log_on : {true, false}) {
    SCOPED_TRACE(log_on);
    std::filesystem::remove(log_file());
    set_log_switch(log_on ? 1 : 0);
    // The child must exit with code 3 and print the line to standard error as UTF-8, as the regex
    // in the last argument checks.
    EXPECT_EXIT(os::fatal_error(u"Application::Application", u"instance != 0 \u00FC"), ::testing::ExitedWithCode(3),
                "Vadav: Application::Application @ instance != 0 \xC3\xBC\n");
    // With logging on, the same line in UTF-16 is the whole log file; with logging off, no file
    // appears.
    if (log_on)
      EXPECT_EQ(bytes_of(log_file()), utf16_file(u"Vadav: Application::Application @ instance != 0 \u00FC\n"));
    else
      EXPECT_FALSE(std::filesystem::exists(log_file()));
  }
  // Restores the style so that later death tests run as before.
  GTEST_FLAG_SET(death_test_style, previous_style);
}

}  // namespace
