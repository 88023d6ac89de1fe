// The frames that travel over a process's message socket (MessageServer.h), and the
// client's end of a connection. Every request is one connection: a RequestHeader and the
// bytes it announces; the answer is a Reply, or for a screen a ScreenReply with what follows
// it, and for a watch a Reply followed by a notice byte whenever the screen changed. Numbers
// are the host's, which is little-endian as the pixels are. A receiver believes nothing of a
// frame: every field is checked before it is used, and none is ever taken for an address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window/WindowTable.h"

namespace platform::window::remote::wire {

constexpr std::uint32_t request_magic = 0x31574D42;  // "BMW1"
constexpr std::uint32_t reply_magic = 0x52574D42;    // "BMWR"

enum Kind : std::uint32_t {
  kind_send = 1,
  kind_post = 2,
  kind_screen = 3,
  kind_input = 4,
  kind_watch = 5,
};

// What a message's parameters are on the wire (see RemoteMessages.h for which message has which).
enum Parameters : std::uint32_t {
  // wParam and lParam are numbers (window handles and other handles among them).
  parameters_numbers = 0,
  // WM_COPYDATA: the COPYDATASTRUCT's dwData as copy_data_tag, its bytes after the header, and
  // lParam 0; the receiving procedure gets a COPYDATASTRUCT over its own copy of the bytes.
  parameters_copy_data = 1,
};

struct RequestHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint64_t window;
  std::uint32_t message;
  std::uint32_t parameters;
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
// then width x height 32-bit words 0x00RRGGBB, the top row first.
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

// A request announcing more bytes than this is hung up on before anything is kept for it.
constexpr std::uint32_t max_copy_data_bytes = 16u << 20;
// Longer input is sent as several requests.
constexpr std::size_t max_input_events = 1024;
// A screen larger than this on either side is not believed, nor more shown windows than this.
constexpr std::uint32_t max_screen_side = 8192;
constexpr std::uint32_t max_shown_windows = 4096;

// How long a client gives a process to take its request, and to answer one that the window
// procedures do not hold up (a post, input, a screen).
constexpr int request_timeout_seconds = 2;
constexpr int answer_timeout_seconds = 5;

// A connection to the socket of the process that owns the window, or -1 (GetLastError set)
// when it cannot be reached; a process found dead is cleaned from the window table. A
// non-blocking connection gives up at once where a blocking one would wait for room in the
// process's backlog.
int connect_to(const WindowRecord& target, bool non_blocking = false);

// A request header of the kind for the window, the rest zero.
RequestHeader request(Kind kind, HWND window);

// A non-blocking connection to the window's process that has sent a request of the kind with
// no bytes, or -1 (GetLastError set) when the process cannot be reached.
int send_bare_request(const WindowRecord& target, Kind kind);

// Closes a client's connection when it goes.
struct Connection {
  explicit Connection(int descriptor) : fd(descriptor) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd;
};

// Reads the answer to a request; false (GetLastError set) when none came or it is an error.
bool read_reply(int fd, Reply& reply);

// One request to the window's process that is answered without waiting for its window
// procedures (a post, input): sent with its bytes, and its reply read, each within its
// timeout. False (GetLastError set) when the process cannot be reached, does not answer in
// time or answers with an error.
bool exchange(const WindowRecord& target, const RequestHeader& header, const void* bytes, Reply& reply);

// Whole writes and reads on a blocking connection; false on its end, an error or a timeout.
// A request goes out with its bytes (header.byte_count of them) in one write where it fits.
bool write_request(int fd, const RequestHeader& header, const void* bytes);
bool write_all(int fd, const void* data, std::size_t size);
bool read_all(int fd, void* data, std::size_t size);
// Sets how long one blocking read or write on the connection may wait.
void set_timeouts(int fd, int receive_seconds, int send_seconds);

}  // namespace platform::window::remote::wire
