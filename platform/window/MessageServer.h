// The process's message server. Each process that has top-level windows listens on a Unix
// socket, state/windows/<pid>.sock (owner-only), served by a thread of its own; the frames
// are in RemoteWire.h. It takes messages for the process's windows (RemoteMessages.h), which it
// hands to the owning thread's queue (a sent message is answered when the window procedure has
// returned), input (RemoteInput.h), and requests for the process's screen and its watch
// (RemoteScreen.h), which it answers itself, so a busy program can still be looked at.
// Every connection is served as its bytes come, side by side, so a client that is slow or idle
// holds up nobody else; each is bounded: a request must have come whole within
// `request_deadline` of its connection, an answer be taken within `answer_deadline`, and of
// more connections than `max_clients` the one held longest is let go for a new one.
#pragma once

#include <chrono>
#include <cstddef>

namespace platform::window::remote {

inline constexpr std::size_t max_clients = 64;
// Sent messages waiting for their window's thread; more are refused (ERROR_NOT_ENOUGH_MEMORY).
inline constexpr std::size_t max_waiting_sends = 32;
// Bytes of requests taken in and of sent messages waiting, over every connection; a request
// that would hold more is let go.
inline constexpr std::size_t max_held_bytes = 64u << 20;
inline constexpr std::chrono::seconds request_deadline{5};
inline constexpr std::chrono::seconds answer_deadline{5};

// Listens in the current device's state/windows/ (again after the device changed).
void ensure_endpoint();

}  // namespace platform::window::remote
