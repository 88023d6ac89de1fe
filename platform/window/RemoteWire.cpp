/*
 * Client side of a process's message socket: connect_to opens a Unix stream connection to the
 * socket named for the target's pid, and the other calls build on it. exchange connects blocking,
 * sets per-call timeouts, sends the header and its bytes with write_request and reads one Reply
 * through read_reply. send_bare_request sends only a header on a non-blocking connection and
 * leaves the answer to its caller. Every failure except an error code carried in the reply reports
 * ERROR_INVALID_WINDOW_HANDLE.
 */
#include "platform/window/RemoteWire.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/window/SocketAddress.h"
#include "win32/kernel.h"

namespace platform::window::remote::wire {

int connect_to(const WindowRecord& target, bool non_blocking) {
  SocketAddress address(windows_dir(), socket_name(target.process.pid));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && address.ok()) {
    int result;
    do {
      result = ::connect(fd, address.get(), address.size());
    } while (result != 0 && errno == EINTR);
    if (result == 0) return fd;
  }
  if (fd >= 0) ::close(fd);
  // A refused connect to a process that is no longer alive purges the window table, so its stale
  // records stop being tried.
  if (!is_alive(target.process)) table::purge();
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return -1;
}

RequestHeader request(Kind kind, HWND window) {
  return RequestHeader{
      request_magic, kind, reinterpret_cast<std::uintptr_t>(window), 0, parameters_numbers, 0, 0, 0, 0, 0};
}

int send_bare_request(const WindowRecord& target, Kind kind) {
  // Non-blocking, so neither connecting nor sending waits on a busy process; the caller polls the
  // returned descriptor for the answer.
  const int fd = connect_to(target, true);
  if (fd < 0) return -1;
  const RequestHeader header = request(kind, target.handle);
  // A new connection has room for a header: it goes out whole or not at all.
  if (::send(fd, &header, sizeof(header), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(header))) {
    ::close(fd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return fd;
}

Connection::~Connection() { ::close(fd); }

bool read_reply(int fd, Reply& reply) {
  if (!read_all(fd, &reply, sizeof(reply)) || reply.magic != reply_magic) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the receiver ended before it answered
    return false;
  }
  if (reply.error != 0) {
    SetLastError(reply.error);
    return false;
  }
  return true;
}

bool exchange(const WindowRecord& target, const RequestHeader& header, const void* bytes, Reply& reply) {
  const int fd = connect_to(target);
  if (fd < 0) return false;
  Connection connection(fd);
  // Each recv may wait answer_timeout_seconds and each send request_timeout_seconds; Connection
  // closes the descriptor on every return below.
  set_timeouts(fd, answer_timeout_seconds, request_timeout_seconds);
  if (!write_request(fd, header, bytes)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return read_reply(fd, reply);
}

// One sendmsg carries the 56-byte header and the bytes together, and write_all finishes a short
// write. For example, with 100 bytes and 30 written, the remaining 26 header bytes go first, then
// all 100; with 80 written, 24 bytes are out and the last 76 follow from offset 24.
bool write_request(int fd, const RequestHeader& header, const void* bytes) {
  iovec pieces[2] = {{const_cast<RequestHeader*>(&header), sizeof(header)},
                     {const_cast<void*>(bytes), bytes ? header.byte_count : 0}};
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = 2;
  ssize_t written;
  do {
    written = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return false;
  // What did not fit goes after.
  std::size_t sent = static_cast<std::size_t>(written);
  if (sent < sizeof(header))
    return write_all(fd, reinterpret_cast<const char*>(&header) + sent, sizeof(header) - sent) &&
           write_all(fd, bytes, pieces[1].iov_len);
  sent -= sizeof(header);
  return write_all(fd, static_cast<const char*>(bytes) + sent, pieces[1].iov_len - sent);
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A recv of 0 means the peer closed; a timeout set by set_timeouts shows up as an error, and both
// return false.
bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = ::recv(fd, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void set_timeouts(int fd, int receive_seconds, int send_seconds) {
  timeval receive{receive_seconds, 0};
  timeval send{send_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof(receive));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof(send));
}

}  // namespace platform::window::remote::wire
