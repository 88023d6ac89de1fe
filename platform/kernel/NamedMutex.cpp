// Serves: CreateMutexW, ReleaseMutex and waiting on a mutex handle (INFINITE or timed).
// A mutex is owned by a thread and re-entrant for it. A named mutex is shared by every
// process of the device through a lock file in state/mutex/, held with open file
// description locks, so the host releases it when a holder dies:
//   byte 0  the owner's exclusive lock;
//   byte 1  a shared lock held by every process that has the name open, so that a new
//           opener can tell whether the mutex already exists;
//   byte 2  an exclusive guard around that check.
// Inside a process all handles of one name share one lock file descriptor and one owner
// record (owner thread, recursion count).
// Not supported: WAIT_ABANDONED is never reported; a wait simply succeeds when the holder
// died. A thread that ends while owning a mutex gives it up the same way.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Handles.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

constexpr off_t owner_byte = 0;
constexpr off_t opener_byte = 1;
constexpr off_t guard_byte = 2;

bool file_lock(int fd, off_t byte, short type, bool block) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// True when another open file description holds a lock on the byte.
bool held_elsewhere(int fd, off_t byte) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// Letters, digits, '_' and '-' stay; every other UTF-16 unit becomes "%XXXX", so no name
// can leave the folder or meet another name. Names stay case-sensitive, as on Windows.
std::string lock_file_name(std::u16string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char16_t unit : name) {
    bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
                 unit == u'_' || unit == u'-';
    if (plain) {
      escaped += static_cast<char>(unit);
    } else {
      escaped += '%';
      for (int shift = 12; shift >= 0; shift -= 4) escaped += hex[(unit >> shift) & 0xF];
    }
  }
  // A host file name holds 255 bytes: a long name keeps its start and adds a hash of
  // the whole.
  constexpr std::size_t longest = 200;
  if (escaped.size() > longest) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char16_t unit : name) {
      hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
      hash = (hash ^ (unit >> 8)) * 1099511628211ull;
    }
    escaped.resize(longest - 17);
    escaped += '~';
    for (int shift = 60; shift >= 0; shift -= 4) escaped += hex[(hash >> shift) & 0xF];
  }
  return escaped + ".lock";
}

class MutexState;
void note_owned(const std::shared_ptr<MutexState>& state);
void note_released(const MutexState* state);

// The process's named mutexes, by lock file path (which includes the device).
struct NameTable {
  std::mutex mutex;
  std::map<std::filesystem::path, std::weak_ptr<MutexState>> states;
};

NameTable& names() {
  static NameTable* table = new NameTable;  // never destroyed: handles may close at exit
  return *table;
}

// One per process and name (or one per unnamed mutex): the owner record and, for a named
// mutex, the lock file descriptor.
class MutexState final : public std::enable_shared_from_this<MutexState> {
 public:
  MutexState(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~MutexState();

  // Ownership taken at creation: the lock byte is already held when fd_ is open.
  void take_initial_ownership() {
    std::lock_guard lock(mutex_);
    owner_ = GetCurrentThreadId();
    recursion_ = 1;
    note_owned(shared_from_this());
  }

  DWORD acquire(DWORD milliseconds);
  bool release();
  // The calling thread is ending: whatever it holds is given up.
  void abandon();

 private:
  using Clock = std::chrono::steady_clock;
  bool lock_file(DWORD milliseconds, Clock::time_point deadline);
  void give_up();  // with mutex_ held

  const int fd_;
  const std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  DWORD owner_ = 0;  // the thread holding (or taking) the mutex; 0 when free in this process
  unsigned recursion_ = 0;
};

MutexState::~MutexState() {
  if (fd_ < 0) return;
  // Closing the descriptor drops every lock this process held on the name.
  close(fd_);
  NameTable& table = names();
  std::lock_guard lock(table.mutex);
  auto found = table.states.find(path_);
  if (found != table.states.end() && found->second.expired()) table.states.erase(found);
}

DWORD MutexState::acquire(DWORD milliseconds) {
  const DWORD self = GetCurrentThreadId();
  const auto deadline =
      milliseconds == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(mutex_);
  if (owner_ == self) {
    ++recursion_;
    return WAIT_OBJECT_0;
  }
  auto free = [this] { return owner_ == 0; };
  if (milliseconds == INFINITE) {
    changed_.wait(lock, free);
  } else if (!changed_.wait_until(lock, deadline, free)) {
    return WAIT_TIMEOUT;
  }
  // Claimed inside the process; other threads wait while this one takes the file lock.
  owner_ = self;
  if (fd_ >= 0) {
    lock.unlock();
    bool locked = lock_file(milliseconds, deadline);
    lock.lock();
    if (!locked) {
      owner_ = 0;
      changed_.notify_one();
      return WAIT_TIMEOUT;
    }
  }
  recursion_ = 1;
  note_owned(shared_from_this());
  return WAIT_OBJECT_0;
}

bool MutexState::lock_file(DWORD milliseconds, Clock::time_point deadline) {
  if (milliseconds == INFINITE && file_lock(fd_, owner_byte, F_WRLCK, true)) return true;
  // A timed wait polls, since a blocking lock request cannot time out.
  for (;;) {
    if (file_lock(fd_, owner_byte, F_WRLCK, false)) return true;
    if (Clock::now() >= deadline) return false;
    auto pause = std::min<Clock::duration>(std::chrono::milliseconds(2), deadline - Clock::now());
    std::this_thread::sleep_for(std::max<Clock::duration>(pause, Clock::duration::zero()));
  }
}

void MutexState::give_up() {
  if (fd_ >= 0) file_lock(fd_, owner_byte, F_UNLCK, false);
  owner_ = 0;
  recursion_ = 0;
  changed_.notify_one();
}

bool MutexState::release() {
  std::lock_guard lock(mutex_);
  if (owner_ != GetCurrentThreadId() || recursion_ == 0) return false;
  if (--recursion_ == 0) {
    give_up();
    note_released(this);
  }
  return true;
}

void MutexState::abandon() {
  std::lock_guard lock(mutex_);
  if (owner_ == GetCurrentThreadId() && recursion_ > 0) give_up();
}

// The mutexes the calling thread owns, given up when the thread ends.
struct OwnedByThread {
  std::vector<std::weak_ptr<MutexState>> states;
  ~OwnedByThread() {
    for (auto& weak : states)
      if (auto state = weak.lock()) state->abandon();
  }
};
thread_local OwnedByThread owned_by_thread;

void note_owned(const std::shared_ptr<MutexState>& state) { owned_by_thread.states.push_back(state); }

void note_released(const MutexState* state) {
  auto& states = owned_by_thread.states;
  std::erase_if(states, [state](const std::weak_ptr<MutexState>& weak) {
    auto locked = weak.lock();
    return !locked || locked.get() == state;
  });
}

class MutexObject final : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}

  DWORD wait(DWORD milliseconds) override { return state_->acquire(milliseconds); }
  bool release() { return state_->release(); }

 private:
  std::shared_ptr<MutexState> state_;
};

struct Opened {
  std::shared_ptr<MutexState> state;
  bool existed = false;
  bool owned = false;
};

// Opens the process's state for a name; the lock file is created when missing.
std::optional<Opened> open_named(std::u16string_view name, bool initial_owner) {
  std::filesystem::path folder = device::state_dir() / "mutex";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path path = folder / lock_file_name(name);

  NameTable& table = names();
  std::lock_guard lock(table.mutex);
  if (auto existing = table.states[path].lock()) return Opened{existing, true, false};

  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  Opened opened;
  // The check and the opener's mark happen under the guard, so two processes opening a
  // new name at once cannot both see it as new.
  file_lock(fd, guard_byte, F_WRLCK, true);
  opened.existed = held_elsewhere(fd, opener_byte);
  file_lock(fd, opener_byte, F_RDLCK, false);
  if (!opened.existed && initial_owner) {
    opened.owned = file_lock(fd, owner_byte, F_WRLCK, false);
    opened.existed = !opened.owned;
  }
  file_lock(fd, guard_byte, F_UNLCK, false);
  opened.state = std::make_shared<MutexState>(fd, path);
  table.states[path] = opened.state;
  return opened;
}

}  // namespace
}  // namespace platform::kernel

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  using namespace platform::kernel;
  std::shared_ptr<MutexState> state;
  bool existed = false;
  if (!name || !*name) {
    state = std::make_shared<MutexState>(-1, std::filesystem::path());
    if (initialOwner) state->take_initial_ownership();
  } else {
    std::optional<Opened> opened = open_named(name, initialOwner != FALSE);
    if (!opened) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    state = opened->state;
    existed = opened->existed;
    if (opened->owned) state->take_initial_ownership();
  }
  HANDLE handle = add_handle(std::make_shared<MutexObject>(state));
  // As on Windows, an existing mutex is opened without taking it, whatever initialOwner.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = platform::kernel::find_handle_as<platform::kernel::MutexObject>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
