// The clipboard reader and writer: each format index lands on its platform format, the
// clipboard is given back when they go, another program holding it open leaves everything
// as it was, and a block the clipboard refuses is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "skin/controls/Clipboard.h"

namespace {

using skinner::ClipboardFormat;
using skinner::ClipboardReader;
using skinner::ClipboardWriter;

// Whether another thread of this process could open the clipboard now.
bool another_thread_can_open() {
  // The probe runs on a fresh thread because that open fails while another thread holds the
  // clipboard; a successful open is closed at once, so the probe leaves nothing held.
  bool opened = false;
  std::thread([&] {
    opened = OpenClipboard(nullptr) != FALSE;
    if (opened) CloseClipboard();
  }).join();
  return opened;
}

std::optional<std::string> raw_data(UINT format) {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> bytes;
  // The handle is read as the block's address, and LocalSize gives the block's full length, so any
  // extra trailing bytes would make the comparison fail.
  if (HANDLE block = GetClipboardData(format)) bytes = std::string(static_cast<const char*>(block), LocalSize(block));
  CloseClipboard();
  return bytes;
}

void write(ClipboardFormat format, const std::string& bytes, bool empty_first) {
  // The block reaches the clipboard only when the writer goes out of scope at the end of this
  // function, which is why the reads after each write see the data.
  ClipboardWriter writer(format, bytes.size(), empty_first);
  ASSERT_TRUE(writer.has_block());
  std::memcpy(writer.data(), bytes.data(), bytes.size());
}

class ClipboardTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

TEST_F(ClipboardTest, each_format_index_writes_and_reads_its_platform_format) {
  struct Case {
    ClipboardFormat format;
    UINT platform_format;
    std::string bytes;
  };
  // The byte strings include their terminators, so the reader's size must match the written size
  // exactly, zeros included.
  const Case cases[] = {
      {ClipboardFormat::DIB, CF_DIB, std::string("BM\0\1", 4)},
      {ClipboardFormat::RIFF, CF_RIFF, "RIFF...."},
      {ClipboardFormat::TEXT, CF_TEXT, std::string("text\0", 5)},
      {ClipboardFormat::UNICODE_TEXT, CF_UNICODETEXT, std::string("t\0x\0\0\0", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform_format);
    write(c.format, c.bytes, true);
    EXPECT_EQ(raw_data(c.platform_format), c.bytes);
    const ClipboardReader reader(c.format);
    ASSERT_TRUE(reader.has_data());
    EXPECT_EQ(reader.size(), c.bytes.size());
    EXPECT_EQ(std::string(static_cast<const char*>(reader.data()), reader.size()), c.bytes);
  }
}

TEST_F(ClipboardTest, the_writer_empties_the_clipboard_only_when_asked) {
  write(ClipboardFormat::TEXT, "one", true);
  // Without emptying first, the CF_TEXT written just before stays beside the new format.
  write(ClipboardFormat::UNICODE_TEXT, std::string("t\0\0\0", 4), false);
  EXPECT_EQ(raw_data(CF_TEXT), "one");
  write(ClipboardFormat::UNICODE_TEXT, std::string("u\0\0\0", 4), true);
  EXPECT_EQ(raw_data(CF_TEXT), std::nullopt);
  EXPECT_EQ(raw_data(CF_UNICODETEXT), std::string("u\0\0\0", 4));
}

TEST_F(ClipboardTest, reader_and_writer_hold_the_clipboard_only_while_they_live) {
  {
    const ClipboardReader reader(ClipboardFormat::UNICODE_TEXT);
    // Even with no data of the format, the reader keeps the clipboard open for as long as it
    // lives.
    EXPECT_FALSE(reader.has_data());
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_FALSE(another_thread_can_open());
  }
  EXPECT_TRUE(another_thread_can_open());
  {
    const ClipboardWriter writer(ClipboardFormat::UNICODE_TEXT, 2, true);
    EXPECT_FALSE(another_thread_can_open());
  }
  EXPECT_TRUE(another_thread_can_open());
}

TEST_F(ClipboardTest, a_clipboard_another_program_holds_open_is_neither_read_nor_written) {
  write(ClipboardFormat::UNICODE_TEXT, std::string("a\0\0\0", 4), true);
  // The child program opens the clipboard and prints "open" once it holds it; closing its input
  // lets it close the clipboard and exit.
  platform::testing::ChildProcess holder({std::string(BELLWICK_TEST_PROGRAMS) + "/clipboard_holder"});
  ASSERT_EQ(holder.read_line(), "open");
  {
    const ClipboardReader reader(ClipboardFormat::UNICODE_TEXT);
    EXPECT_FALSE(reader.has_data());
  }
  {
    const ClipboardWriter writer(ClipboardFormat::UNICODE_TEXT, 4, true);
    EXPECT_FALSE(writer.has_block());
    // A writer that could not open the clipboard exposes no block at all.
    EXPECT_EQ(writer.data(), nullptr);
  }
  holder.close_input();
  EXPECT_EQ(holder.exit_code(), 0);
  // Neither the refused reader nor the refused writer touched the data written before the child
  // took the clipboard.
  EXPECT_EQ(raw_data(CF_UNICODETEXT), std::string("a\0\0\0", 4));
}

TEST_F(ClipboardTest, a_block_the_clipboard_refuses_is_freed_and_the_clipboard_given_back) {
  HLOCAL block = nullptr;
  {
    // More than one format may hold.
    const ClipboardWriter writer(ClipboardFormat::UNICODE_TEXT, std::size_t{2} << 20, true);
    ASSERT_TRUE(writer.has_block());
    // The handle is kept past the writer's life, so the test can check afterwards that it was
    // freed.
    block = writer.data();
    EXPECT_EQ(LocalSize(block), std::size_t{2} << 20);
  }
  // LocalSize reports 0 for a handle that is no longer a live block.
  EXPECT_EQ(LocalSize(block), 0u);  // no longer a live block
  EXPECT_TRUE(another_thread_can_open());
  EXPECT_EQ(raw_data(CF_UNICODETEXT), std::nullopt);
}

}  // namespace
