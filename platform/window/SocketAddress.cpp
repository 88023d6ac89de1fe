/*
 * Builds the address of a Unix socket in a folder and maps pids to and from socket names of the
 * form "<pid>.sock"; the constructor leaves ok() false when no form of the path fits sun_path.
 */
#include "platform/window/SocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/window/TableText.h"

namespace platform::window {

SocketAddress::SocketAddress(const std::filesystem::path& dir, const std::string& name) {
  address_.sun_family = AF_UNIX;
  std::string path = (dir / name).string();
  // The >= keeps one byte free for the terminating zero that the memcpy below copies with the
  // path.
  if (path.size() >= sizeof(address_.sun_path)) {
    dir_fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return;
    path = "/proc/self/fd/" + std::to_string(dir_fd_) + "/" + name;
    // A name long enough to overflow even the /proc form leaves ok_ false, yet dir_fd_ stays open
    // until the destructor closes it.
    if (path.size() >= sizeof(address_.sun_path)) return;
  }
  std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
  ok_ = true;
}

SocketAddress::~SocketAddress() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

namespace {

constexpr std::string_view socket_suffix = ".sock";

}  // namespace

std::string socket_name(int pid) { return std::to_string(pid) + std::string(socket_suffix); }

std::optional<int> socket_pid(std::string_view name) {
  int pid = 0;
  if (!name.ends_with(socket_suffix) || !parse_decimal(name.substr(0, name.size() - socket_suffix.size()), pid))
    return std::nullopt;
  return pid;
}

}  // namespace platform::window
