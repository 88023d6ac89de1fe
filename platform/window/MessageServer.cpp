#include "platform/window/MessageServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/Panel.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/RemoteMessages.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/RemoteWire.h"
#include "platform/window/SocketAddress.h"
#include "win32/kernel.h"

namespace platform::window::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t max_clients = 64;
// Sent messages waiting for their window's thread; more are refused (ERROR_NOT_ENOUGH_MEMORY).
constexpr std::size_t max_waiting_sends = 32;
// Bytes of requests taken in and of sent messages waiting, over every connection; a request
// that would hold more is let go.
constexpr std::size_t max_held_bytes = 64u << 20;
// From the connection to the request come whole, and from the answer's start to its end.
constexpr std::chrono::seconds request_deadline{5};
constexpr std::chrono::seconds answer_deadline{5};
// A request's bytes are taken in this much at a time, and held only as they come.
constexpr std::size_t read_chunk = 64u << 10;
// When no connection can be taken (no descriptors left), the server looks again this much later
// instead of waking at once for the same waiting connection.
constexpr std::chrono::milliseconds accept_pause{100};

// Whether a request header is one this server takes; anything else is hung up on.
bool acceptable(const wire::RequestHeader& header) {
  if (header.magic != wire::request_magic || header.byte_count > wire::max_copy_data_bytes) return false;
  switch (header.kind) {
    case wire::kind_send:
    case wire::kind_post:
      return header.parameters == wire::parameters_copy_data ||
             (header.parameters == wire::parameters_numbers && header.byte_count == 0);
    case wire::kind_screen:
    case wire::kind_watch:
      return header.parameters == wire::parameters_numbers && header.byte_count == 0;
    case wire::kind_input:
      return header.parameters == wire::parameters_numbers && header.byte_count % sizeof(wire::WireInputEvent) == 0 &&
             header.byte_count <= wire::max_input_events * sizeof(wire::WireInputEvent);
    default:
      return false;
  }
}

// One connection in the server's hands: its request coming in, then its answer going out.
struct Client {
  int fd = -1;
  Clock::time_point deadline;
  wire::RequestHeader header{};
  std::size_t header_got = 0;
  std::vector<std::uint8_t> bytes;  // what came of the request's bytes
  bool answering = false;
  std::vector<std::uint8_t> head;  // the answer: these bytes, then the pixels of a screen
  std::vector<std::uint32_t> pixels;
  std::size_t sent = 0;

  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  std::size_t answer_size() const { return head.size() + pixels.size() * sizeof(std::uint32_t); }
};

// What became of a client after the server looked at it.
enum class Outcome { keep, done, handed_over };

// The connection of a sent message, answered from the window's thread once the procedure
// returned, and closed when the message goes.
class WaitingSend final {
 public:
  WaitingSend(int fd, std::size_t bytes, std::atomic<std::size_t>& count, std::atomic<std::size_t>& held)
      : fd_(fd), bytes_(bytes), count_(count), held_(held) {
    ++count_;
    held_ += bytes_;
  }
  ~WaitingSend() {
    ::close(fd_);
    held_ -= bytes_;
    --count_;
  }
  WaitingSend(const WaitingSend&) = delete;
  WaitingSend& operator=(const WaitingSend&) = delete;

  // A fresh connection has room for the reply; a client that went meanwhile is not waited for.
  void answer(LRESULT result, DWORD error) {
    const wire::Reply reply{wire::reply_magic, error, static_cast<std::int64_t>(result)};
    [[maybe_unused]] ssize_t written = ::send(fd_, &reply, sizeof(reply), MSG_DONTWAIT | MSG_NOSIGNAL);
  }

 private:
  int fd_;
  std::size_t bytes_;
  std::atomic<std::size_t>& count_;
  std::atomic<std::size_t>& held_;
};

class Endpoint final {
 public:
  static Endpoint& get() {
    static Endpoint* instance = new Endpoint;  // never destroyed: its thread runs until the process ends
    return *instance;
  }

  void ensure() {
    std::lock_guard lock(mutex_);
    unsigned generation = device::generation();
    if (listen_fd_ >= 0 && generation == generation_) return;
    std::filesystem::path dir = windows_dir();
    std::string name = socket_name(static_cast<int>(::getpid()));
    SocketAddress address(dir, name);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || !address.ok()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    ::unlink((dir / name).c_str());  // left by an earlier process that had this pid
    if (::bind(fd, address.get(), address.size()) != 0 || ::chmod((dir / name).c_str(), 0600) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      return;
    }
    if (listen_fd_ >= 0) {
      retired_.push_back(listen_fd_);
      ::unlink(path_.c_str());
    }
    listen_fd_ = fd;
    path_ = dir / name;
    generation_ = generation;
    stop_watching();  // a screen of the device before does not show this one
    if (wake_write_ >= 0) {
      char signal = 1;
      [[maybe_unused]] ssize_t ignored = ::write(wake_write_, &signal, 1);
      return;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    device::set_frame_listener(screen_changed);
    std::thread([this] { run(); }).detach();
    std::atexit([] { Endpoint::get().exit_barrier(); });
  }

 private:
  Endpoint() = default;

  // Run at the process's end, before its objects go. A post or input that ends the program
  // (WM_CLOSE, the key that quits it) has been answered once this returns: the program may act
  // on it before this thread has written the answer. A screen asked for from now on is not
  // read, and the socket is gone from the device.
  void exit_barrier() {
    std::lock_guard answered(serving_);
    closing_ = true;
    std::lock_guard lock(mutex_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  void run() {
    std::vector<pollfd> waits;
    Clock::time_point accept_again{};
    for (;;) {
      int listen_fd;
      {
        std::lock_guard lock(mutex_);
        for (int fd : retired_) ::close(fd);
        retired_.clear();
        listen_fd = listen_fd_;
      }
      Clock::time_point now = Clock::now();
      Clock::time_point wake_at = Clock::time_point::max();
      for (const auto& client : clients_) wake_at = std::min(wake_at, client->deadline);
      const bool accepting = now >= accept_again;
      if (!accepting) wake_at = std::min(wake_at, accept_again);
      int timeout = -1;
      if (wake_at != Clock::time_point::max())
        timeout = static_cast<int>(
            std::max<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count(), 0));

      waits.assign({{accepting ? listen_fd : -1, POLLIN, 0}, {wake_read_, POLLIN, 0}});
      for (const auto& client : clients_)
        waits.push_back({client->fd, static_cast<short>(client->answering ? POLLOUT : POLLIN), 0});
      if (::poll(waits.data(), waits.size(), timeout) < 0) continue;
      if (waits[1].revents) {
        char drain[16];
        while (::read(wake_read_, drain, sizeof(drain)) > 0) {
        }
      }
      // What came is served before any deadline is looked at: a request that arrived while this
      // process could not run (stopped, starved) is not lost for it.
      std::size_t index = 2;
      for (auto client = clients_.begin(); client != clients_.end(); ++index) {
        const Outcome outcome = waits[index].revents ? progress(**client) : Outcome::keep;
        client = outcome == Outcome::keep ? std::next(client) : clients_.erase(client);
      }
      now = Clock::now();
      std::erase_if(clients_, [&](const auto& client) { return client->deadline <= now; });
      if (accepting && (waits[0].revents & POLLIN) && !accept_one(listen_fd)) accept_again = now + accept_pause;
    }
  }

  // Takes a waiting connection, served at once as far as it has come (a second waiting one
  // wakes the next poll); false when one waits that cannot be taken now.
  bool accept_one(int listen_fd) {
    int fd;
    do {
      fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (fd < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    // The client held longest goes first: one that waits to be served has had its time.
    if (clients_.size() >= max_clients) clients_.erase(clients_.begin());
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->deadline = Clock::now() + request_deadline;
    if (progress(*client) == Outcome::keep) clients_.push_back(std::move(client));
    return true;
  }

  Outcome progress(Client& client) {
    const Outcome outcome = client.answering ? write_answer(client) : read_request(client);
    // The connection went with the request: it is no longer the client's to close.
    if (outcome == Outcome::handed_over) client.fd = -1;
    return outcome;
  }

  std::size_t held_bytes() const {
    std::size_t held = waiting_bytes_.load();
    for (const auto& client : clients_) held += client->bytes.size();
    return held;
  }

  Outcome read_request(Client& client) {
    for (;;) {
      if (client.header_got < sizeof(client.header)) {
        // The header and the first of the bytes it announces, which mostly came with it.
        std::uint8_t first[4096];
        iovec pieces[2] = {
            {reinterpret_cast<char*>(&client.header) + client.header_got, sizeof(client.header) - client.header_got},
            {first, sizeof(first)}};
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = 2;
        ssize_t got = ::recvmsg(client.fd, &message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::keep;
        if (got <= 0) return Outcome::done;
        const std::size_t to_header = std::min(static_cast<std::size_t>(got), pieces[0].iov_len);
        client.header_got += to_header;
        if (client.header_got < sizeof(client.header)) continue;
        if (!acceptable(client.header)) return Outcome::done;
        const std::size_t past =
            std::min<std::size_t>(static_cast<std::size_t>(got) - to_header, client.header.byte_count);
        client.bytes.assign(first, first + past);
        continue;
      }
      const std::size_t missing = client.header.byte_count - client.bytes.size();
      if (missing == 0) return serve(client);
      const std::size_t want = std::min(missing, read_chunk);
      if (held_bytes() + want > max_held_bytes) return Outcome::done;
      const std::size_t had = client.bytes.size();
      client.bytes.resize(had + want);
      ssize_t got = ::recv(client.fd, client.bytes.data() + had, want, 0);
      client.bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::keep;
      if (got <= 0) return Outcome::done;
    }
  }

  // Starts the answer the client holds; what does not go out at once goes as the client takes it.
  Outcome start_answer(Client& client) {
    client.answering = true;
    client.deadline = Clock::now() + answer_deadline;
    return write_answer(client);
  }

  // Answers with a Reply of the error and the result.
  Outcome answer(Client& client, DWORD error, LRESULT result) {
    const wire::Reply reply{wire::reply_magic, error, static_cast<std::int64_t>(result)};
    client.head.assign(reinterpret_cast<const std::uint8_t*>(&reply),
                       reinterpret_cast<const std::uint8_t*>(&reply) + sizeof(reply));
    return start_answer(client);
  }

  Outcome write_answer(Client& client) {
    const std::size_t total = client.answer_size();
    while (client.sent < total) {
      iovec pieces[2];
      int count = 0;
      if (client.sent < client.head.size())
        pieces[count++] = {client.head.data() + client.sent, client.head.size() - client.sent};
      const std::size_t pixels_sent = client.sent > client.head.size() ? client.sent - client.head.size() : 0;
      const std::size_t pixel_bytes = client.pixels.size() * sizeof(std::uint32_t);
      if (pixels_sent < pixel_bytes)
        pieces[count++] = {reinterpret_cast<std::uint8_t*>(client.pixels.data()) + pixels_sent,
                           pixel_bytes - pixels_sent};
      msghdr message{};
      message.msg_iov = pieces;
      message.msg_iovlen = static_cast<std::size_t>(count);
      ssize_t written = ::sendmsg(client.fd, &message, MSG_NOSIGNAL);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::keep;
      if (written <= 0) return Outcome::done;
      client.sent += static_cast<std::size_t>(written);
    }
    return Outcome::done;
  }

  // The whole request has come.
  Outcome serve(Client& client) {
    const wire::RequestHeader& header = client.header;
    switch (header.kind) {
      case wire::kind_screen: {
        std::lock_guard answering(serving_);
        if (closing_) return Outcome::done;
        ScreenAnswer screen = serve_screen();
        client.head = std::move(screen.head);
        client.pixels = std::move(screen.pixels);
        return start_answer(client);
      }
      case wire::kind_watch:
        watch_from(client.fd);
        return Outcome::handed_over;
      case wire::kind_input: {
        std::lock_guard answering(serving_);
        const wire::Reply reply = serve_input(client.bytes);
        return answer(client, reply.error, static_cast<LRESULT>(reply.result));
      }
      case wire::kind_post: {
        std::lock_guard answering(serving_);
        return answer(client, serve_post(header), 0);
      }
      default:
        return hand_over_send(client);
    }
  }

  // The window's thread answers it: the connection goes with the message.
  Outcome hand_over_send(Client& client) {
    if (waiting_sends_.load() >= max_waiting_sends) return answer(client, ERROR_NOT_ENOUGH_MEMORY, 0);
    auto waiting = std::make_shared<WaitingSend>(client.fd, client.bytes.size(), waiting_sends_, waiting_bytes_);
    DWORD error = remote::serve_send(client.header, std::move(client.bytes),
                                     [waiting](LRESULT result, DWORD error) { waiting->answer(result, error); });
    if (error) waiting->answer(0, error);
    return Outcome::handed_over;
  }

  std::mutex mutex_;
  // Held while a post or input is delivered and answered, and while the screen is read.
  std::mutex serving_;
  bool closing_ = false;  // under serving_
  int listen_fd_ = -1;
  std::vector<int> retired_;
  unsigned generation_ = 0;
  std::filesystem::path path_;
  int wake_read_ = -1;
  int wake_write_ = -1;
  // The server thread's own: the connections it serves, the one held longest first.
  std::vector<std::unique_ptr<Client>> clients_;
  std::atomic<std::size_t> waiting_sends_{0};
  std::atomic<std::size_t> waiting_bytes_{0};
};

}  // namespace

void ensure_endpoint() { Endpoint::get().ensure(); }

}  // namespace platform::window::remote
