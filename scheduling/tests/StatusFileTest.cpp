/*
 * Tests the status file that write_status_file and StatusFileWriter produce on a temporary device.
 * It compares the exact bytes of the XML document and reads attributes back the way the
 * home-screen item does. Further tests check that the action number is the sum of the three flags,
 * that markup characters survive, and that each write replaces the whole file. Others check that
 * writers wait on the "BellwickToday" mutex and give it back on failure. The last test drives the
 * writer's retries with a virtual clock and an installed active scheduler, whose timers run when
 * serve pumps the thread's messages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/File.h"
#include "base/Thread.h"
#include "base/Xml.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "scheduling/StatusFile.h"
#include "scheduling/StatusFileWriter.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;

// Every written file starts with this declaration, compared byte for byte.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

os::DateTime at(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  return os::DateTime(SYSTEMTIME{year, month, 0, day, hour, minute, 0, 0});
}

StatusAlarm alarm(std::u16string subject, os::DateTime moment, bool attention, bool time, bool pause) {
  return StatusAlarm{std::move(subject), moment, attention, time, pause};
}

class StatusFile : public ::testing::Test {
 protected:
  fs::path file() const { return device_.host("\\Windows\\marnbellwick.ini"); }

  // Read in binary so the line endings are compared exactly as written.
  std::string text() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The attribute of the element under the root "Status", as the home-screen item reads it.
  std::u16string attribute(std::u16string_view element, std::u16string_view name) const {
    // The case differs from the path in file(), so the read finds the file only if the device's
    // paths ignore case.
    os::XmlNode document = os::XmlDocument::load(u"\\windows\\MARNBELLWICK.INI");
    // Stays as it is when the element or attribute is absent, as with an empty Next.
    std::u16string value = u"(missing)";
    document.child(u"Status").child(element).attribute(name, value);
    return value;
  }

  platform::testing::TempDevice device_;
};

TEST_F(StatusFile, the_document_holds_next_and_unviewed_under_one_root) {
  struct Case {
    const char* name;
    std::optional<StatusAlarm> next;
    int quantity;
    std::string body;
  };
  // The time is written "HH:MM DD Month" and the action is 4 for attention, 2 for time, 1 for
  // pause: attention and pause give 4 + 1 = 5.
  const std::vector<Case> cases = {
      {"no next alarm and two missed entries: an empty Next", std::nullopt, 2,
       "<Status><Next/><Unviewed quantity=\"2\"/></Status>\n"},
      {"attention and pause set, time clear: action 5", alarm(u"Dentist", at(2030, 12, 12, 7, 0), true, false, true), 0,
       "<Status><Next name=\"Dentist\" time=\"07:00 12 December\" action=\"5\"/><Unviewed quantity=\"0\"/></Status>\n"},
      {"all three flags: action 7", alarm(u"Train", at(2031, 3, 1, 23, 5), true, true, true), 14,
       "<Status><Next name=\"Train\" time=\"23:05 01 March\" action=\"7\"/><Unviewed quantity=\"14\"/></Status>\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(write_status_file(test.next, test.quantity));
    EXPECT_EQ(text(), kDeclaration + test.body);
  }
}

TEST_F(StatusFile, action_adds_attention_4_time_2_and_pause_1) {
  struct Case {
    bool attention, time, pause;
    std::u16string action;
  };
  // Each case sums attention 4, time 2 and pause 1: for example false, true, true gives 2 + 1 = 3.
  const Case cases[] = {{false, false, false, u"0"}, {false, false, true, u"1"}, {false, true, false, u"2"},
                        {true, false, false, u"4"},  {true, false, true, u"5"},  {false, true, true, u"3"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.attention << test.time << test.pause);
    ASSERT_TRUE(write_status_file(alarm(u"x", at(2030, 1, 2, 6, 30), test.attention, test.time, test.pause), 1));
    EXPECT_EQ(attribute(u"Next", u"action"), test.action);
    EXPECT_EQ(attribute(u"Next", u"time"), u"06:30 02 January");
  }
}

TEST_F(StatusFile, a_subject_with_markup_characters_reads_back_unchanged) {
  // Ampersand, both quote kinds, angle brackets and two non-ASCII characters all have to come back
  // unchanged.
  const std::u16string subject = u"Tom & \"Jerry\" <at> 'home' \u00e9\u6642";
  ASSERT_TRUE(write_status_file(alarm(subject, at(2030, 1, 2, 6, 30), false, false, false), 3));
  EXPECT_EQ(attribute(u"Next", u"name"), subject);
  EXPECT_EQ(attribute(u"Unviewed", u"quantity"), u"3");
}

TEST_F(StatusFile, each_write_replaces_the_whole_file) {
  ASSERT_TRUE(write_status_file(alarm(u"Dentist", at(2030, 12, 12, 7, 0), true, true, true), 0));
  ASSERT_TRUE(write_status_file(std::nullopt, 0));
  // The second write leaves no trace of the first: an empty Next and quantity 0.
  EXPECT_EQ(text(), std::string(kDeclaration) + "<Status><Next/><Unviewed quantity=\"0\"/></Status>\n");
  EXPECT_EQ(attribute(u"Next", u"name"), u"(missing)");
}

TEST_F(StatusFile, the_writer_waits_while_another_thread_holds_bellwick_today) {
  std::promise<void> taken;
  std::promise<void> release;
  // The holder takes the mutex, reports it through taken, and keeps it until release is set.
  std::thread holder([&] {
    os::NamedMutexLock lock(u"BellwickToday");
    taken.set_value();
    release.get_future().wait();
  });
  taken.get_future().wait();

  auto writer = std::async(std::launch::async, [] { return write_status_file(std::nullopt, 2); });
  // The writer must not finish, nor touch the file, while the mutex is held elsewhere.
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  // The fresh device has no status file, so its absence shows that the writer did nothing before
  // it got the mutex.
  EXPECT_FALSE(fs::exists(file()));
  release.set_value();
  holder.join();
  // Once the holder lets go, the waiting writer has to finish within five seconds.
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(writer.get());
  EXPECT_EQ(attribute(u"Unviewed", u"quantity"), u"2");
}

TEST_F(StatusFile, a_file_that_cannot_be_written_is_reported_and_frees_the_mutex) {
  // Without the Windows folder the file cannot be written.
  fs::remove_all(device_.host("\\Windows"));
  EXPECT_FALSE(write_status_file(std::nullopt, 1));
  // The mutex was given back: another thread takes it at once.
  auto other = std::async(std::launch::async, [] { return os::NamedMutexLock(u"BellwickToday").held(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

// Runs what the scheduler's timers made due.
void serve() {
  // Non-blocking: drains only the messages already posted, then returns.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A reader that does not take the mutex, holding the file open as any program reads a file
// (sharing reading only), keeps it from being replaced. The status waits, is tried again less
// and less often, and is written within a minute of the file being let go; then nothing runs.
TEST_F(StatusFile, a_status_refused_while_a_reader_holds_the_file_is_written_once_it_is_let_go_and_then_nothing_waits) {
  // Time stands still unless advance is called; the installed scheduler runs the writer's retry
  // timers.
  platform::testing::VirtualClock clock(at(2030, 1, 2, 6, 0).system_time());
  CActiveScheduler scheduler;
  scheduler.install();
  StatusFileWriter writer;
  // Nothing holds the file, so this write succeeds at once.
  writer.write(alarm(u"Dentist", at(2030, 1, 2, 9, 30), true, true, true), 0);
  ASSERT_FALSE(writer.pending());

  // While this handle is open the file cannot be replaced.
  auto reader = std::make_unique<os::File>(u"\\windows\\marnbellwick.ini", 0);
  ASSERT_FALSE(reader->has_error());
  writer.write(alarm(u"Train", at(2030, 1, 2, 10, 0), true, true, true), 0);
  EXPECT_TRUE(writer.pending());
  // An hour in virtual seconds, each followed by serve so that any retry that fell due runs and
  // fails.
  for (int second = 0; second < 3600; ++second) {
    clock.advance(1000);
    serve();
  }
  EXPECT_TRUE(writer.pending());
  // The refused "Train" status never reached the file.
  EXPECT_EQ(attribute(u"Next", u"name"), u"Dentist") << "the file changed while it was held";
  // A newer status takes the place of the one waiting.
  writer.write(alarm(u"Bus", at(2030, 1, 2, 10, 30), true, true, true), 1);
  EXPECT_TRUE(writer.pending());

  // Letting the file go must be followed by a successful retry within 60 virtual seconds, so after
  // an hour of failures the wait between tries must still stay under a minute.
  reader.reset();
  for (int second = 0; second < 60 && writer.pending(); ++second) {
    clock.advance(1000);
    serve();
  }
  EXPECT_FALSE(writer.pending()) << "not written a minute after the file was let go";
  EXPECT_EQ(attribute(u"Next", u"name"), u"Bus");
  EXPECT_EQ(attribute(u"Unviewed", u"quantity"), u"1");
  // Once written, no retry timer may stay active.
  EXPECT_EQ(scheduler.active_count(), 0) << "a retry still waits with nothing to write";
}

}  // namespace
