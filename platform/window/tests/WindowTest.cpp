/*
 * Checks the window calls on this process's windows and the device-wide window table that other
 * processes read. The calls cover class registration, parents and owners, text, destruction order,
 * visibility, order and foreground. The table checks cover how its file is written, rebuilt when
 * damaged, refused when it is no regular file, and kept bounded. WindowFixture's window makes
 * windows of the recording class, whose procedure the Recorder logs, and window_test::make_window
 * makes one directly. The table lives in files under windows_dir(); version counts its writes, and
 * tests read it back through table::list, find, text and foreground.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/testing/support/HostDiskFull.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/WindowTableDamage.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

using window_test::Recorder;

class WindowTest : public window_test::WindowFixture {};

// Prefilled with 0xFFFF, so a missing terminator or an overrun would show; only the returned
// length is kept.
std::u16string class_of(HWND window, int capacity = 64) {
  std::u16string name(static_cast<std::size_t>(capacity), u'\xFFFF');
  int length = GetClassNameW(window, name.data(), capacity);
  return name.substr(0, static_cast<std::size_t>(length));
}

// Reads up to 259 characters and keeps what the returned length covers.
std::u16string title_of(HWND window) {
  WCHAR text[260] = {};
  int length = GetWindowTextW(window, text, 260);
  return std::u16string(text, static_cast<std::size_t>(length));
}

// EnumWindows callback that collects every window and never stops the enumeration.
BOOL collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

// The top-level windows, in the order EnumWindows lists them.
std::vector<HWND> all_windows() {
  std::vector<HWND> windows;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TEST_F(WindowTest, registering_a_class_twice_fails_harmlessly_and_names_ignore_case) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_test::recording_procedure;
  // The fixture has already registered WindowTestRecording, so this lower-case name must count as
  // the same class.
  window_class.lpszClassName = u"windowtestrecording";
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&window_class), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // The first registration still serves, under its own spelling.
  HWND made = window(WS_POPUP, nullptr, u"test", u"WINDOWTESTRECORDING");
  EXPECT_EQ(class_of(made), u"WindowTestRecording");
  // WM_USER + 4 answers 8, which shows the window runs the first registration's procedure.
  EXPECT_EQ(SendMessageW(made, WM_USER + 4, 0, 0), 8);

  SetLastError(0);
  // An unknown class makes no window and sets ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(window_test::make_window(u"NoSuchClass"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowTest, get_parent_gives_the_parent_of_a_child_and_the_owner_of_a_popup) {
  HWND top = window(WS_SYSMENU);
  HWND popup = window(WS_POPUP, top);
  HWND child = window(WS_CHILD, top);
  HWND popup_of_child = window(WS_POPUP, child);  // owned by the child's top-level window
  // Style 0 with an owner: an owned window without WS_POPUP, for which GetParent gives no owner.
  HWND overlapped_owned = window(0, top);
  struct Case {
    const char* name;
    HWND window;
    HWND parent;
  } cases[] = {
      {"top-level", top, nullptr},
      {"owned popup", popup, top},
      {"child", child, top},
      {"popup created under a child", popup_of_child, top},
      {"owned window without WS_POPUP", overlapped_owned, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetParent(c.window), c.parent);
  }
  // Only top-level windows are listed, owned ones included.
  std::vector<HWND> listed = all_windows();
  // The child is never listed; the owned popup is listed exactly once.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), child), 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), popup), 1);
}

TEST_F(WindowTest, class_name_and_title_are_cut_to_the_buffer_with_a_terminating_zero) {
  HWND made = window(WS_POPUP, nullptr, u"Bellwick Clock");
  // For capacity 7, six characters and a zero are copied; for 1, only the zero fits. The returned
  // length is the count copied, without the zero.
  struct Case {
    int capacity;
    std::u16string name;
  } cases[] = {{64, u"WindowTestRecording"}, {20, u"WindowTestRecording"}, {7, u"Window"}, {1, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::u16string buffer(static_cast<std::size_t>(c.capacity), u'\xFFFF');
    int length = GetClassNameW(made, buffer.data(), c.capacity);
    EXPECT_EQ(length, static_cast<int>(c.name.size()));
    EXPECT_EQ(buffer.substr(0, c.name.size()), c.name);
    EXPECT_EQ(buffer[c.name.size()], u'\0');
  }
  // Six WCHARs hold five characters and the terminator.
  WCHAR title[6];
  EXPECT_EQ(GetWindowTextW(made, title, 6), 5);
  EXPECT_EQ(std::u16string(title), u"Bellw");
}

TEST_F(WindowTest, set_window_text_goes_through_the_procedure_and_reaches_the_window_table) {
  HWND made = window(WS_POPUP, nullptr, u"Loading...");
  EXPECT_EQ(title_of(made), u"Loading...");
  // The title mixes an accented letter, a tab, a character outside Latin-1, a newline and a
  // percent sign, all of which must come back unchanged from the table.
  const std::u16string title = u"Réveil\t\u263A\n100%41";
  ASSERT_TRUE(SetWindowTextW(made, title.c_str()));
  EXPECT_EQ(title_of(made), title);
  // Both title reads go through WM_GETTEXT and the change goes through WM_SETTEXT, in call order.
  EXPECT_EQ(Recorder::get().messages(made), (std::vector<UINT>{WM_GETTEXT, WM_SETTEXT, WM_GETTEXT}));
  auto record = platform::window::table::find(made);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title, title);
  EXPECT_EQ(record->class_name, u"WindowTestRecording");
}

TEST_F(WindowTest, destroy_window_destroys_owned_windows_first_and_children_after_their_parent) {
  HWND top = window(WS_SYSMENU);
  HWND child = window(WS_CHILD, top);
  HWND grandchild = window(WS_CHILD, child);
  HWND owned = window(WS_POPUP, top);
  HWND stranger = window(WS_POPUP);
  Recorder::get().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<HWND> order;
  for (const window_test::Call& call : Recorder::get().calls())
    if (call.message == WM_DESTROY) order.push_back(call.window);
  // Owned windows go before their owner, and children after their parent, depth first: owned, top,
  // child, grandchild.
  EXPECT_EQ(order, (std::vector<HWND>{owned, top, child, grandchild}));
  for (HWND gone : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(gone));
  EXPECT_TRUE(IsWindow(stranger));
  std::vector<HWND> listed = all_windows();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), top), 0);
  // A second destroy of the same handle fails as an invalid handle.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, def_window_proc_destroys_a_window_on_close) {
  HWND made = window();
  // WM_CLOSE ends in the window's destruction, so the procedure sees WM_DESTROY straight after
  // WM_CLOSE.
  EXPECT_EQ(SendMessageW(made, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(Recorder::get().messages(made), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowTest, a_window_shows_only_when_every_window_it_lies_in_shows) {
  HWND top = window(WS_POPUP);
  // The child has WS_VISIBLE but does not show while its parent is hidden.
  HWND child = window(WS_CHILD | WS_VISIBLE, top);
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));  // answers whether it was visible before
  EXPECT_TRUE(IsWindowVisible(child));
  // The table's visible flag follows the top-level window's shown state.
  EXPECT_TRUE(platform::window::table::find(top)->visible);
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(platform::window::table::find(top)->visible);
  HWND shown = window(WS_POPUP | WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(shown));
}

TEST_F(WindowTest, enum_windows_lists_hidden_windows_newest_on_top_until_one_is_brought_forward) {
  HWND first = window(WS_POPUP);
  HWND second = window(WS_POPUP | WS_VISIBLE);
  HWND owned = window(WS_POPUP, first);
  // Newest first: owned was made last, so it lies on top although hidden.
  EXPECT_EQ(all_windows(), (std::vector<HWND>{owned, second, first}));

  ASSERT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(GetForegroundWindow(), second);
  EXPECT_EQ(all_windows(), (std::vector<HWND>{second, owned, first}));

  // An owner comes forward together with what it owns, which stays above it.
  ASSERT_TRUE(SetForegroundWindow(first));
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(all_windows(), (std::vector<HWND>{owned, first, second}));

  // A child brings its top-level window forward.
  HWND child = window(WS_CHILD, second);
  ASSERT_TRUE(SetForegroundWindow(child));
  EXPECT_EQ(GetForegroundWindow(), second);

  DestroyWindow(second);
  // With second gone and the other windows hidden, no window is in the foreground.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

// Counts overlapping matches too, since each search restarts one character after the last match.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(WindowTest, a_damaged_window_table_is_made_anew_with_the_windows_of_this_process_and_said_once) {
  HWND hidden = window(WS_POPUP, nullptr, u"hidden");
  HWND front = window(WS_POPUP | WS_VISIBLE, nullptr, u"front");
  ASSERT_EQ(GetForegroundWindow(), front);
  const std::vector<HWND> before = all_windows();
  // front, made last and shown, is both on top and in the foreground.
  ASSERT_EQ(before, (std::vector<HWND>{front, hidden}));
  const std::filesystem::path table = platform::window::windows_dir() / "table";
  // Each entry of table_damages writes the table file damaged in another way; every one must be
  // handled the same way.
  for (const platform::testing::TableDamage& damage : platform::testing::table_damages) {
    SCOPED_TRACE(damage.what);
    ::testing::internal::CaptureStderr();
    platform::testing::put_damaged(table, damage);
    // The first read after the damage rebuilds the table from this process's own windows, keeping
    // their order and the foreground.
    EXPECT_EQ(all_windows(), before);
    EXPECT_EQ(GetForegroundWindow(), front);
    EXPECT_EQ(title_of(front), u"front");
    EXPECT_EQ(all_windows(), before);
    // A window made now takes a handle no window had.
    HWND after = window_test::make_window();
    // The new handle compares above front, the newest handle before the damage.
    EXPECT_GT(after, front);
    EXPECT_EQ(all_windows().front(), after);
    DestroyWindow(after);
    EXPECT_EQ(all_windows(), before);
    EXPECT_LT(std::filesystem::file_size(table), 64u * 1024);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The rebuild is reported on stderr exactly once per damage, with the table's path followed by
    // what was wrong.
    EXPECT_EQ(count_of(said, "made anew"), 1u) << said;
    EXPECT_NE(said.find(table.string() + " " + damage.said), std::string::npos) << said;
  }
}

// A table or lock file that is a link, a folder or a FIFO leaves the device without a table,
// which is said, and nothing a link leads to is opened, made or changed.
TEST_F(WindowTest, a_table_or_lock_file_that_is_no_regular_file_is_refused_and_no_link_is_followed) {
  // A folder beside the device root that the links point into; afterwards it must hold only the
  // one file, unchanged.
  const std::filesystem::path outside = device_.root().parent_path() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "file") << "someone's file\n";
  struct Case {
    const char* what;
    const char* name;
    void (*make)(const std::filesystem::path& entry, const std::filesystem::path& outside);
    const char* said;
  };
  const Case cases[] = {
      {"the table a folder", "table",
       [](const std::filesystem::path& entry, const std::filesystem::path&) {
         std::filesystem::create_directory(entry);
       },
       "table is a folder, not a regular file"},
      {"the table a FIFO", "table",
       [](const std::filesystem::path& entry, const std::filesystem::path&) {
         ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
       },
       "table is a FIFO, not a regular file"},
      {"the table a link to a file", "table",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside / "file", entry);
       },
       "table is a symbolic link, not a regular file"},
      {"the table a link to nothing", "table",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         // A dangling link: outside/made-table does not exist, and the check after the loop shows
         // it was not created.
         std::filesystem::create_symlink(outside / "made-table", entry);
       },
       "table is a symbolic link, not a regular file"},
      {"the lock a link to nothing", "table.lock",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside / "made-lock", entry);
       },
       "table.lock is a symbolic link, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own device, so one case's bad entry does not carry into the next.
    platform::testing::TempDevice device;
    const std::filesystem::path entry = platform::window::windows_dir() / c.name;
    c.make(entry, outside);
    // The problem text names the entry's path and what kind of file it is.
    EXPECT_NE(platform::window::table::problem().find(entry.parent_path().string() + "/" + c.said), std::string::npos)
        << platform::window::table::problem();
    EXPECT_TRUE(platform::window::table::list().empty());
    SetLastError(0);
    EXPECT_EQ(window_test::make_window(), nullptr);
    // With no table, no window can be made, and the error is ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // Left as it was, not replaced.
    EXPECT_NE(std::filesystem::symlink_status(entry).type(), std::filesystem::file_type::regular);
  }
  std::vector<std::string> beyond;
  // Only the file put there before the loop remains in outside, with its text as written.
  for (const auto& found : std::filesystem::directory_iterator(outside)) beyond.push_back(found.path().filename());
  EXPECT_EQ(beyond, std::vector<std::string>{"file"});
  EXPECT_EQ(platform::testing::read_host(outside / "file"), "someone's file\n");
  std::filesystem::remove_all(outside);
}

// Each change writes its text beside the current one: across changes that lengthen and shorten
// the table, every version reads back exactly and the file keeps to a bounded size.
TEST_F(WindowTest, the_window_table_stays_exact_and_bounded_across_changes_of_every_length) {
  const std::filesystem::path table = platform::window::windows_dir() / "table";
  std::vector<HWND> made;
  std::uintmax_t largest_file = 0;
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 40; ++n) {
      // Title lengths run from 1 to 200; for n = 3 and round = 1, (111 + 11) % 200 + 1 = 123
      // characters of 'd'.
      const std::u16string title(static_cast<std::size_t>(1 + (n * 37 + round * 11) % 200), u'a' + n % 26);
      // Newest at the front, matching the order all_windows gives.
      made.insert(made.begin(), window(WS_POPUP, nullptr, title.c_str()));
      ASSERT_EQ(all_windows(), made);
      EXPECT_EQ(title_of(made.front()), title);
      largest_file = std::max(largest_file, std::filesystem::file_size(table));
    }
    while (!made.empty()) {
      // Destroyed oldest first, so the table shrinks by one line at a time and the bound is
      // checked while shrinking too.
      DestroyWindow(made.back());
      made.pop_back();
      ASSERT_EQ(all_windows(), made);
      largest_file = std::max(largest_file, std::filesystem::file_size(table));
    }
  }
  // Two versions of 40 windows with titles of up to 200 characters, and the header.
  EXPECT_LT(largest_file, 2 * 40 * (200 + 100) + 100);
}

// Each window is one line of tab-separated fields in this order, its texts escaped: the form
// every process of the device reads.
TEST_F(WindowTest, the_window_table_writes_each_window_as_one_tab_separated_line) {
  platform::window::WindowRecord record;
  // A handle at the top of 32 bits, which the table writes in decimal as 4294967280.
  record.handle = reinterpret_cast<HWND>(std::uintptr_t{0xFFFFFFF0});
  record.process = platform::window::this_process();
  record.thread_id = 4294967295u;
  record.style = WS_POPUP | WS_VISIBLE;
  record.ex_style = 0x80;
  record.owner = reinterpret_cast<HWND>(std::uintptr_t{0x10004});
  record.visible = true;
  record.enabled = false;
  record.class_name = u"Cl\tass%";
  record.title = u"T\u00e9\nx";
  ASSERT_TRUE(platform::window::table::publish(record, true, nullptr));

  const std::string text = platform::window::table::text();
  // Fields in order: handle, pid, start time, thread, style, owner, visible, enabled, class, title
  // and ex_style. The owner 0x10004 appears as 65540 and ex_style 0x80 as 128. Tab, percent and
  // newline are written as %09, %25 and %0A, and é as its UTF-8 bytes.
  const std::string expected =
      "window\t4294967280\t" + std::to_string(record.process.pid) + "\t" + std::to_string(record.process.start_time) +
      "\t4294967295\t" + std::to_string(WS_POPUP | WS_VISIBLE) + "\t65540\t1\t0\tCl%09ass%25\tT\xC3\xA9%0Ax\t128\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // The text begins with the next line, and also holds foreground and home lines besides the
  // window lines.
  EXPECT_EQ(text.rfind("next\t", 0), 0u) << text;
  EXPECT_NE(text.find("\nforeground\t4294967280\nhome\t0\n"), std::string::npos) << text;
}

TEST_F(WindowTest, a_top_level_window_the_full_disk_keeps_out_of_the_window_table_is_not_made) {
  HWND before = window();
  // Starts nonzero, so the check below shows that make_window really returned null.
  HWND refused = reinterpret_cast<HWND>(1);
  HWND child = nullptr;
  DWORD error = 0;
  {
    // Inside this scope the host disk is full, until full is destroyed at the closing brace.
    const platform::testing::HostDiskFull full;
    SetLastError(0);
    refused = window_test::make_window(window_test::recording_class, WS_POPUP | WS_VISIBLE, nullptr, u"unfindable");
    error = GetLastError();
    // A child is no entry of the table.
    child = window_test::make_window(window_test::recording_class, WS_CHILD | WS_VISIBLE, before, u"inside");
  }
  own(child);
  if (refused) own(refused);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(FindWindowW(nullptr, u"unfindable"), nullptr);
  // Only the window made before the disk filled is listed.
  EXPECT_EQ(all_windows(), (std::vector<HWND>{before}));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), before);

  // With room again windows are made and found as ever.
  HWND after = window(WS_POPUP, nullptr, u"findable");
  EXPECT_EQ(FindWindowW(nullptr, u"findable"), after);
}

// Counts the changes written to the device's window table from now on.
class TableWrites final {
 public:
  // Starts from the version at construction, so earlier writes are not counted.
  TableWrites() : seen_(platform::window::table::version()) {}

  // The writes since the last call.
  int take() {
    const std::uint64_t now = platform::window::table::version();
    // The difference between the current version and the last one seen; exchange stores the
    // current version for the next call.
    return static_cast<int>(now - std::exchange(seen_, now));
  }

 private:
  std::uint64_t seen_;
};

TEST_F(WindowTest, a_top_level_window_costs_the_device_s_table_one_write_when_made_and_one_when_destroyed) {
  // Handles come from the table a block at a time: the first window takes a block.
  DestroyWindow(window_test::make_window());
  window_test::drain_queue();
  const struct {
    const char* what;
    DWORD style;
    DWORD ex_style;
    bool over_another;
  } cases[] = {
      {"hidden", WS_POPUP, 0, false},
      {"shown", WS_POPUP | WS_VISIBLE, 0, false},
      {"shown over another window of the process", WS_POPUP | WS_VISIBLE, 0, true},
      {"shown, taking no activation", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, false},
  };
  namespace table = platform::window::table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND below =
        c.over_another ? window_test::make_window(window_test::recording_class, WS_POPUP | WS_VISIBLE) : nullptr;
    // Pending messages are handled before counting, so the counted writes come from the creation
    // alone.
    window_test::drain_queue();
    TableWrites writes;
    HWND made = CreateWindowExW(c.ex_style, window_test::recording_class, u"counted", c.style, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // Making the window, listing it on top and, when it activates, making it foreground cost one
    // write together.
    EXPECT_EQ(writes.take(), 1);
    // What other processes read is as before: the new window on top, in front when it took
    // the activation.
    const std::vector<platform::window::WindowRecord> listed = table::list();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().handle, made);
    // Only a visible window without WS_EX_NOACTIVATE takes the activation.
    const bool activated = (c.style & WS_VISIBLE) && !(c.ex_style & WS_EX_NOACTIVATE);
    EXPECT_EQ(table::foreground() == made, activated);
    EXPECT_EQ(GetActiveWindow() == made, activated);

    EXPECT_TRUE(DestroyWindow(made));
    // Destroying it is one write as well, and foreground and activation go back to the window
    // below, or to none.
    EXPECT_EQ(writes.take(), 1);
    EXPECT_FALSE(table::find(made));
    EXPECT_EQ(table::foreground(), below);
    EXPECT_EQ(GetActiveWindow(), below);
    if (below) {
      DestroyWindow(below);
      window_test::drain_queue();
    }
  }
}

// Returns FALSE once two windows have been seen, which stops the enumeration after the second.
BOOL stop_at_second(HWND window, LPARAM lParam) {
  auto* seen = reinterpret_cast<std::vector<HWND>*>(lParam);
  seen->push_back(window);
  return seen->size() < 2;
}

TEST_F(WindowTest, enum_windows_stops_when_the_callback_says_so) {
  window();
  window();
  window();
  std::vector<HWND> seen;
  // EnumWindows returns FALSE when the callback stopped it.
  EXPECT_FALSE(EnumWindows(stop_at_second, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WindowTest, a_dialog_window_with_a_title_needs_no_registered_class) {
  // #32770 is a class the device provides, so the window is made without any RegisterClassW.
  HWND dialog = window(WS_POPUP, nullptr, u"BellwickSettings", u"#32770");
  EXPECT_EQ(class_of(dialog), u"#32770");
  EXPECT_EQ(title_of(dialog), u"BellwickSettings");
  EXPECT_EQ(all_windows().front(), dialog);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.lpszClassName = u"#32770";
  // Registering that name as well is refused with 0.
  EXPECT_EQ(RegisterClassW(&window_class), 0);
}

TEST_F(WindowTest, window_procedure_can_be_read_replaced_and_chained) {
  HWND made = window();
  LONG_PTR original = GetWindowLongW(made, GWL_WNDPROC);
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(window_test::recording_procedure));
  EXPECT_EQ(SetWindowLongW(made, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW)), original);
  EXPECT_EQ(SendMessageW(made, WM_USER + 3, 0, 0), 0);  // DefWindowProcW answers 0
  // The saved address still reaches the old procedure through CallWindowProcW: WM_USER + 3 gives 6
  // there.
  EXPECT_EQ(CallWindowProcW(reinterpret_cast<WNDPROC>(original), made, WM_USER + 3, 0, 0), 6);
  SetLastError(0);
  // Index -16 is refused here, with 0 and ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongW(made, -16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WindowTest, window_calls_of_another_thread_are_refused) {
  HWND made = window();
  // On a thread that did not make the window, DestroyWindow is denied and DispatchMessageW returns
  // 0.
  std::thread([&] {
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(made));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    MSG message{made, WM_USER + 1, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageW(&message), 0);
  }).join();
  EXPECT_TRUE(IsWindow(made));
  // The Recorder saw nothing, so the dispatched message never reached the procedure.
  EXPECT_TRUE(Recorder::get().calls().empty());
}

TEST_F(WindowTest, windows_made_on_several_threads_get_distinct_handles) {
  constexpr int threads = 4;
  constexpr int per_thread = 25;
  std::vector<std::vector<HWND>> made(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value, so each worker fills only its own list, and the lists need no lock.
    workers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) made[t].push_back(window_test::make_window());
      for (HWND window : made[t]) DestroyWindow(window);
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::set<HWND> distinct;
  for (auto& list : made) distinct.insert(list.begin(), list.end());
  // 4 threads of 25 windows each give 100 distinct handles, none of them null.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * per_thread));
  EXPECT_EQ(distinct.count(nullptr), 0u);
  // Every worker destroyed its own windows, so none is left listed.
  EXPECT_TRUE(all_windows().empty());
}

TEST_F(WindowTest, the_wait_cursor_is_swapped_in_and_back) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  // Loading the same system cursor again gives the same handle.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
  HCURSOR before = GetCursor();
  // SetCursor returns the cursor it replaced.
  EXPECT_EQ(SetCursor(wait), before);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(GetCursor(), before);
  // 32647 lies among the system cursors' numbers but names none.
  EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(std::uintptr_t{32647})), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// A handle that the refusals and GetWindowThreadProcessId use as naming no window.
HWND const bogus = reinterpret_cast<HWND>(std::uintptr_t{0x7FFF0});

TEST_F(WindowTest, set_parent_moves_a_child_under_another_parent_or_makes_it_top_level_where_it_lies) {
  HWND first = window(WS_POPUP);
  HWND second = window(WS_POPUP);
  // first at 10, 20; the child at 5, 6 within it, 30 by 30.
  MoveWindow(first, 10, 20, 100, 100, FALSE);
  HWND child = window(WS_CHILD, first);
  MoveWindow(child, 5, 6, 30, 30, FALSE);
  HWND grandchild = window(WS_CHILD, child);

  // SetParent returns the former parent.
  EXPECT_EQ(SetParent(child, second), first);
  EXPECT_EQ(GetParent(child), second);
  // The refusals: a loop in the parent chain, a handle of no window on either side, and a
  // top-level window given a parent. None changes the child's parent.
  struct Refusal {
    const char* name;
    HWND window;
    HWND parent;
    DWORD error;
  } refusals[] = {
      {"under its own child", child, grandchild, ERROR_INVALID_PARAMETER},
      {"under itself", child, child, ERROR_INVALID_PARAMETER},
      {"under no window", child, bogus, ERROR_INVALID_WINDOW_HANDLE},
      {"a top-level window under a parent", first, second, ERROR_INVALID_PARAMETER},
      {"no window", bogus, second, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    SetLastError(0);
    EXPECT_EQ(SetParent(r.window, r.parent), nullptr);
    EXPECT_EQ(GetLastError(), r.error);
  }
  EXPECT_EQ(GetParent(child), second);

  // second now lies at 50, 60, so the child at 5, 6 within it becomes top-level at 55, 66 to 85,
  // 96.
  MoveWindow(second, 50, 60, 100, 100, FALSE);
  EXPECT_EQ(SetParent(child, nullptr), second);
  own(child);
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_EQ(GetParent(grandchild), child);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ(rect.left, 55);
  EXPECT_EQ(rect.top, 66);
  EXPECT_EQ(rect.right, 85);
  EXPECT_EQ(rect.bottom, 96);
  auto record = platform::window::table::find(child);
  ASSERT_TRUE(record);
  // In the table its style now has WS_POPUP in place of WS_CHILD.
  EXPECT_EQ(record->style & (WS_CHILD | WS_POPUP), WS_POPUP);
  EXPECT_EQ(all_windows().front(), child);
  // Already top-level, so there is no former parent to return.
  EXPECT_EQ(SetParent(child, nullptr), nullptr);  // top-level already

  // Another thread may not reparent the grandchild.
  std::thread([&] {
    SetLastError(0);
    EXPECT_EQ(SetParent(grandchild, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }).join();
}

TEST_F(WindowTest, find_window_matches_the_class_without_regard_to_case_and_the_title_exactly_top_first) {
  HWND older = window(WS_POPUP, nullptr, u"tray");
  HWND owned = window(WS_POPUP, older, u"menu");
  HWND newer = window(WS_POPUP, nullptr, u"tray");
  // A child titled inner, which FindWindowW must not find, since it is no top-level window.
  window(WS_CHILD, newer, u"inner");
  struct Case {
    const char* name;
    const char16_t* class_name;
    const char16_t* title;
    HWND found;
  } cases[] = {
      {"class and title", window_test::recording_class, u"tray", newer},
      {"the class in another case", u"WINDOWTESTRECORDING", u"menu", owned},
      {"any class", nullptr, u"menu", owned},
      {"any title", u"windowtestrecording", nullptr, newer},
      {"anything", nullptr, nullptr, newer},
      {"the title in another case", nullptr, u"TRAY", nullptr},
      {"a child is no top-level window", nullptr, u"inner", nullptr},
      {"another class", u"#32770", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindWindowW(c.class_name, c.title), c.found);
  }
  DestroyWindow(newer);
  // With newer gone, the older tray is the top match.
  EXPECT_EQ(FindWindowW(nullptr, u"tray"), older);
}

TEST_F(WindowTest, a_class_is_unregistered_only_once_no_window_uses_it) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_test::recording_procedure;
  window_class.lpszClassName = u"WindowTestPassing";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND made = window(WS_POPUP, nullptr, u"x", u"WindowTestPassing");
  SetLastError(0);
  // The lookup ignores case and finds the class, but a window still uses it.
  EXPECT_FALSE(UnregisterClassW(u"windowtestpassing", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

  DestroyWindow(made);
  EXPECT_TRUE(UnregisterClassW(u"windowtestpassing", nullptr));
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"WindowTestPassing", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  // Once unregistered, the class makes no windows until it is registered again.
  EXPECT_EQ(window_test::make_window(u"WindowTestPassing"), nullptr);
  EXPECT_NE(RegisterClassW(&window_class), 0);
  EXPECT_TRUE(UnregisterClassW(u"WindowTestPassing", nullptr));

  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"#32770", nullptr));  // the device's own
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(WindowTest, a_window_names_the_thread_that_made_it_and_its_process) {
  HWND here = window();
  DWORD process = 0;
  // Returns the thread that made the window and stores the process id through the pointer.
  EXPECT_EQ(GetWindowThreadProcessId(here, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());

  std::promise<HWND> made;
  std::promise<void> asked;
  DWORD maker = 0;
  std::thread other([&] {
    maker = GetCurrentThreadId();
    made.set_value(window_test::make_window());
    // The other thread stays alive until asked, so its window's thread is checked while that
    // thread still runs.
    asked.get_future().wait();
  });
  HWND there = made.get_future().get();
  // A null pointer for the process id is accepted.
  EXPECT_EQ(GetWindowThreadProcessId(there, nullptr), maker);
  asked.set_value();
  other.join();

  SetLastError(0);
  // For a handle of no window the result is 0, with ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(GetWindowThreadProcessId(bogus, &process), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
