/*
 * Converts input events into fixed-size wire records, checks them and hands them to another
 * process in batches, then on the receiving side checks a whole batch and queues each event as
 * this process's own input. send_input converts and validates every event before any request goes
 * out, so one malformed event stops the whole list. serve_input applies the same valid check to
 * the received bytes, so it injects either all of them or none.
 */
#include "platform/window/RemoteInput.h"

#include <algorithm>
#include <cstring>

#include "win32/kernel.h"

namespace platform::window::remote {
namespace {

using wire::WireInputEvent;

WireInputEvent to_wire(const InputEvent& event) {
  // Fields a kind does not use stay 0, and valid relies on that: pen and character records must
  // carry no flags.
  WireInputEvent wire{static_cast<std::uint32_t>(event.kind), 0, 0, 0, 0};
  switch (event.kind) {
    case InputEvent::Kind::key:
      wire.code = event.virtual_key;
      wire.flags = (event.down ? wire::wire_key_down : 0) | (event.repeat ? wire::wire_key_repeat : 0);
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

// Unknown kinds fail; each kind's code is range-checked and stray flag bits are rejected.
bool valid(const WireInputEvent& event) {
  switch (event.kind) {
    case static_cast<std::uint32_t>(InputEvent::Kind::key):
      return event.code >= 1 && event.code <= 0xFF &&
             (event.flags & ~(wire::wire_key_down | wire::wire_key_repeat)) == 0;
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
      return input::key(event.code, (event.flags & wire::wire_key_down) != 0,
                        (event.flags & wire::wire_key_repeat) != 0) != nullptr;
    case static_cast<std::uint32_t>(InputEvent::Kind::pen):
      return input::pen(static_cast<input::Pen>(event.code), POINT{event.x, event.y}) != nullptr;
    default:
      // Where keys go, so that an edit with the focus gets what is typed.
      return input::character(static_cast<WCHAR>(event.code)) != nullptr;
  }
}

}  // namespace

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
  // With no events, count is 0 and one request carries no data; the loop then ends because first
  // (0) is not below wire.size() (0). With 2.5 times max_input_events, three requests go out.
  do {
    std::size_t count = std::min(wire::max_input_events, wire.size() - first);
    wire::RequestHeader header = wire::request(wire::kind_input, target.handle);
    header.byte_count = static_cast<std::uint32_t>(count * sizeof(WireInputEvent));
    wire::Reply reply;
    // On failure, requests already exchanged are not undone.
    if (!wire::exchange(target, header, count == 0 ? nullptr : wire.data() + first, reply)) return false;
    first += count;
  } while (first < wire.size());
  return true;
}

wire::Reply serve_input(const std::vector<std::uint8_t>& bytes) {
  // Floor division: bytes for 1.5 records give one record, and the size comparison below then
  // rejects the request.
  std::vector<WireInputEvent> events(bytes.size() / sizeof(WireInputEvent));
  if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(WireInputEvent));
  if (events.size() * sizeof(WireInputEvent) != bytes.size() || !std::all_of(events.begin(), events.end(), valid))
    return wire::Reply{wire::reply_magic, ERROR_INVALID_PARAMETER, 0};
  LRESULT reached = 0;
  // Only events that some window took are counted in the reply's result.
  for (const WireInputEvent& event : events)
    if (inject(event)) ++reached;
  return wire::Reply{wire::reply_magic, 0, reached};
}

}  // namespace platform::window::remote
