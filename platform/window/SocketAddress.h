// The address of a Unix socket in a folder. A path too long for sun_path is reached through
// the folder's descriptor in /proc/self/fd, which the address holds while it lives.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::window {

class SocketAddress final {
 public:
  SocketAddress(const std::filesystem::path& dir, const std::string& name);
  ~SocketAddress();
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool ok() const { return ok_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof(address_); }

 private:
  sockaddr_un address_{};
  int dir_fd_ = -1;
  bool ok_ = false;
};

// The name of a process's socket in windows_dir(), "<pid>.sock"; and the pid a name of a
// socket holds, none for any other name.
std::string socket_name(int pid);
std::optional<int> socket_pid(std::string_view name);

}  // namespace platform::window
