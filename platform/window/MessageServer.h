// The process's message server. Each process that has top-level windows listens on a Unix
// socket, state/windows/<pid>.sock (owner-only), served by a thread of its own; the frames
// are in RemoteWire.h. It takes messages for the process's windows (RemoteMessages.h), which it
// hands to the owning thread's queue (a sent message is answered when the window procedure has
// returned), input (RemoteInput.h), and requests for the process's screen and its watch
// (RemoteScreen.h), which it answers itself, so a busy program can still be looked at.
// Every connection is served as its bytes come, side by side, so a client that is slow or idle
// holds up nobody else; and each is bounded (MessageServer.cpp says how far): in the time its
// request may take to come whole and its answer to be taken, in the bytes held for it, and in
// the number of connections kept, of which the one held longest is let go for a new one.
#pragma once

namespace platform::window::remote {

// Listens in the current device's state/windows/ (again after the device changed).
void ensure_endpoint();

}  // namespace platform::window::remote
