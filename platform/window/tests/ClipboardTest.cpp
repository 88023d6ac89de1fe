/*
 * Checks the clipboard calls against a shared clipboard. It covers the calls that need the
 * clipboard open and the errors they set, who owns a block given to SetClipboardData, the limits
 * of 1 MiB per format and 4 MiB in all, one holder at a time across threads and processes, and
 * recovery from holders that ended and from a clipboard file that makes no sense. Blocks come from
 * LocalAlloc. The helpers fill them, read their text back and tell whether a handle is still a
 * live block. ClipboardProcessTest drives the "clip_user" test program one command line at a time,
 * reading one reply line for each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "win32/win32.h"

namespace {

using platform::testing::ChildProcess;

constexpr std::size_t mebibyte = std::size_t{1} << 20;

// Every byte is set to `fill`, so a round trip can check each byte ('d' in the size test).
HLOCAL block_of(std::size_t bytes, char fill = 'x') {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes);
  if (block && bytes > 0) std::memset(block, fill, bytes);
  return block;
}

// A terminated CF_UNICODETEXT block.
HLOCAL text_block(std::u16string_view text) {
  // One char16_t more than the text for the terminator, which LMEM_ZEROINIT supplies: "kept" takes
  // 10 bytes, of which 8 are copied.
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
  if (block) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
  return block;
}

std::u16string text_in(HANDLE block) {
  if (!block) return u"<none>";
  std::u16string text(static_cast<const char16_t*>(block), LocalSize(block) / sizeof(char16_t));
  // Cut at the first NUL, since the block also holds the terminator and possibly more.
  return text.substr(0, text.find(u'\0'));
}

// LocalSize is 0 both for a freed handle and for a block of no bytes; only ERROR_INVALID_HANDLE
// marks the handle as gone. The error is cleared first so that a stale one is not read.
bool live_block(HLOCAL block) {
  SetLastError(0);
  return LocalSize(block) != 0 || GetLastError() != ERROR_INVALID_HANDLE;
}

// Runs on a thread of its own and waits for it.
template <class Work>
void on_other_thread(Work&& work) {
  std::thread(std::forward<Work>(work)).join();
}

class ClipboardTest : public window_test::WindowFixture {
 protected:
  // Closes the clipboard even when a test stopped while holding it, so the next test can open it;
  // the failure when it is not open is ignored.
  void TearDown() override {
    CloseClipboard();
    WindowFixture::TearDown();
  }
};

TEST_F(ClipboardTest, calls_that_need_it_open_fail_without_it_and_leave_a_block_to_the_caller) {
  HLOCAL block = text_block(u"kept");
  struct Case {
    const char* call;
    std::function<bool()> succeeds;
  };
  // Each call is made while this thread does not have the clipboard open.
  const Case cases[] = {
      {"EmptyClipboard", [] { return EmptyClipboard() != FALSE; }},
      {"SetClipboardData", [block] { return SetClipboardData(CF_UNICODETEXT, block) != nullptr; }},
      {"GetClipboardData", [] { return GetClipboardData(CF_UNICODETEXT) != nullptr; }},
      {"CloseClipboard", [] { return CloseClipboard() != FALSE; }},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.succeeds()) << c.call;
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN) << c.call;
  }
  // The block refused by SetClipboardData is still the caller's and still readable; LocalFree
  // returns null when it frees it.
  EXPECT_EQ(text_in(block), u"kept");
  EXPECT_EQ(LocalFree(block), nullptr);
}

TEST_F(ClipboardTest, text_put_on_it_is_read_back_after_closing_and_its_copy_is_freed_at_the_close) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Seven characters, so the copy read back below is 8 char16_t with its terminator.
  HLOCAL given = text_block(u"h\u00e9llo \u20ac");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, given), given);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(live_block(given));  // the clipboard's to free, and freed at the close

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // without opening
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(text_in(got), u"h\u00e9llo \u20ac");
  EXPECT_EQ(LocalSize(got), 8 * sizeof(char16_t));   // with its terminator
  // Within one opening, the same format gives the same copy.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), got);  // one copy per opening
  SetLastError(0);
  // A format that is absent gives null without setting an error.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(CloseClipboard());
  // The copy handed out is freed when the clipboard closes.
  EXPECT_FALSE(live_block(got));
}

TEST_F(ClipboardTest, a_block_it_cannot_take_stays_the_callers_and_the_old_data_stays) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, text_block(u"before")));
  HLOCAL too_big = block_of(mebibyte + 1);
  HLOCAL fine = text_block(u"never");
  // Freed last, so that no block made here can take its address again.
  HLOCAL freed = block_of(8);
  LocalFree(freed);
  char not_local[8] = {};
  struct Case {
    const char* what;
    UINT format;
    HANDLE block;
    DWORD error;
  };
  // Each case is refused with its own error, and none of them disturbs the text already held.
  const Case cases[] = {{"no block", CF_UNICODETEXT, nullptr, ERROR_INVALID_PARAMETER},
                        {"a freed block", CF_UNICODETEXT, freed, ERROR_INVALID_HANDLE},
                        {"memory that is no local block", CF_UNICODETEXT, not_local, ERROR_INVALID_HANDLE},
                        {"more than a format holds", CF_UNICODETEXT, too_big, ERROR_NOT_ENOUGH_MEMORY},
                        {"format 0", 0, fine, ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(c.format, c.block), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The refused block keeps its full size and is freed by the caller below.
  EXPECT_EQ(LocalSize(too_big), mebibyte + 1);
  EXPECT_EQ(text_in(fine), u"never");
  EXPECT_EQ(text_in(GetClipboardData(CF_UNICODETEXT)), u"before");
  LocalFree(too_big);
  LocalFree(fine);
}

TEST_F(ClipboardTest, formats_of_no_bytes_and_of_the_largest_size_round_trip) {
  // 0 bytes, 1 byte and 1 MiB, the most a format holds (one byte more is refused above).
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, mebibyte}) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_DIB, block_of(bytes, 'd')), nullptr) << bytes << " bytes";
    ASSERT_TRUE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr) << bytes << " bytes";
    ASSERT_EQ(LocalSize(got), bytes);
    const auto* data = static_cast<const char*>(got);
    EXPECT_TRUE(std::all_of(data, data + bytes, [](char c) { return c == 'd'; })) << bytes << " bytes";
    ASSERT_TRUE(CloseClipboard());
  }
}

TEST_F(ClipboardTest, the_whole_clipboard_holds_four_mebibytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Four formats of 1 MiB each fill the 4 MiB, so a fifth of a single byte is refused.
  for (UINT format : {CF_TEXT, CF_BITMAP, CF_DIB, CF_RIFF})
    ASSERT_NE(SetClipboardData(format, block_of(mebibyte)), nullptr) << "format " << format;
  HLOCAL fifth = block_of(1);
  SetLastError(0);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, fifth), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  LocalFree(fifth);
  // A format replaced counts once.
  EXPECT_NE(SetClipboardData(CF_DIB, block_of(mebibyte, 'n')), nullptr);
  // The replacement's data is what the format now holds.
  EXPECT_EQ(static_cast<const char*>(GetClipboardData(CF_DIB))[0], 'n');
}

TEST_F(ClipboardTest, another_thread_cannot_open_it_while_one_holds_it) {
  HWND holder_window = window();
  ASSERT_TRUE(OpenClipboard(holder_window));
  ASSERT_TRUE(OpenClipboard(holder_window));  // the holder may open it again
  EXPECT_EQ(GetOpenClipboardWindow(), holder_window);
  on_other_thread([] {
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    // A thread that does not hold the clipboard cannot close it either.
    EXPECT_FALSE(CloseClipboard());
  });
  EXPECT_TRUE(CloseClipboard());  // one close ends the opening
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  on_other_thread([] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
  });
}

TEST_F(ClipboardTest, a_thread_that_ended_holding_it_does_not_lock_it) {
  on_other_thread([] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // The thread ends with the clipboard still open.
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, text_block(u"left behind")));
  });
  // The ending thread's hold is gone, but the data it set stays.
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(text_in(GetClipboardData(CF_UNICODETEXT)), u"left behind");
}

TEST_F(ClipboardTest, empty_drops_every_format_and_makes_the_opener_the_owner) {
  HWND owner = window();
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, text_block(u"a")));
  HANDLE dib = SetClipboardData(CF_DIB, block_of(4));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(GetClipboardOwner(), owner);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(live_block(dib));  // what the clipboard held went with the emptying
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
  // The owner stays after the close.
  EXPECT_EQ(GetClipboardOwner(), owner);

  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Emptied while opened with no window, the clipboard has no owner.
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, text_block(u"no owner needed")), nullptr);
  EXPECT_TRUE(CloseClipboard());

  SetLastError(0);
  // Opening for a handle that is no window fails.
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(std::uintptr_t{0x7FFF0})));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ClipboardTest, a_clipboard_file_that_makes_no_sense_is_an_empty_clipboard) {
  // Writes a clipboard file that the clipboard cannot make sense of: it must read as empty, with
  // no format and no holder.
  std::ofstream(device_.state() / "clipboard", std::ios::binary)
      << "bellwick-clipboard 1\nholder 1 2 3\nformat 13 9999\nab";
  EXPECT_FALSE(IsClipboardFormatAvailable(13));
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
}

class ClipboardProcessTest : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    // Started after the base SetUp, so that the child program runs on a device that is already set
    // up.
    other_.emplace(std::vector<std::string>{platform::testing::test_program("clip_user")});
  }
  // The other program's answer to a command.
  std::string other(const std::string& command) {
    // One command line out, one reply line back.
    EXPECT_TRUE(other_->write_input(command + "\n"));
    return other_->read_line();
  }

  std::optional<ChildProcess> other_;
};

TEST_F(ClipboardProcessTest, two_processes_share_one_clipboard_and_one_holder) {
  ASSERT_EQ(other("open"), "ok");
  SetLastError(0);
  // While the other process holds the clipboard, this one is refused.
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(other("empty"), "ok");
  // The child is given UTF-8 text, and the text is read back below as UTF-16.
  ASSERT_EQ(other("put from the other program \xE2\x82\xAC"), "ok");
  ASSERT_EQ(other("close"), "ok");

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(other("open"), "fail " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_EQ(text_in(GetClipboardData(CF_UNICODETEXT)), u"from the other program \u20ac");
  EXPECT_EQ(GetClipboardOwner(), nullptr);  // emptied by another program
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, text_block(u"h\u00e9llo back")));
  ASSERT_TRUE(CloseClipboard());

  ASSERT_EQ(other("open"), "ok");
  // The child reports our UTF-16 text back in UTF-8.
  EXPECT_EQ(other("get"), "text h\xC3\xA9llo back");
  EXPECT_EQ(other("close"), "ok");
}

TEST_F(ClipboardProcessTest, a_process_that_died_holding_it_does_not_lock_it) {
  ASSERT_EQ(other("open"), "ok");
  ASSERT_FALSE(OpenClipboard(nullptr));
  other_->kill();
  ASSERT_TRUE(other_->wait_exit());
  // The killed process's hold ends with it, so the clipboard can be opened again.
  EXPECT_TRUE(OpenClipboard(nullptr));
}

}  // namespace
