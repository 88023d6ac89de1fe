#include "platform/window/RemoteMessages.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/window/WindowSystem.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/menubar.h"
#include "win32/today.h"

namespace platform::window::remote {
namespace {

// A sender whose queue cannot signal sent messages looks for them this often while it waits.
constexpr int serve_interval_ms = 5;

// The private messages of the device's own windows whose parameters hold an address.
constexpr UINT private_addresses[] = {
    TB_SETBUTTONINFO,
    TB_INSERTBUTTON,
    MCM_GETCURSEL,
    MCM_SETCURSEL,
    MCM_GETMINREQRECT,
    MCM_SETTODAY,
    MCM_GETTODAY,
    DTM_GETSYSTEMTIME,
    DTM_SETSYSTEMTIME,
    TODAYM_DRAWWATERMARK,
    WM_TODAYCUSTOM_QUERYREFRESHCACHE,
};

// The window a message from another process is for: a top-level window of this process, as
// the device's window table lists it. Nothing else is reached from outside.
std::shared_ptr<Window> reachable(std::uint64_t handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(reinterpret_cast<HWND>(handle));
  return window && window->top_level() ? window : nullptr;
}

// The error that keeps a message request from its window, or 0.
DWORD check(const wire::RequestHeader& header, bool posted) {
  if (!reachable(header.window)) return ERROR_INVALID_WINDOW_HANDLE;
  const std::uint32_t expected = header.message == WM_COPYDATA ? wire::parameters_copy_data : wire::parameters_numbers;
  if (header.parameters != expected) return ERROR_INVALID_PARAMETER;
  return refusal(header.message, static_cast<LPARAM>(header.lParam), posted);
}

// Builds the request; false (GetLastError set) for a message that cannot cross.
bool make_request(wire::Kind kind, const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam,
                  wire::RequestHeader& header, const void*& data) {
  if (DWORD error = refusal(message, lParam, kind == wire::kind_post)) {
    SetLastError(error);
    return false;
  }
  header = wire::request(kind, target.handle);
  header.message = message;
  header.wParam = static_cast<std::uint64_t>(wParam);
  header.lParam = static_cast<std::int64_t>(lParam);
  data = nullptr;
  if (message == WM_COPYDATA) {
    const auto* copy_data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy_data || (copy_data->cbData != 0 && !copy_data->lpData) || copy_data->cbData > wire::max_copy_data_bytes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    header.parameters = wire::parameters_copy_data;
    header.copy_data_tag = copy_data->dwData;
    header.byte_count = copy_data->cbData;
    header.lParam = 0;
    data = copy_data->lpData;
  }
  return true;
}

}  // namespace

DWORD refusal(UINT message, LPARAM lParam, bool posted) {
  if (message < WM_USER) {
    switch (message) {
      case WM_COPYDATA:
        return posted ? ERROR_MESSAGE_SYNC_ONLY : 0;
      case WM_SETTINGCHANGE:
        // Its lParam names a section by address where it names one at all.
        return lParam == 0 ? 0 : ERROR_INVALID_PARAMETER;
      case foreground_notice:
        return posted ? 0 : ERROR_INVALID_PARAMETER;
      case WM_NULL:
      case WM_CLOSE:
      case WM_TIMECHANGE:
      case WM_CANCELMODE:
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_COMMAND:
      case WM_HOTKEY:
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
        return 0;
      default:
        return ERROR_INVALID_PARAMETER;
    }
  }
  const bool address =
      std::find(std::begin(private_addresses), std::end(private_addresses), message) != std::end(private_addresses);
  return address ? ERROR_INVALID_PARAMETER : 0;
}

std::optional<LRESULT> send(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam) {
  wire::RequestHeader header;
  const void* data;
  if (!make_request(wire::kind_send, target, message, wParam, lParam, header, data)) return std::nullopt;
  int fd = wire::connect_to(target);
  if (fd < 0) return std::nullopt;
  wire::Connection connection(fd);
  if (!wire::write_request(fd, header, data)) {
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
  wire::Reply reply;
  if (!wire::read_reply(fd, reply)) return std::nullopt;
  // Delivered: an error left by the messages served meanwhile is not the send's.
  SetLastError(ERROR_SUCCESS);
  return static_cast<LRESULT>(reply.result);
}

bool post(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam) {
  wire::RequestHeader header;
  const void* data;
  if (!make_request(wire::kind_post, target, message, wParam, lParam, header, data)) return false;
  wire::Reply reply;
  return wire::exchange(target, header, data, reply);
}

DWORD serve_post(const wire::RequestHeader& header) {
  if (DWORD error = check(header, true)) return error;
  return deliver_post(MSG{reinterpret_cast<HWND>(header.window),
                          header.message,
                          static_cast<WPARAM>(header.wParam),
                          static_cast<LPARAM>(header.lParam),
                          GetTickCount(),
                          {0, 0}});
}

DWORD serve_send(const wire::RequestHeader& header, std::vector<std::uint8_t> bytes,
                 std::function<void(LRESULT result, DWORD error)> answer) {
  if (DWORD error = check(header, false)) return error;
  auto message = std::make_shared<SentMessage>();
  message->window = reinterpret_cast<HWND>(header.window);
  message->message = header.message;
  message->wParam = static_cast<WPARAM>(header.wParam);
  message->lParam = static_cast<LPARAM>(header.lParam);
  if (header.parameters == wire::parameters_copy_data) {
    message->lParam = 0;
    message->carries_copy_data = true;
    message->copy_data_tag = static_cast<ULONG_PTR>(header.copy_data_tag);
    message->bytes = std::move(bytes);
  }
  message->complete = std::move(answer);
  return deliver_send(std::move(message));
}

}  // namespace platform::window::remote
