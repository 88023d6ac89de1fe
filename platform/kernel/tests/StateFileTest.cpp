/*
 * Tests the state-file layer. StateLock takes flock locks, and read_file and replace_file read and
 * replace a whole file. StateFile remembers the last version it saw, so refresh reads only when
 * the file was replaced or changed. A replacement leaves no temporary, and it removes only the
 * stale temporaries that ended writers left of that file. Links, FIFOs, folders and oversized
 * files are refused without blocking and without touching anything outside the state folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/ProcessIdentity.h"
#include "platform/kernel/StateFile.h"
#include "platform/kernel/Temporaries.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace fs = std::filesystem;
using platform::kernel::LockMode;
using platform::kernel::ReadResult;
using platform::kernel::StateFile;
using platform::kernel::StateLock;
using Look = StateFile::Look;

// Whether another open file description could take the lock now.
bool could_lock(const fs::path& lock_file, LockMode mode) {
  // flock locks belong to an open file description, so this fresh open conflicts with holders in
  // this same process just as one in another process would. LOCK_NB makes the probe answer at
  // once.
  int probe = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  bool locked = ::flock(probe, (mode == LockMode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  ::close(probe);
  return locked;
}

// Names the files that begin with the prefix, other than a file named exactly that. With "value."
// it finds anything left beside "value".
std::vector<std::string> leftovers(const fs::path& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string file = entry.path().filename().string();
    if (file != name && file.starts_with(name)) found.push_back(file);
  }
  return found;
}

TEST(StateFile, a_lock_excludes_every_other_lock_of_this_process_as_of_another_one) {
  platform::testing::TempDevice device;
  const fs::path lock_file = device.state() / "test.lock";
  struct Case {
    LockMode held;
    int holders;
    LockMode wanted;
    bool granted;
  } cases[] = {
      {LockMode::exclusive, 1, LockMode::exclusive, false},
      {LockMode::exclusive, 1, LockMode::shared, false},
      {LockMode::shared, 2, LockMode::shared, true},
      {LockMode::shared, 2, LockMode::exclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << (c.held == LockMode::exclusive ? "exclusive" : "shared"));
    // Two shared holders show that shared locks coexist and still keep an exclusive one out.
    std::vector<std::unique_ptr<StateLock>> holders;
    for (int i = 0; i < c.holders; ++i) {
      holders.push_back(std::make_unique<StateLock>(lock_file, c.held));
      ASSERT_TRUE(holders.back()->held());
    }
    EXPECT_EQ(could_lock(lock_file, c.wanted), c.granted);
    // Destroying the holders must release the lock, so the exclusive probe succeeds before the
    // next case.
    holders.clear();
    EXPECT_TRUE(could_lock(lock_file, LockMode::exclusive));
  }
  // A lock whose folder does not exist is not held, and no folder is made for it.
  EXPECT_FALSE(StateLock(device.state() / "missing" / "test.lock", LockMode::shared).held());
}

TEST(StateFile, a_file_is_read_again_only_when_another_version_replaced_it) {
  platform::testing::TempDevice device;
  const fs::path path = device.state() / "value";
  StateFile file(path);
  StateFile other(path);
  std::string text;
  // The first look at a missing file reports it missing. A second look finds nothing changed since
  // then.
  EXPECT_EQ(file.refresh(text), Look::missing);
  EXPECT_EQ(file.refresh(text), Look::unchanged);

  for (const char* version : {"first\n", "second\n", "third, longer\n"}) {
    // Each version replaced from outside is seen as new and read in full, the longer one included.
    ASSERT_TRUE(platform::kernel::replace_file(path, version));
    EXPECT_EQ(file.refresh(text), Look::read);
    EXPECT_EQ(text, version);
  }
  EXPECT_TRUE(leftovers(device.state(), "value.").empty());
  // A second StateFile on the same path acts as another writer.
  ASSERT_TRUE(other.replace("one\n"));
  EXPECT_EQ(file.refresh(text), Look::read);
  EXPECT_EQ(text, "one\n");
  EXPECT_EQ(file.refresh(text), Look::unchanged);
  // The same size and the same text: only the identity tells.
  ASSERT_TRUE(other.replace("one\n"));
  EXPECT_EQ(file.refresh(text), Look::read);
  // A version written here is known without reading it back.
  ASSERT_TRUE(file.replace("three\n"));
  EXPECT_EQ(file.refresh(text), Look::unchanged);
  // An append in place, without a replacement, is still noticed and read.
  std::ofstream(path, std::ios::app) << "appended\n";
  EXPECT_EQ(file.refresh(text), Look::read);
  EXPECT_EQ(text, "three\nappended\n");
  // After forget, the next refresh reads even though the file is unchanged.
  file.forget();
  EXPECT_EQ(file.refresh(text), Look::read);

  fs::remove(path);
  EXPECT_EQ(file.refresh(text), Look::missing);
  // A folder at the path exists but cannot be read, so it reports failed rather than missing.
  fs::create_directory(path);
  EXPECT_EQ(file.refresh(text), Look::failed);
  EXPECT_EQ(platform::kernel::read_file(path, text), ReadResult::failed);
  EXPECT_EQ(platform::kernel::read_file(device.state() / "none", text), ReadResult::missing);
}

TEST(StateFile, a_replacement_that_fails_leaves_the_old_version_and_no_temporary) {
  platform::testing::TempDevice device;
  const fs::path path = device.state() / "value";
  // A folder that is not empty cannot be renamed over.
  fs::create_directories(path / "blocker");
  // Both the free function and the member report the failed rename and leave the folder and its
  // contents in place.
  EXPECT_FALSE(platform::kernel::replace_file(path, "new\n"));
  StateFile file(path);
  EXPECT_FALSE(file.replace("new\n"));
  EXPECT_TRUE(fs::is_directory(path / "blocker"));
  EXPECT_TRUE(leftovers(device.state(), "value.").empty());
}

// Writer n writes n + 1 times its letter, so every whole version checks itself.
bool whole(const std::string& text) {
  if (text.size() < 2 || text.back() != '\n') return false;
  std::size_t letters = text.size() - 1;
  return letters == static_cast<std::size_t>(text[0] - 'a' + 1) && text.find_first_not_of(text[0]) == letters;
}

std::string version_of(int writer) {
  std::string text(static_cast<std::size_t>(writer) + 1, static_cast<char>('a' + writer));
  return text + '\n';
}

TEST(StateFile, readers_see_whole_versions_while_threads_replace_the_file_without_a_lock) {
  platform::testing::TempDevice device;
  const fs::path path = device.state() / "value";
  ASSERT_TRUE(platform::kernel::replace_file(path, "a\n"));
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  // Counts every read that fails or is not one whole version, for as long as the writers run.
  std::thread reader([&] {
    std::string text;
    while (writing.load()) {
      if (platform::kernel::read_file(path, text) != ReadResult::read || !whole(text)) ++failures;
    }
  });
  std::vector<std::thread> writers;
  // Six writers each replace the file 100 times with their own version, with no lock between them,
  // so their replacements race.
  for (int n = 0; n < 6; ++n) {
    writers.emplace_back([&, n] {
      const std::string text = version_of(n);
      for (int i = 0; i < 100; ++i)
        if (!platform::kernel::replace_file(path, text)) ++failures;
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Cleared only after every writer is joined, so the reader covers the whole run.
  writing = false;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(leftovers(device.state(), "value.").empty());
}

// The identity of a child that runs; an empty one when it has ended.
platform::kernel::ProcessId identity_of(const platform::testing::ChildProcess& process) {
  // The zero pid of the empty identity is what the checks below use to catch a child that did not
  // run.
  return platform::kernel::running_process(process.pid()).value_or(platform::kernel::ProcessId{});
}

std::string temporary_of(const std::string& file, const platform::kernel::ProcessId& writer, int serial) {
  // Builds a temporary name: the file name, the marker, then pid, start time and serial joined by
  // dashes.
  return file + std::string(platform::kernel::temporary_marker) + std::to_string(writer.pid) + "-" +
         std::to_string(writer.start_time) + "-" + std::to_string(serial);
}

TEST(StateFile, a_replacement_removes_only_the_temporaries_that_writers_which_ended_left_of_the_file) {
  platform::testing::TempDevice device;
  // Each stays until its input is closed, as another writer still writing would.
  platform::testing::ChildProcess live({"/bin/cat"});
  platform::testing::ChildProcess killed({"/bin/cat"});
  const platform::kernel::ProcessId live_writer = identity_of(live);
  const platform::kernel::ProcessId killed_writer = identity_of(killed);
  ASSERT_NE(live_writer.pid, 0);
  ASSERT_NE(killed_writer.pid, 0);
  // Waiting for the exit makes killed_writer the identity of a writer that has ended.
  killed.kill();
  ASSERT_TRUE(killed.wait_exit());
  // Stale temporaries are the ended writer's own, and one with the live pid but another start
  // time, which names an earlier process that had the same pid.
  const std::set<std::string> stale = {
      temporary_of("font-matches", killed_writer, 0),
      temporary_of("font-matches", {live_writer.pid, live_writer.start_time - 1}, 3),
  };
  // Kept are the live writer's temporary, an ended writer's temporary of a different file, and
  // names that do not follow the marker format.
  const std::set<std::string> kept = {
      temporary_of("font-matches", live_writer, 0),
      temporary_of("registry.txt", killed_writer, 0),
      "font-matches.tmp",
      "font-matches." + std::to_string(killed_writer.pid) + ".0.tmp",
      "font-matches.2024-01-01.tmp",
      "x.tmp",
  };
  for (const std::set<std::string>* names : {&stale, &kept})
    for (const std::string& name : *names) std::ofstream(device.state() / name) << "half";
  ASSERT_TRUE(platform::kernel::replace_file(device.state() / "font-matches", "answers\n"));
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(device.state()))
    left.insert(entry.path().filename().string());
  std::set<std::string> expected = kept;
  expected.insert("font-matches");
  EXPECT_EQ(left, expected);
}

// Whether the call returned within a few seconds; a read stalled on a FIFO is let go by opening
// the FIFO's other end, so that a failure does not hang the test.
template <class Call>
bool returns_in_time(Call&& call, const fs::path& fifo) {
  // The call runs on its own thread, so the test can stop waiting for it after ten seconds.
  std::packaged_task<void()> task(std::forward<Call>(call));
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  // Taken before any unblocking, so a call that needed the FIFO opened still counts as late.
  const bool in_time = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    // A read stalled opening a FIFO is freed once a writer opens it. O_NONBLOCK keeps this open
    // from stalling too; it returns an error while no reader waits, and the loop tries again.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  thread.join();
  return in_time;
}

TEST(StateFile, no_state_file_is_read_or_locked_through_a_link_or_when_it_is_no_bounded_regular_file) {
  platform::testing::TempDevice device;
  // Beside the device root, so anything that appears there shows a call went through a link.
  const fs::path outside = device.root().parent_path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "file") << "someone's file\n";
  const fs::path path = device.state() / "value";
  struct Case {
    const char* what;
    void (*make)(const fs::path& path, const fs::path& outside);
    bool lockable;  // a lock file's contents do not matter
  };
  const Case cases[] = {
      {"a link to a file",
       [](const fs::path& path, const fs::path& outside) { fs::create_symlink(outside / "file", path); }, false},
      {"a link to a device file that never ends",
       [](const fs::path& path, const fs::path&) { fs::create_symlink("/dev/zero", path); }, false},
      {"a link to nothing",
       [](const fs::path& path, const fs::path& outside) { fs::create_symlink(outside / "made", path); }, false},
      {"a FIFO", [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"a folder", [](const fs::path& path, const fs::path&) { fs::create_directory(path); }, false},
      {"larger than any state file",
       [](const fs::path& path, const fs::path&) {
         std::ofstream(path) << "x";
         fs::resize_file(path, platform::kernel::state_file_limit + 1);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(path, outside);
    // The preset text shows that a refused read leaves the output as it was.
    std::string text = "untouched";
    ReadResult read = ReadResult::read;
    EXPECT_TRUE(returns_in_time([&] { read = platform::kernel::read_file(path, text); }, path));
    EXPECT_EQ(read, ReadResult::failed);
    EXPECT_EQ(text, "untouched");
    Look look = Look::read;
    EXPECT_TRUE(returns_in_time([&] { look = StateFile(path).refresh(text); }, path));
    EXPECT_EQ(look, Look::failed);
    bool held = true;
    // Only the oversized regular file can be locked, because a lock does not read the contents.
    EXPECT_TRUE(returns_in_time([&] { held = StateLock(path, LockMode::exclusive).held(); }, path));
    EXPECT_EQ(held, c.lockable);
    fs::remove_all(path);
  }
  std::set<std::string> beyond;
  // Only the original file may remain outside, so no call followed the dangling link and created
  // "made".
  for (const fs::directory_entry& entry : fs::directory_iterator(outside)) beyond.insert(entry.path().filename());
  EXPECT_EQ(beyond, std::set<std::string>{"file"});
  fs::remove_all(outside);
}

}  // namespace
