#include "platform/window/SocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform::window {

SocketAddress::SocketAddress(const std::filesystem::path& dir, const std::string& name) {
  address_.sun_family = AF_UNIX;
  std::string path = (dir / name).string();
  if (path.size() >= sizeof(address_.sun_path)) {
    dir_fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return;
    path = "/proc/self/fd/" + std::to_string(dir_fd_) + "/" + name;
    if (path.size() >= sizeof(address_.sun_path)) return;
  }
  std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
  ok_ = true;
}

SocketAddress::~SocketAddress() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

}  // namespace platform::window
