#include "platform/window/MessageServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/present/Presenter.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"

namespace platform::window::remote {
namespace {

constexpr std::uint32_t request_magic = 0x31574D42;  // "BMW1"
constexpr std::uint32_t reply_magic = 0x52574D42;    // "BMWR"
constexpr std::uint32_t kind_send = 1;
constexpr std::uint32_t kind_post = 2;
constexpr std::uint32_t kind_screen = 3;
constexpr std::uint32_t kind_input = 4;
constexpr std::uint32_t kind_watch = 5;
// A screen larger than this on either side is not believed, nor more shown windows than this.
constexpr std::uint32_t max_screen_side = 8192;
constexpr std::uint32_t max_shown_windows = 4096;
// A request larger than this is refused before anything is allocated for it.
constexpr std::uint32_t max_copy_data_bytes = 16u << 20;
// Longer input is sent as several requests.
constexpr std::size_t max_input_events = 1024;
// How long a connection may take to deliver its request, and a post to be answered.
constexpr int request_timeout_seconds = 2;
constexpr int post_timeout_seconds = 5;
// A sender whose queue cannot signal sent messages looks for them this often while it waits.
constexpr int serve_interval_ms = 5;

struct RequestHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint64_t window;
  std::uint32_t message;
  std::uint32_t carries_copy_data;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint64_t copy_data_tag;
  std::uint32_t byte_count;
  std::uint32_t reserved;
};

struct Reply {
  std::uint32_t magic;
  std::uint32_t error;
  std::int64_t result;
};

// The answer to kind_screen: this header, then window_count shown windows, the bottom first,
// then width x height little-endian 32-bit words 0x00RRGGBB, the top row first.
struct ScreenReply {
  std::uint32_t magic;
  std::uint32_t error;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t window_count;
  std::uint32_t reserved;
};

struct WireWindow {
  std::uint64_t handle;
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// The one connection watching this process's screen, and whether it was told of a change it
// has not fetched yet: a busy program tells once, however much it draws meanwhile.
struct ScreenWatch {
  std::mutex mutex;
  int fd = -1;  // guarded by mutex
  std::atomic<bool> watched{false};
  std::atomic<bool> told{false};
};

ScreenWatch& screen_watch() {
  static auto* watch = new ScreenWatch;
  return *watch;
}

void set_watcher(int fd) {
  ScreenWatch& watch = screen_watch();
  std::lock_guard lock(watch.mutex);
  if (watch.fd >= 0) ::close(watch.fd);
  watch.fd = fd;
  watch.told.store(false);
  watch.watched.store(fd >= 0, std::memory_order_release);
}

// The events of kind_input follow the header, byte_count / sizeof(WireInputEvent) of them;
// the reply's result is how many reached a window.
struct WireInputEvent {
  std::uint32_t kind;   // InputEvent::Kind
  std::uint32_t code;   // the virtual key, the pen action (input::Pen) or the character
  std::uint32_t flags;  // key: wire_key_down, wire_key_repeat
  std::int32_t x;
  std::int32_t y;
};
constexpr std::uint32_t wire_key_down = 1;
constexpr std::uint32_t wire_key_repeat = 2;

WireInputEvent to_wire(const InputEvent& event) {
  WireInputEvent wire{static_cast<std::uint32_t>(event.kind), 0, 0, 0, 0};
  switch (event.kind) {
    case InputEvent::Kind::key:
      wire.code = event.virtual_key;
      wire.flags = (event.down ? wire_key_down : 0) | (event.repeat ? wire_key_repeat : 0);
      break;
    case InputEvent::Kind::pen:
      wire.code = static_cast<std::uint32_t>(event.pen);
      wire.x = event.point.x;
      wire.y = event.point.y;
      break;
    case InputEvent::Kind::character:
      wire.code = event.character;
      break;
  }
  return wire;
}

bool valid(const WireInputEvent& event) {
  switch (event.kind) {
    case static_cast<std::uint32_t>(InputEvent::Kind::key):
      return event.code >= 1 && event.code <= 0xFF && (event.flags & ~(wire_key_down | wire_key_repeat)) == 0;
    case static_cast<std::uint32_t>(InputEvent::Kind::pen):
      return event.code <= static_cast<std::uint32_t>(input::Pen::up) && event.flags == 0;
    case static_cast<std::uint32_t>(InputEvent::Kind::character):
      return event.code <= 0xFFFF && event.flags == 0;
    default:
      return false;
  }
}

// Queues one event as the device's screen does; false when no window took it.
bool inject(const WireInputEvent& event) {
  switch (event.kind) {
    case static_cast<std::uint32_t>(InputEvent::Kind::key):
      return input::key(event.code, (event.flags & wire_key_down) != 0, (event.flags & wire_key_repeat) != 0) !=
             nullptr;
    case static_cast<std::uint32_t>(InputEvent::Kind::pen):
      return input::pen(static_cast<input::Pen>(event.code), POINT{event.x, event.y}) != nullptr;
    default:
      // Where keys go, so that an edit with the focus gets what is typed.
      return input::character(static_cast<WCHAR>(event.code)) != nullptr;
  }
}

// Whether a request header is one this server takes; anything else is hung up on.
bool acceptable(const RequestHeader& header) {
  if (header.magic != request_magic || header.byte_count > max_copy_data_bytes) return false;
  switch (header.kind) {
    case kind_send:
    case kind_post:
      return header.carries_copy_data || header.byte_count == 0;
    case kind_screen:
    case kind_watch:
      return !header.carries_copy_data && header.byte_count == 0;
    case kind_input:
      return !header.carries_copy_data && header.byte_count % sizeof(WireInputEvent) == 0 &&
             header.byte_count <= max_input_events * sizeof(WireInputEvent);
    default:
      return false;
  }
}

std::string socket_name(int pid) { return std::to_string(pid) + ".sock"; }

// A Unix socket address in a folder. A path too long for sun_path is reached through
// the folder's descriptor in /proc/self/fd.
class SocketAddress final {
 public:
  SocketAddress(const std::filesystem::path& dir, const std::string& name) {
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
  ~SocketAddress() {
    if (dir_fd_ >= 0) ::close(dir_fd_);
  }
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

void set_timeout(int fd, int option, int seconds) {
  timeval limit{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof(limit));
}

bool write_reply(int fd, DWORD error, LRESULT result) {
  Reply reply{reply_magic, error, static_cast<std::int64_t>(result)};
  return write_all(fd, &reply, sizeof(reply));
}

// The accepted connection of one sent message, closed once it has been answered.
struct Connection {
  explicit Connection(int descriptor) : fd(descriptor) {}
  ~Connection() { ::close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd;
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
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    set_watcher(-1);  // a screen of the device before does not show this one
    if (wake_write_ >= 0) {
      char signal = 1;
      [[maybe_unused]] ssize_t ignored = ::write(wake_write_, &signal, 1);
      return;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    std::thread([this] { run(); }).detach();
    std::atexit([] { Endpoint::get().remove_socket(); });
  }

 private:
  Endpoint() = default;

  // At the process's end. A post or input that ends the program (WM_CLOSE, the key that quits
  // it) is answered first: the program may act on it before this thread has written the answer.
  void remove_socket() {
    std::lock_guard answered(serving_);
    // The process's objects go after this: a screen asked for from now on is not read.
    closing_ = true;
    std::lock_guard lock(mutex_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  void run() {
    for (;;) {
      int listen_fd;
      {
        std::lock_guard lock(mutex_);
        for (int fd : retired_) ::close(fd);
        retired_.clear();
        listen_fd = listen_fd_;
      }
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) {
        char drain[16];
        while (::read(wake_read_, drain, sizeof(drain)) > 0) {
        }
        continue;
      }
      if (fds[0].revents & POLLIN) {
        int connection = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) serve(connection);
      }
    }
  }

  static void serve(int fd) {
    set_timeout(fd, SO_RCVTIMEO, request_timeout_seconds);
    set_timeout(fd, SO_SNDTIMEO, request_timeout_seconds);
    RequestHeader header;
    if (!read_all(fd, &header, sizeof(header)) || !acceptable(header)) {
      ::close(fd);
      return;
    }
    if (header.kind == kind_screen) {
      serve_screen(fd);
      ::close(fd);
      return;
    }
    if (header.kind == kind_watch) {
      // Watched before the answer: a change the moment after is told.
      set_watcher(fd);
      if (!write_reply(fd, 0, 0)) set_watcher(-1);
      return;
    }
    std::vector<std::uint8_t> bytes(header.byte_count);
    if (!bytes.empty() && !read_all(fd, bytes.data(), bytes.size())) {
      ::close(fd);
      return;
    }
    if (header.kind == kind_input) {
      serve_input(fd, bytes);
      ::close(fd);
      return;
    }
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(header.window));
    if (header.kind == kind_post) {
      std::lock_guard answering(get().serving_);
      DWORD error = header.carries_copy_data ? ERROR_MESSAGE_SYNC_ONLY
                                             : deliver_post(MSG{window,
                                                                header.message,
                                                                static_cast<WPARAM>(header.wParam),
                                                                static_cast<LPARAM>(header.lParam),
                                                                GetTickCount(),
                                                                {0, 0}});
      write_reply(fd, error, 0);
      ::close(fd);
      return;
    }
    auto connection = std::make_shared<Connection>(fd);
    auto message = std::make_shared<SentMessage>();
    message->window = window;
    message->message = header.message;
    message->wParam = static_cast<WPARAM>(header.wParam);
    message->lParam = static_cast<LPARAM>(header.lParam);
    message->carries_copy_data = header.carries_copy_data != 0;
    message->copy_data_tag = static_cast<ULONG_PTR>(header.copy_data_tag);
    message->bytes = std::move(bytes);
    message->complete = [connection](LRESULT result, DWORD error) { write_reply(connection->fd, error, result); };
    std::shared_ptr<SentMessage> refused = message;
    if (DWORD error = deliver_send(std::move(message))) refused->complete(0, error);
  }

  // The whole request is refused when one event is malformed, so that none of it is half done.
  static void serve_input(int fd, const std::vector<std::uint8_t>& bytes) {
    std::vector<WireInputEvent> events(bytes.size() / sizeof(WireInputEvent));
    if (!events.empty()) std::memcpy(events.data(), bytes.data(), bytes.size());
    if (!std::all_of(events.begin(), events.end(), valid)) {
      write_reply(fd, ERROR_INVALID_PARAMETER, 0);
      return;
    }
    std::lock_guard answering(get().serving_);
    LRESULT reached = 0;
    for (const WireInputEvent& event : events)
      if (inject(event)) ++reached;
    write_reply(fd, 0, reached);
  }

  static void serve_screen(int fd) {
    std::lock_guard answering(get().serving_);
    if (get().closing_) return;
    // Cleared first: a change while the screen is read tells the watcher again.
    screen_watch().told.store(false);
    screen::ScreenImage image = present::shown_screen();
    std::vector<WireWindow> windows;
    for (const screen::Layer& layer : screen::shown_layers()) {
      if (windows.size() == max_shown_windows) break;
      windows.push_back(WireWindow{reinterpret_cast<std::uintptr_t>(layer.window->handle), layer.rect.left,
                                   layer.rect.top, layer.rect.right, layer.rect.bottom});
    }
    ScreenReply reply{reply_magic,
                      0,
                      static_cast<std::uint32_t>(image.width),
                      static_cast<std::uint32_t>(image.height),
                      static_cast<std::uint32_t>(windows.size()),
                      0};
    if (!write_all(fd, &reply, sizeof(reply)) || !write_all(fd, windows.data(), windows.size() * sizeof(WireWindow)))
      return;
    // The host is little-endian, as the format is.
    write_all(fd, image.pixels.data(), image.pixels.size() * sizeof(std::uint32_t));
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
};

// A connection to the process's socket, or -1 (GetLastError set) when it cannot be
// reached; a process found dead is cleaned from the window table.
int connect_to(const WindowRecord& target) {
  SocketAddress address(windows_dir(), socket_name(target.process.pid));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && address.ok()) {
    int result;
    do {
      result = ::connect(fd, address.get(), address.size());
    } while (result != 0 && errno == EINTR);
    if (result == 0) return fd;
  }
  if (fd >= 0) ::close(fd);
  if (!is_alive(target.process)) table::purge();
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return -1;
}

// Builds the request; false (GetLastError set) for a message that cannot cross.
bool make_request(std::uint32_t kind, const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam,
                  RequestHeader& header, const void*& data) {
  header = RequestHeader{request_magic,
                         kind,
                         reinterpret_cast<std::uintptr_t>(target.handle),
                         message,
                         0,
                         static_cast<std::uint64_t>(wParam),
                         static_cast<std::int64_t>(lParam),
                         0,
                         0,
                         0};
  data = nullptr;
  if (message == WM_SETTEXT || message == WM_GETTEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);  // their text pointer means nothing in another process
    return false;
  }
  if (message == WM_COPYDATA) {
    if (kind == kind_post) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return false;
    }
    const auto* copy_data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy_data || (copy_data->cbData != 0 && !copy_data->lpData) || copy_data->cbData > max_copy_data_bytes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    header.carries_copy_data = 1;
    header.copy_data_tag = copy_data->dwData;
    header.byte_count = copy_data->cbData;
    header.lParam = 0;
    data = copy_data->lpData;
  }
  return true;
}

bool write_request(int fd, const RequestHeader& header, const void* data) {
  return write_all(fd, &header, sizeof(header)) && (header.byte_count == 0 || write_all(fd, data, header.byte_count));
}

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

}  // namespace

void ensure_endpoint() { Endpoint::get().ensure(); }

std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target) {
  int fd = connect_to(target);
  if (fd < 0) return std::nullopt;
  Connection connection(fd);
  set_timeout(fd, SO_RCVTIMEO, post_timeout_seconds);
  set_timeout(fd, SO_SNDTIMEO, request_timeout_seconds);
  RequestHeader header{
      request_magic, kind_screen, reinterpret_cast<std::uintptr_t>(target.handle), 0, 0, 0, 0, 0, 0, 0};
  ScreenReply reply;
  if (!write_request(fd, header, nullptr) || !read_all(fd, &reply, sizeof(reply)) || reply.magic != reply_magic ||
      reply.error != 0 || reply.width > max_screen_side || reply.height > max_screen_side ||
      reply.window_count > max_shown_windows) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  std::vector<WireWindow> windows(reply.window_count);
  ProgramScreen screen;
  screen::ScreenImage& image = screen.image;
  image.width = static_cast<int>(reply.width);
  image.height = static_cast<int>(reply.height);
  image.pixels.resize(std::size_t{reply.width} * reply.height);
  if ((!windows.empty() && !read_all(fd, windows.data(), windows.size() * sizeof(WireWindow))) ||
      (!image.pixels.empty() && !read_all(fd, image.pixels.data(), image.pixels.size() * sizeof(std::uint32_t)))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  for (const WireWindow& window : windows)
    screen.windows.push_back({reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.handle)),
                              RECT{window.left, window.top, window.right, window.bottom}});
  return screen;
}

std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target) {
  std::optional<ProgramScreen> screen = fetch_program_screen(target);
  if (!screen) return std::nullopt;
  return std::move(screen->image);
}

int watch_screen(const WindowRecord& target) {
  int fd = connect_to(target);
  if (fd < 0) return -1;
  set_timeout(fd, SO_RCVTIMEO, post_timeout_seconds);
  set_timeout(fd, SO_SNDTIMEO, request_timeout_seconds);
  RequestHeader header{request_magic, kind_watch, reinterpret_cast<std::uintptr_t>(target.handle), 0, 0, 0, 0, 0, 0, 0};
  Reply reply;
  if (!write_request(fd, header, nullptr) || !read_reply(fd, reply)) {
    ::close(fd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // From now on only notices come, whenever they do.
  set_timeout(fd, SO_RCVTIMEO, 0);
  return fd;
}

void screen_changed() {
  ScreenWatch& watch = screen_watch();
  if (!watch.watched.load(std::memory_order_acquire) || watch.told.exchange(true)) return;
  std::lock_guard lock(watch.mutex);
  if (watch.fd < 0) return;
  char notice = 1;
  if (::send(watch.fd, &notice, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    // The watcher went away.
    ::close(watch.fd);
    watch.fd = -1;
    watch.watched.store(false);
  }
}

bool send_input(const WindowRecord& target, const std::vector<InputEvent>& events) {
  std::vector<WireInputEvent> wire;
  wire.reserve(events.size());
  for (const InputEvent& event : events) {
    wire.push_back(to_wire(event));
    if (!valid(wire.back())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  // Even no events at all make one request, so that an unreachable process is reported.
  std::size_t first = 0;
  do {
    std::size_t count = std::min(max_input_events, wire.size() - first);
    int fd = connect_to(target);
    if (fd < 0) return false;
    Connection connection(fd);
    set_timeout(fd, SO_RCVTIMEO, post_timeout_seconds);
    set_timeout(fd, SO_SNDTIMEO, request_timeout_seconds);
    RequestHeader header{request_magic,
                         kind_input,
                         reinterpret_cast<std::uintptr_t>(target.handle),
                         0,
                         0,
                         0,
                         0,
                         0,
                         static_cast<std::uint32_t>(count * sizeof(WireInputEvent)),
                         0};
    if (!write_request(fd, header, wire.data() + first)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    Reply reply;
    if (!read_reply(fd, reply)) return false;
    first += count;
  } while (first < wire.size());
  return true;
}

std::optional<LRESULT> send(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam) {
  RequestHeader header;
  const void* data;
  if (!make_request(kind_send, target, message, wParam, lParam, header, data)) return std::nullopt;
  int fd = connect_to(target);
  if (fd < 0) return std::nullopt;
  Connection connection(fd);
  if (!write_request(fd, header, data)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  // Messages sent to this thread meanwhile are served, as the receiver may send back.
  std::shared_ptr<ThreadQueue> queue = WindowSystem::get().current_queue();
  int sent = queue->sent_signal();
  for (;;) {
    serve_all_sent(*queue);
    pollfd waits[2] = {{fd, POLLIN, 0}, {sent, POLLIN, 0}};
    int ready = ::poll(waits, 2, sent >= 0 ? -1 : serve_interval_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && waits[0].revents) break;
    if (ready > 0 && waits[1].revents) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t drained = ::read(sent, &count, sizeof count);
    }
  }
  Reply reply;
  if (!read_reply(fd, reply)) return std::nullopt;
  // Delivered: an error left by the messages served meanwhile is not the send's.
  SetLastError(ERROR_SUCCESS);
  return static_cast<LRESULT>(reply.result);
}

bool post(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam) {
  RequestHeader header;
  const void* data;
  if (!make_request(kind_post, target, message, wParam, lParam, header, data)) return false;
  int fd = connect_to(target);
  if (fd < 0) return false;
  Connection connection(fd);
  set_timeout(fd, SO_RCVTIMEO, post_timeout_seconds);
  if (!write_request(fd, header, data)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  Reply reply;
  return read_reply(fd, reply);
}

}  // namespace platform::window::remote
