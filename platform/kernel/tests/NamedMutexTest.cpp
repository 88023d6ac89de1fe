/*
 * Tests mutexes from CreateMutexW, both unnamed and named, as seen through WaitForSingleObject and
 * ReleaseMutex. The cases are reentrant ownership by one thread, refused release by threads that
 * do not own the mutex, and ERROR_ALREADY_EXISTS when a name is opened again. Further cases check
 * that the mutex is released when the owning thread ends or a holding process is killed, and that
 * each name gets its own lock file under the device's state directory. try_from_another_thread
 * probes a mutex from a fresh thread with a zero timeout. Holder runs the mutex_holder program as
 * a child through CreateProcessW and drives it over two pipes, one byte per command and per reply.
 * Each test gets a fresh TempDevice from the NamedMutex fixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Threads.h"
#include "win32/kernel.h"

namespace {

using platform::testing::finish;
using platform::testing::start_thread;

// What another thread of this process gets from a wait of 0 ms (releasing it again).
DWORD try_from_another_thread(HANDLE mutex) {
  // The probe runs on a new thread because the owning thread would always succeed on its own
  // mutex. If the probe gets the mutex it releases it again, so ownership is left as it was.
  return finish(start_thread([mutex] {
    DWORD result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    return result;
  }));
}

// The mutex_holder program in a child process, driven through two pipes.
class Holder final {
 public:
  Holder(const platform::testing::TempDevice& device, const std::string& name) {
    // The test program is linked into the device's \Windows folder so CreateProcessW can start it
    // by its device path.
    std::filesystem::path program = device.host("\\Windows\\mutex_holder.exe");
    std::filesystem::create_symlink(std::filesystem::path(BELLWICK_TEST_PROGRAMS) / "mutex_holder", program);
    int ready[2], command[2];
    // Both pipes start as close-on-exec, so no end leaks into a child unless it is cleared
    // explicitly.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(command, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Only the child's ends are inherited.
    fcntl(ready[1], F_SETFD, 0);
    fcntl(command[0], F_SETFD, 0);
    // The child's command line carries the mutex name, then the pipe end it writes replies to,
    // then the pipe end it reads commands from.
    std::u16string line =
        platform::utf8_to_utf16(name + " " + std::to_string(ready[1]) + " " + std::to_string(command[0]));
    started_ = CreateProcessW(u"\\Windows\\mutex_holder.exe", line.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &process_);
    // The parent closes the child's ends once the child is started, so only the child holds the
    // write end of the replies pipe and the read end of the commands pipe.
    close(ready[1]);
    close(command[0]);
    replies_ = ready[0];
    commands_ = command[1];
  }

  // The child is terminated and waited for up to 5 s even if kill has already ended it. Then both
  // process handles and the parent's pipe ends are closed.
  ~Holder() {
    if (started_) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    close(replies_);
    close(commands_);
  }

  bool started() const { return started_; }

  // The child's next reply, or 0 when none came within a few seconds.
  char reply() {
    pollfd entry = {replies_, POLLIN, 0};
    char code = 0;
    // Waits up to 5 s. A timeout, a closed pipe or a failed read all yield 0, which never equals
    // an expected reply code.
    if (poll(&entry, 1, 5000) == 1 && read(replies_, &code, 1) == 1) return code;
    return 0;
  }

  void send(char command) { ASSERT_EQ(write(commands_, &command, 1), 1); }

  void kill() {
    // The child must actually end within 5 s, or the test stops here.
    ASSERT_TRUE(TerminateProcess(process_.hProcess, 1));
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 5000), WAIT_OBJECT_0);
  }

 private:
  PROCESS_INFORMATION process_ = {};
  BOOL started_ = FALSE;
  int replies_ = -1;
  int commands_ = -1;
};

class NamedMutex : public ::testing::Test {
 protected:
  platform::testing::TempDevice device;
};

TEST_F(NamedMutex, owner_thread_takes_it_again_and_others_wait_for_the_last_release) {
  // The same checks run for an unnamed mutex and for a named one.
  for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), u"Reentrant"}) {
    // The last error is preset to ERROR_ALREADY_EXISTS, so the ERROR_SUCCESS check shows
    // CreateMutexW wrote it for a new mutex.
    SetLastError(ERROR_ALREADY_EXISTS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Created owned and then taken twice more, the mutex is held three times over. Another thread
    // is blocked before each of the three releases.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    for (int release = 0; release < 3; ++release) {
      EXPECT_EQ(try_from_another_thread(mutex), WAIT_TIMEOUT) << release;
      EXPECT_TRUE(ReleaseMutex(mutex));
    }
    // A fourth release, beyond the three acquisitions, fails, and only after that can another
    // thread take the mutex.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(try_from_another_thread(mutex), WAIT_OBJECT_0);
    CloseHandle(mutex);
  }
}

TEST_F(NamedMutex, release_by_a_thread_that_does_not_own_it_fails_and_keeps_the_owner) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Owned");
  DWORD error = 0;
  // A thread that never took the mutex tries to release it. The call returns FALSE with
  // ERROR_NOT_OWNER, and the timed-out probe afterwards shows the main thread still owns it.
  EXPECT_EQ(finish(start_thread([&] {
              BOOL released = ReleaseMutex(mutex);
              error = GetLastError();
              return static_cast<DWORD>(released);
            })),
            0u);
  EXPECT_EQ(error, ERROR_NOT_OWNER);
  EXPECT_EQ(try_from_another_thread(mutex), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);

  SetLastError(ERROR_SUCCESS);
  // A value that is not a handle gives ERROR_INVALID_HANDLE. The preset ERROR_SUCCESS shows the
  // call wrote that error.
  EXPECT_FALSE(ReleaseMutex(reinterpret_cast<HANDLE>(0x7777)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(NamedMutex, a_handle_of_the_same_name_in_another_thread_waits_for_the_owner_thread) {
  HANDLE mine = CreateMutexW(nullptr, TRUE, u"Shared");
  ASSERT_NE(mine, nullptr);
  HANDLE theirs = nullptr;
  DWORD error = 0;
  EXPECT_EQ(finish(start_thread([&] {
              // Opening the name from another thread reports ERROR_ALREADY_EXISTS, and the new
              // handle's 30 ms wait times out while the main thread owns the mutex.
              theirs = CreateMutexW(nullptr, FALSE, u"Shared");
              error = GetLastError();
              return WaitForSingleObject(theirs, 30);
            })),
            WAIT_TIMEOUT);
  EXPECT_EQ(error, ERROR_ALREADY_EXISTS);

  // The waiter blocks on the second handle. Releasing through the first handle must wake it, which
  // shows both handles name one mutex.
  HANDLE waiter = start_thread([&] {
    DWORD result = WaitForSingleObject(theirs, INFINITE);
    ReleaseMutex(theirs);
    return result;
  });
  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  // The waiter released the mutex again, so the main thread can retake it at once.
  EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
  ReleaseMutex(mine);
  CloseHandle(theirs);
  CloseHandle(mine);
}

TEST_F(NamedMutex, already_exists_while_a_handle_is_open_and_is_new_again_after_all_are_closed) {
  HANDLE first = CreateMutexW(nullptr, TRUE, u"Counted");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Opening an existing mutex never takes it, whatever the initial-owner flag says.
  HANDLE second = start_thread([] {
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Counted");
    DWORD error = GetLastError();
    BOOL released = ReleaseMutex(again);
    CloseHandle(again);
    // The thread returns 1 only if it was told the name exists and could not release, meaning it
    // never became owner despite passing TRUE.
    return error == ERROR_ALREADY_EXISTS && !released ? DWORD{1} : DWORD{0};
  });
  EXPECT_EQ(finish(second), 1u);
  // Closing the only open handle lets the name go, so the next create with that name reports
  // ERROR_SUCCESS and takes ownership.
  ReleaseMutex(first);
  CloseHandle(first);

  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE fresh = CreateMutexW(nullptr, TRUE, u"Counted");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(ReleaseMutex(fresh));
  CloseHandle(fresh);
}

TEST_F(NamedMutex, a_thread_that_ends_while_owning_it_gives_it_up) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Abandoned");
  // The thread ends still owning the mutex, and the main thread's wait must then succeed with
  // WAIT_OBJECT_0 within 5 s.
  EXPECT_EQ(finish(start_thread([mutex] { return WaitForSingleObject(mutex, 0); })), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST_F(NamedMutex, every_name_is_its_own_lock_file_inside_the_device) {
  // The names include case variants, path separators and .. sequences, non-ASCII text, a percent
  // sequence, a single letter, and two 260-character names that differ only in their last
  // character.
  const std::u16string names[] = {
      u"SkinnerClass_Bellwick",
      u"skinnerclass_bellwick",  // names are case-sensitive
      u"../../escape",
      u"a/b\\c",
      u"Uhr \u00e4 \u6642\u8a08",
      u"%0041",
      u"A",
      std::u16string(260, u'x'),
      std::u16string(259, u'x') + u'y',
  };
  std::vector<HANDLE> handles;
  for (const auto& name : names) handles.push_back(CreateMutexW(nullptr, FALSE, name.c_str()));
  // While each mutex is held, only that one must time out for another thread and every other name
  // must be free, so no two names share a lock.
  for (std::size_t held = 0; held < handles.size(); ++held) {
    ASSERT_EQ(WaitForSingleObject(handles[held], 0), WAIT_OBJECT_0);
    for (std::size_t other = 0; other < handles.size(); ++other)
      EXPECT_EQ(try_from_another_thread(handles[other]), other == held ? WAIT_TIMEOUT : WAIT_OBJECT_0)
          << held << " held, " << other << " tried";
    ReleaseMutex(handles[held]);
  }
  std::size_t lock_files = 0;
  // The whole device is searched for .lock files. Each must sit directly in state()/mutex whatever
  // separators or .. its name had, and its file name must fit in 255 bytes even for the
  // 260-character names. There must be exactly one file per name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".lock") continue;
    EXPECT_EQ(entry.path().parent_path(), device.state() / "mutex") << entry.path();
    EXPECT_LE(entry.path().filename().string().size(), 255u);
    ++lock_files;
  }
  EXPECT_EQ(lock_files, std::size(names));
  for (HANDLE handle : handles) CloseHandle(handle);
}

TEST_F(NamedMutex, a_mutex_held_by_another_process_blocks_until_that_process_releases_it) {
  Holder holder(device, "CrossProcess");
  ASSERT_TRUE(holder.started());
  // The child first answers N for a name it created, then H once it holds the mutex.
  EXPECT_EQ(holder.reply(), 'N');
  ASSERT_EQ(holder.reply(), 'H');

  // Opening the held name here reports that it exists and does not take it, so a 50 ms wait times
  // out.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"CrossProcess");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);

  HANDLE waiter = start_thread([mutex] {
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    return result;
  });
  // R asks the child to release and r confirms it, after which the blocked waiter must get the
  // mutex.
  holder.send('R');
  EXPECT_EQ(holder.reply(), 'r');
  EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);

  // Released here, the child can take it again.
  holder.send('W');
  // W makes the child take the mutex again, and H confirms it holds it.
  EXPECT_EQ(holder.reply(), 'H');
  CloseHandle(mutex);
}

TEST_F(NamedMutex, a_holder_killed_while_holding_it_releases_it) {
  Holder holder(device, "BellwickToday");
  ASSERT_TRUE(holder.started());
  EXPECT_EQ(holder.reply(), 'N');
  ASSERT_EQ(holder.reply(), 'H');

  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"BellwickToday");
  HANDLE waiter = start_thread([mutex] {
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    return result;
  });
  // Killing the child while it holds the mutex must free it for the waiting thread.
  holder.kill();
  EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  CloseHandle(mutex);
}

TEST_F(NamedMutex, a_process_that_opens_an_existing_name_is_told_and_waits_for_the_owner) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"SkinnerClass_Bellwick");
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  Holder holder(device, "SkinnerClass_Bellwick");
  ASSERT_TRUE(holder.started());
  // The child finds the name already owned here and answers E. It gets H only after this process
  // releases.
  EXPECT_EQ(holder.reply(), 'E');
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(holder.reply(), 'H');
  // The child now holds the mutex, so this process times out.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  CloseHandle(mutex);
}

TEST_F(NamedMutex, a_program_started_while_holding_a_mutex_does_not_keep_it) {
  // The child is started while this process owns the mutex.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"HeldAtStart");
  Holder holder(device, "Other");
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.reply(), 'N');
  ASSERT_EQ(holder.reply(), 'H');
  // Closing the last handle while owning gives the name up in this process; a child
  // that had inherited the lock file would keep it held and existing.
  CloseHandle(mutex);
  mutex = CreateMutexW(nullptr, FALSE, u"HeldAtStart");
  // ERROR_SUCCESS shows the name is new again, and the zero wait succeeding shows nobody holds it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace
