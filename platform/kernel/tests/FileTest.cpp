/*
 * Drives the emulated file API against a TempDevice: opening, reading and writing, seeking,
 * sharing, deleting, moving, copying, folders, attributes and times. Each test writes host files
 * with write_host, calls the API with device paths, and checks both GetLastError and the host
 * bytes it reads back with read_host. open_file sets a sentinel last error before each open, so a
 * call that does not set the error is caught. ScopedHandle releases share locks when a case ends.
 * The sharing tests run a second open in the same process, across racing threads, and in a child
 * process that runs the files_hold_open helper.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/StorageTestHooks.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::read_host;
using platform::testing::TempDevice;
using platform::testing::write_host;
using platform::testing::test_program;

// Sentinel placed in the last-error slot before a call. Cases that expect ERROR_SUCCESS fail if
// the call leaves this value in place, so success must set the code itself.
constexpr DWORD kUnsetError = 0xBADC0DE;

// Copies the view into a std::u16string so that CreateFileW gets a NUL-terminated path. The
// attributes and the random-access flag are the same for every test open.
HANDLE open_file(std::u16string_view path, DWORD access, DWORD share, DWORD disposition) {
  SetLastError(kUnsetError);
  return CreateFileW(std::u16string(path).c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
}

// Closes at the end of the scope, so a failed assertion leaves no share lock behind.
class ScopedHandle final {
 public:
  // Takes ownership of the handle. INVALID_HANDLE_VALUE means nothing is owned.
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Can be called more than once: the handle is reset after closing, so the destructor does not
  // close it again. Tests call this early to drop a share lock before a retry or a host read.
  void close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  // Holds INVALID_HANDLE_VALUE when nothing is owned.
  HANDLE handle_;
};

// A single ReadFile of up to 4096 bytes from the current position. The result is resized to the
// bytes read, so at end of file it returns "".
std::string read_all(HANDLE file) {
  std::string content(4096, '\0');
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr));
  content.resize(read);
  return content;
}

// A fatal assertion inside a helper returns only from the helper, so the calling test goes on
// after a failed write.
void write_text(HANDLE file, std::string_view text) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  ASSERT_EQ(written, text.size());
}

std::u16string u16(const std::string& text) { return platform::utf8_to_utf16(text); }

// Each case uses its own file name under My Documents, so the earlier cases leave nothing in the
// way of later ones.
TEST(FileOpen, each_disposition_creates_keeps_or_empties_as_the_device_does) {
  TempDevice device;
  struct Case {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* content_after;  // nullptr: no file afterwards
  };
  const Case cases[] = {
      {"create_new_missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create_new_existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {"create_always_missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"create_always_existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"open_existing_missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open_existing_existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {"open_always_missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open_always_existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate_existing_missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate_existing_existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path host = device.host("\\My Documents\\" + std::string(c.name));
    // The "old" content shows whether the disposition kept the existing file or emptied it.
    if (c.exists) write_host(host, "old");
    ScopedHandle file(open_file(u"\\My Documents\\" + u16(c.name), GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
    EXPECT_EQ(file.valid(), c.opens);
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file but report ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), c.error);
    // Closed before the host checks, so any emptying is done and the lock is gone.
    file.close();
    EXPECT_EQ(fs::exists(host), c.content_after != nullptr);
    if (c.content_after) {
      EXPECT_EQ(read_host(host), c.content_after);
    }
  }
}

// Both a folder that does not exist and a file used as a folder give ERROR_PATH_NOT_FOUND.
TEST(FileOpen, a_missing_folder_is_path_not_found_for_every_disposition) {
  TempDevice device;
  write_host(device.host("\\My Documents\\plain.txt"), "x");
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
    SCOPED_TRACE(disposition);
    for (const char16_t* path : {u"\\No Such Folder\\x.txt", u"\\My Documents\\plain.txt\\x.txt"}) {
      ScopedHandle file(open_file(path, GENERIC_WRITE, 0, disposition));
      EXPECT_FALSE(file.valid());
      EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
  }
  // The creating dispositions must not have made the missing folder on the way.
  EXPECT_FALSE(fs::exists(device.fs() / "No Such Folder"));
}

TEST(FileOpen, names_the_device_cannot_hold_and_folders_are_refused) {
  TempDevice device;
  const struct {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"\\My Documents\\a*b.txt", ERROR_INVALID_NAME}, {u"\\My Documents\\a:b.txt", ERROR_INVALID_NAME},
      {u"\\..\\outside.txt", ERROR_INVALID_NAME},       {u"C:\\x.txt", ERROR_INVALID_NAME},
      {u"\\My Documents", ERROR_ACCESS_DENIED},         {u"\\", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    ScopedHandle file(open_file(c.path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS));
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The refused "..\\outside.txt" must not have created a file beside fs.
  EXPECT_FALSE(fs::exists(device.root() / "outside.txt"));
}

TEST(FileOpen, existing_names_are_found_whatever_their_case_and_new_names_keep_theirs) {
  TempDevice device;
  write_host(device.host("\\Windows\\a.txt"), "lower");
  for (const char16_t* path : {u"\\WINDOWS\\A.TXT", u"/windows/a.TXT", u"windows\\A.txt", u"\\\\Windows//a.txt"}) {
    SCOPED_TRACE(platform::utf16_to_utf8(path));
    ScopedHandle file(open_file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(read_all(file.get()), "lower");
  }
  // The existing folder is found as "Windows", while the new file keeps the spelling it was given.
  ScopedHandle created(open_file(u"\\WINDOWS\\New File.Txt", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(created.valid());
  EXPECT_TRUE(fs::exists(device.fs() / "Windows" / "New File.Txt"));
  EXPECT_FALSE(fs::exists(device.fs() / "WINDOWS"));
}

TEST(FileReadWrite, reads_writes_and_moves_the_position_within_and_beyond_the_end) {
  TempDevice device;
  ScopedHandle file(open_file(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(file.valid());
  write_text(file.get(), "hello world");
  // The file is 11 bytes, so -5 from FILE_END gives position 6, at the start of "world".
  EXPECT_EQ(SetFilePointer(file.get(), -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(read_all(file.get()), "world");
  EXPECT_EQ(read_all(file.get()), "");  // at the end: success with nothing read

  // Seeking past the end is allowed. The one-byte write at 20 makes the size 21, and bytes 11 to
  // 19 (9 bytes) read back as zeros.
  EXPECT_EQ(SetFilePointer(file.get(), 20, nullptr, FILE_BEGIN), 20u);
  write_text(file.get(), "!");
  EXPECT_EQ(GetFileSize(file.get(), nullptr), 21u);
  EXPECT_EQ(read_host(device.host("\\data.bin")), std::string("hello world") + std::string(9, '\0') + "!");

  EXPECT_EQ(SetFilePointer(file.get(), 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(file.get()));
  // Preset to 7 so the test can see GetFileSize overwrite the high part with 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file.get(), &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(FlushFileBuffers(file.get()));
  EXPECT_EQ(read_host(device.host("\\data.bin")), "hello");
}

// The position is 2 and the size is 6, so -7 gives -7 from FILE_BEGIN, -5 from FILE_CURRENT and -1
// from FILE_END. All three are negative.
TEST(FileReadWrite, a_seek_before_the_start_fails_and_leaves_the_position) {
  TempDevice device;
  ScopedHandle file(open_file(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  write_text(file.get(), "abcdef");
  ASSERT_EQ(SetFilePointer(file.get(), 2, nullptr, FILE_BEGIN), 2u);
  for (DWORD method : {FILE_BEGIN, FILE_CURRENT, FILE_END}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(SetFilePointer(file.get(), -7, nullptr, method), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // A zero move from FILE_CURRENT reads the position back, showing that the failed seek left it
    // at 2.
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 2u);
  }
  // Move method 3 is none of the three defined methods.
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileReadWrite, a_high_part_reaches_positions_past_four_gigabytes) {
  TempDevice device;
  ScopedHandle file(open_file(u"\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  LONG high = 1;
  // A high part of 1 with a low part of 16 is position 2^32 + 16. The low part comes back as the
  // result and the high part stays 1.
  EXPECT_EQ(SetFilePointer(file.get(), 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // Without a high part the answer would not fit: refused, position kept.
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  high = -1;  // -32 as one 64-bit distance
  // 2^32 + 16 - 32 = 2^32 - 16, which is low 0xFFFFFFF0 and high 0. A valid low part can look like
  // a failure value, so the ERROR_SUCCESS check is what tells success apart.
  EXPECT_EQ(SetFilePointer(file.get(), -32, &high, FILE_CURRENT), 0xFFFFFFF0u);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

// The reader and the writer share both reading and writing, so both opens are granted and only
// their access rights are tested.
TEST(FileReadWrite, calls_outside_the_handle_access_or_on_bad_handles_fail) {
  TempDevice device;
  write_host(device.host("\\data.bin"), "content");
  ScopedHandle reader(open_file(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  ScopedHandle writer(open_file(u"\\data.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid() && writer.valid());
  char buffer[4];
  // Preset to 99 so the test sees a failed WriteFile reset the count to 0.
  DWORD count = 99;
  EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(SetEndOfFile(reader.get()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(writer.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A handle value that has been closed must be rejected, just as INVALID_HANDLE_VALUE and null
  // are.
  HANDLE closed = open_file(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_TRUE(CloseHandle(closed));
  for (HANDLE bad : {closed, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
    EXPECT_FALSE(ReadFile(bad, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(bad, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // None of the refused calls may have changed the file.
  EXPECT_EQ(read_host(device.host("\\data.bin")), "content");
}

// Short names that keep the share table readable.
constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

// A second open is granted when its access is within the first open's share and the first open's
// access is within its own share. Example: W/SR then R/SR is refused, because the second open does
// not share the write the first holds. R/SR|SW then W/SR is granted, because the first open shares
// writing and the second still shares the first open's reading.
TEST(FileShare, a_second_open_is_granted_only_when_both_share_modes_allow_it) {
  TempDevice device;
  write_host(device.host("\\shared.txt"), "data");
  const struct {
    const char* name;
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
  } cases[] = {
      {"two writers sharing reading", W, SR, W, SR, false},
      {"two readers", R, SR, R, SR, true},
      {"a reader that does not share writing, after a writer", W, SR, R, SR, false},
      {"a reader that shares writing, after a writer", W, SR, R, SR | SW, true},
      {"a writer, after a reader that does not share writing", R, SR, W, SR | SW, false},
      {"a writer that denies writing, after a reader that shares it", R, SR | SW, W, SR, true},
      {"a reader, after an open that shares nothing", R, 0, R, SR | SW, false},
      {"two writers that share writing", W, SW, W, SW, true},
      {"two readers and writers that share everything", R | W, SR | SW, R | W, SR | SW, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedHandle first(open_file(u"\\shared.txt", c.first_access, c.first_share, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    // The second open spells the name differently, so the share check must follow the resolved
    // file, not the spelling.
    ScopedHandle second(open_file(u"\\SHARED.TXT", c.second_access, c.second_share, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      // Closing the first open must lift the refusal. The retry checks that the refusal was caused
      // by the share modes and not by the case.
      first.close();
      ScopedHandle retry(open_file(u"\\shared.txt", c.second_access, c.second_share, OPEN_EXISTING));
      EXPECT_TRUE(retry.valid()) << "the refusal must end with the first open";
    }
  }
}

TEST(FileShare, a_refused_open_never_empties_or_removes_the_file) {
  TempDevice device;
  // The holder writes and shares only reading.
  ScopedHandle holder(open_file(u"\\Windows\\log.txt", W, SR, CREATE_ALWAYS));
  write_text(holder.get(), "keep");
  // Both of these dispositions would empty the file. They must be refused before any emptying
  // happens, which the host read further on confirms.
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    ScopedHandle second(open_file(u"\\Windows\\LOG.txt", W, SR, disposition));
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  write_host(device.host("\\Windows\\other.txt"), "other");
  const struct {
    const char* name;
    BOOL (*call)();
  } name_operations[] = {
      {"delete", [] { return DeleteFileW(u"\\Windows\\log.txt"); }},
      {"move away", [] { return MoveFileExW(u"\\Windows\\log.txt", u"\\Windows\\moved.txt", 0); }},
      {"replace it",
       [] { return MoveFileExW(u"\\Windows\\other.txt", u"\\Windows\\log.txt", MOVEFILE_REPLACE_EXISTING); }},
      {"copy over it", [] { return CopyFileW(u"\\Windows\\other.txt", u"\\Windows\\log.txt", FALSE); }},
  };
  // Delete, move, replace and copy-over on a name held open without delete sharing all fail with
  // ERROR_SHARING_VIOLATION.
  for (const auto& operation : name_operations) {
    SCOPED_TRACE(operation.name);
    EXPECT_FALSE(operation.call());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(read_host(device.host("\\Windows\\log.txt")), "keep");
  EXPECT_EQ(read_host(device.host("\\Windows\\other.txt")), "other");
  holder.close();
  // Once the holder is closed, the same delete succeeds.
  EXPECT_TRUE(DeleteFileW(u"\\Windows\\log.txt"));
}

// Each writer asks for write access while sharing only reading, which shuts out any other writer.
// The barrier lines up the six opens, and forty rounds give the race room to show up.
TEST(FileShare, of_writers_racing_for_one_file_exactly_one_gets_it) {
  TempDevice device;
  write_host(device.host("\\race.txt"), "x");
  constexpr int kWriters = 6;
  for (int round = 0; round < 40; ++round) {
    std::barrier start(kWriters);
    std::atomic<int> granted{0};
    std::vector<std::thread> writers;
    std::vector<HANDLE> handles(kWriters, INVALID_HANDLE_VALUE);
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        start.arrive_and_wait();
        handles[i] = open_file(u"\\race.txt", W, SR, OPEN_EXISTING);
        if (handles[i] != INVALID_HANDLE_VALUE) ++granted;
      });
    }
    // Handles are closed after the joins and before the assertion, so each round begins with the
    // file unheld.
    for (std::thread& writer : writers) writer.join();
    for (HANDLE handle : handles)
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    ASSERT_EQ(granted.load(), 1) << "round " << round;
  }
}

class FileShareAcrossProcesses : public ::testing::Test {
 protected:
  TempDevice device_;
  // Path of the helper program. From the tests below, the helper takes a device path, an access
  // string and a share string, prints "open" once it holds the file, and exits when its input is
  // closed.
  const std::string holder_ = test_program("files_hold_open");
};

TEST_F(FileShareAcrossProcesses, a_writer_in_another_process_keeps_out_writers_until_it_exits) {
  write_host(device_.host("\\My Documents\\Bellwick.exe.txt"), "resident");
  ChildProcess child({holder_, "\\My Documents\\Bellwick.exe.txt", "w", "r"});
  ASSERT_TRUE(child.started());
  // Waiting for "open" makes sure the child holds the lock before this process probes it.
  ASSERT_EQ(child.read_line(), "open");

  for (DWORD disposition : {OPEN_ALWAYS, CREATE_ALWAYS}) {
    ScopedHandle second(open_file(u"\\my documents\\BELLWICK.EXE.TXT", W, SR, disposition));
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  // The refused CREATE_ALWAYS must not have emptied the child's file.
  EXPECT_EQ(read_host(device_.host("\\My Documents\\Bellwick.exe.txt")), "resident");
  {
    ScopedHandle reader(open_file(u"\\My Documents\\Bellwick.exe.txt", R, SR | SW, OPEN_EXISTING));
    EXPECT_TRUE(reader.valid()) << "a reader that shares writing may follow the log";
  }

  // Closing the child's input lets it exit normally. The exit status 0 and the later CREATE_ALWAYS
  // open show that the lock went away with the child.
  child.close_input();
  int status = 0;
  ASSERT_TRUE(child.wait_exit(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ScopedHandle after(open_file(u"\\My Documents\\Bellwick.exe.txt", W, SR, CREATE_ALWAYS));
  EXPECT_TRUE(after.valid());
}

TEST_F(FileShareAcrossProcesses, a_killed_holder_releases_the_file) {
  // The "-" share argument leaves nothing shared, so even a reader that shares everything is
  // refused.
  ChildProcess child({holder_, "\\held.txt", "rw", "-"});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.read_line(), "open");
  ScopedHandle refused(open_file(u"\\held.txt", R, SR | SW, OPEN_EXISTING));
  EXPECT_FALSE(refused.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  child.kill();
  int status = 0;
  ASSERT_TRUE(child.wait_exit(&status));
  EXPECT_TRUE(WIFSIGNALED(status));
  // After the kill, even an open that shares nothing succeeds, so the lock does not depend on the
  // holder closing cleanly.
  ScopedHandle after(open_file(u"\\held.txt", R | W, 0, OPEN_EXISTING));
  EXPECT_TRUE(after.valid());
}

TEST_F(FileShareAcrossProcesses, the_other_process_is_refused_while_this_one_writes) {
  ScopedHandle writer(open_file(u"\\Windows\\status.ini", W, SR, CREATE_ALWAYS));
  ASSERT_TRUE(writer.valid());
  // The roles are reversed and the name is spelled in another case. The child's open is refused,
  // so it prints an error line instead of "open".
  ChildProcess child({holder_, "\\WINDOWS\\STATUS.INI", "w", "r"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.read_line(), "error 32");
  ASSERT_TRUE(child.wait_exit());
}

TEST(FileDelete, fails_with_the_device_error_for_what_cannot_be_deleted) {
  TempDevice device;
  write_host(device.host("\\Windows\\locked.txt"), "x");
  // Leaves the file readable but not writable, which the device reports as ERROR_ACCESS_DENIED on
  // delete.
  fs::permissions(device.host("\\Windows\\locked.txt"), fs::perms::owner_read | fs::perms::group_read);
  const struct {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"\\Windows\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"\\Nowhere\\missing.txt", ERROR_PATH_NOT_FOUND},
      {u"\\Windows", ERROR_ACCESS_DENIED},
      {u"\\Windows\\locked.txt", ERROR_ACCESS_DENIED},
      {u"\\Windows\\bad|name.txt", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    EXPECT_FALSE(DeleteFileW(c.path));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(fs::exists(device.host("\\Windows\\locked.txt")));
  write_host(device.host("\\Windows\\gone.txt"), "x");
  // The delete finds gone.txt ignoring case.
  EXPECT_TRUE(DeleteFileW(u"\\WINDOWS\\GONE.TXT"));
  EXPECT_FALSE(fs::exists(device.host("\\Windows\\gone.txt")));
}

TEST(FileMove, moves_renames_and_replaces_only_when_asked) {
  TempDevice device;
  write_host(device.host("\\My Documents\\a.txt"), "A");
  write_host(device.host("\\My Documents\\b.txt"), "B");
  // The target is found ignoring case as the existing b.txt. Without MOVEFILE_REPLACE_EXISTING the
  // move fails and B is kept.
  EXPECT_FALSE(MoveFileExW(u"\\My Documents\\a.txt", u"\\my documents\\B.TXT", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read_host(device.host("\\My Documents\\b.txt")), "B");

  EXPECT_TRUE(MoveFileExW(u"\\My Documents\\a.txt", u"\\my documents\\B.TXT", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(device.host("\\My Documents\\a.txt")));
  // The replaced file keeps its host name b.txt and now holds A.
  EXPECT_EQ(read_host(device.host("\\My Documents\\b.txt")), "A");

  EXPECT_TRUE(MoveFileExW(u"\\my documents\\b.txt", u"\\Windows\\c.txt", 0));
  EXPECT_EQ(read_host(device.host("\\Windows\\c.txt")), "A");

  // The same name in other letters takes the new spelling.
  EXPECT_TRUE(MoveFileExW(u"\\Windows\\c.txt", u"\\WINDOWS\\C.Txt", 0));
  EXPECT_TRUE(fs::exists(device.fs() / "Windows" / "C.Txt"));
  EXPECT_FALSE(fs::exists(device.fs() / "Windows" / "c.txt"));

  fs::create_directories(device.host("\\My Documents\\Old\\Inner"));
  // A folder moves with its contents, and its source name is found ignoring case.
  EXPECT_TRUE(MoveFileExW(u"\\My Documents\\old", u"\\My Documents\\New", 0));
  EXPECT_TRUE(fs::is_directory(device.host("\\My Documents\\New\\Inner")));
}

TEST(FileMove, fails_with_the_device_error_for_what_cannot_be_moved) {
  TempDevice device;
  write_host(device.host("\\a.txt"), "A");
  write_host(device.host("\\locked.txt"), "L");
  fs::permissions(device.host("\\locked.txt"), fs::perms::owner_read);
  const struct {
    const char16_t* from;
    const char16_t* to;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {u"\\missing.txt", u"\\b.txt", 0, ERROR_FILE_NOT_FOUND},
      {u"\\a.txt", u"\\Nowhere\\b.txt", 0, ERROR_PATH_NOT_FOUND},
      {u"\\a.txt", u"\\locked.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\a.txt", u"\\Windows", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\a.txt", u"\\b?.txt", 0, ERROR_INVALID_NAME},
      {u"\\a.txt", u"\\b.txt", 0x2, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.to));
    EXPECT_FALSE(MoveFileExW(c.from, c.to, c.flags));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // No failed move may touch the source or the read-only target.
  EXPECT_EQ(read_host(device.host("\\a.txt")), "A");
  EXPECT_EQ(read_host(device.host("\\locked.txt")), "L");
}

TEST(FileCopy, copies_content_and_write_time_and_keeps_an_existing_target_when_asked) {
  TempDevice device;
  write_host(device.host("\\Windows\\source.skin"), "skin data");
  write_host(device.host("\\My Documents\\target.skin"), "old");
  // utimensat takes the access time first and the modification time second, so the write time is
  // 1100000000 s.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, device.host("\\Windows\\source.skin").c_str(), times, 0), 0);

  EXPECT_FALSE(CopyFileW(u"\\Windows\\source.skin", u"\\My Documents\\TARGET.skin", TRUE));
  // CopyFileW reports an existing target as ERROR_FILE_EXISTS, where MoveFileExW reports
  // ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_host(device.host("\\My Documents\\target.skin")), "old");

  EXPECT_TRUE(CopyFileW(u"\\windows\\SOURCE.SKIN", u"\\My Documents\\TARGET.skin", FALSE));
  EXPECT_EQ(read_host(device.host("\\My Documents\\target.skin")), "skin data");
  EXPECT_TRUE(CopyFileW(u"\\Windows\\source.skin", u"\\My Documents\\Fresh.skin", TRUE));
  struct stat copied {};
  ASSERT_EQ(stat(device.host("\\My Documents\\Fresh.skin").c_str(), &copied), 0);
  // The new copy carries the source's write time, not the time of the copy.
  EXPECT_EQ(copied.st_mtim.tv_sec, 1100000000);

  EXPECT_FALSE(CopyFileW(u"\\Windows\\missing.skin", u"\\My Documents\\x.skin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A copy onto itself would empty the source first.
  EXPECT_FALSE(CopyFileW(u"\\Windows\\source.skin", u"\\WINDOWS\\Source.Skin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_host(device.host("\\Windows\\source.skin")), "skin data");
}

TEST(FileStorage, a_full_device_takes_no_more_data_until_it_is_freed) {
  TempDevice device;
  write_host(device.host("\\data.bin"), "hello");
  ScopedHandle file(open_file(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_TRUE(file.valid());
  // The test hook makes the device report that it is full.
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));

  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_END), 5u);
  // Preset to 7 so the test sees the failed write reset it to 0.
  DWORD written = 7;
  SetLastError(kUnsetError);
  EXPECT_FALSE(WriteFile(file.get(), "more", 4, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(WriteFile(file.get(), "", 0, &written, nullptr)) << "nothing to write needs no room";
  EXPECT_EQ(SetFilePointer(file.get(), 100, nullptr, FILE_BEGIN), 100u);
  // Growing the file to 100 bytes needs room, so it fails and the size stays 5.
  EXPECT_FALSE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(GetFileSize(file.get(), nullptr), 5u);
  EXPECT_EQ(SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(file.get())) << "shortening frees room";
  file.close();
  EXPECT_EQ(read_host(device.host("\\data.bin")), "hell");

  EXPECT_FALSE(CopyFileW(u"\\data.bin", u"\\copy.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  // The failed copy must leave no partial target behind.
  EXPECT_FALSE(fs::exists(device.host("\\copy.bin"))) << "no half copy";

  // What needs no data goes on working.
  ScopedHandle fresh(open_file(u"\\fresh.bin", GENERIC_WRITE, 0, CREATE_ALWAYS));
  EXPECT_TRUE(fresh.valid());
  fresh.close();
  EXPECT_TRUE(MoveFileExW(u"\\fresh.bin", u"\\moved.bin", MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(DeleteFileW(u"\\moved.bin"));

  ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
  ScopedHandle again(open_file(u"\\data.bin", GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_TRUE(again.valid());
  // The new handle starts at position 0, so "J" overwrites the first byte of "hell" and gives
  // "Jell".
  write_text(again.get(), "J");
  again.close();
  EXPECT_EQ(read_host(device.host("\\data.bin")), "Jell");
  EXPECT_TRUE(CopyFileW(u"\\data.bin", u"\\copy.bin", FALSE));
}

TEST(FileDirectories, create_and_remove_report_the_device_errors) {
  TempDevice device;
  write_host(device.host("\\Windows\\file.txt"), "x");
  EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\Memos", nullptr));
  EXPECT_TRUE(fs::is_directory(device.host("\\My Documents\\Memos")));
  write_host(device.host("\\Full\\inside.txt"), "x");
  // A host name holding ':' cannot be shown on the device, but it still counts as content of
  // Hidden.
  write_host(device.fs() / "Hidden" / "a:b", "invisible to the device, still content");

  const struct {
    const char* name;
    BOOL (*call)();
    DWORD error;
  } cases[] = {
      {"create existing", [] { return CreateDirectoryW(u"\\MY DOCUMENTS\\memos", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create over a file", [] { return CreateDirectoryW(u"\\Windows\\file.txt", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create the root", [] { return CreateDirectoryW(u"\\", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create in a missing folder", [] { return CreateDirectoryW(u"\\A\\B", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"remove missing", [] { return RemoveDirectoryW(u"\\Windows\\None"); }, ERROR_FILE_NOT_FOUND},
      {"remove in a missing folder", [] { return RemoveDirectoryW(u"\\A\\B"); }, ERROR_PATH_NOT_FOUND},
      {"remove not empty", [] { return RemoveDirectoryW(u"\\full"); }, ERROR_DIR_NOT_EMPTY},
      {"remove holding hidden names", [] { return RemoveDirectoryW(u"\\Hidden"); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file", [] { return RemoveDirectoryW(u"\\Windows\\file.txt"); }, ERROR_DIRECTORY},
      {"remove the root", [] { return RemoveDirectoryW(u"\\"); }, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the sentinel set first, each expected code must come from the call itself.
    SetLastError(kUnsetError);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(fs::exists(device.host("\\Full\\inside.txt")));
  // The folder is found ignoring case and removed.
  EXPECT_TRUE(RemoveDirectoryW(u"\\my documents\\MEMOS"));
  EXPECT_FALSE(fs::exists(device.host("\\My Documents\\Memos")));
}

TEST(FileAttributes, tell_folders_files_read_only_files_and_storage_cards_apart) {
  TempDevice device;  // its profile lists "Storage Card"
  write_host(device.host("\\Windows\\plain.txt"), "x");
  write_host(device.host("\\Windows\\locked.txt"), "x");
  fs::permissions(device.host("\\Windows\\locked.txt"), fs::perms::owner_read);
  fs::create_directories(device.host("\\Windows\\Storage Card"));
  const struct {
    const char16_t* path;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {u"\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"\\windows", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"\\STORAGE CARD", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0},
      {u"\\Windows\\Storage Card", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"\\Windows\\Plain.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
      {u"\\Windows\\locked.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
      {u"\\Windows\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"\\Nowhere\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    // Cleared to 0, so success must leave the code at 0, while a failure must set it.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
    EXPECT_EQ(GetLastError(), c.error);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SetLastError(0);
    // GetFileAttributesExW returns TRUE exactly in the cases that expect no error.
    EXPECT_EQ(GetFileAttributesExW(c.path, GetFileExInfoStandard, &data), c.error == 0);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.error == 0) {
      EXPECT_EQ(data.dwFileAttributes, c.attributes);
    }
  }
  // A file without write permission refuses a write open with ERROR_ACCESS_DENIED.
  ScopedHandle refused(open_file(u"\\Windows\\locked.txt", W, 0, OPEN_EXISTING));
  EXPECT_FALSE(refused.valid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FileTime, host_times_come_back_as_utc_filetime) {
  TempDevice device;
  write_host(device.host("\\stamp.txt"), "x");
  // 2004-01-10 13:37:04.5 UTC.
  const timespec times[2] = {{1073741824, 0}, {1073741824, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, device.host("\\stamp.txt").c_str(), times, 0), 0);
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\stamp.txt", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const FILETIME& access = data.ftLastAccessTime;
  const FILETIME& write = data.ftLastWriteTime;
  // FILETIME counts 100 ns ticks. 11644473600 s is the gap between the FILETIME epoch and the Unix
  // epoch. 500000000 ns is 5000000 ticks, so the write time is (1073741824 + 11644473600) * 10^7 +
  // 5000000.
  const std::uint64_t expected_write = (1073741824ull + 11644473600ull) * 10000000ull + 5000000ull;
  EXPECT_EQ((std::uint64_t{write.dwHighDateTime} << 32) | write.dwLowDateTime, expected_write);
  // The access time was set with 0 ns, so it is exactly 5000000 ticks below the write time.
  EXPECT_EQ((std::uint64_t{access.dwHighDateTime} << 32) | access.dwLowDateTime, expected_write - 5000000ull);

  // The same times and size without a search.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  ASSERT_TRUE(GetFileAttributesExW(u"\\STAMP.TXT", GetFileExInfoStandard, &attributes));
  EXPECT_EQ((std::uint64_t{attributes.ftLastWriteTime.dwHighDateTime} << 32) | attributes.ftLastWriteTime.dwLowDateTime,
            expected_write);
  // The size is 1 because the file holds "x".
  EXPECT_EQ(attributes.nFileSizeLow, 1u);
  EXPECT_EQ(attributes.nFileSizeHigh, 0u);
}

}  // namespace
