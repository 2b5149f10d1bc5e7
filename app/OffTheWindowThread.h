#pragma once

#include <functional>

namespace quillbrook {

// Runs `work` on a thread of its own and returns once it has ended, handing
// on here whatever it threw. Meanwhile this thread, the window's, goes on
// taking the platform's messages in an event loop that holds user input
// back: it answers a window manager's _NET_WM_PING and Windows' liveness
// checks and repaints, but takes no click, key or close before the work has
// ended; those come afterwards, in their order, as they did when the work
// held the thread. Only one such work runs at a time.
void RunOffTheWindowThread(const std::function<void()>& work);

// Whether RunOffTheWindowThread is waiting for a work to end. What the event
// loop still hands out meanwhile (a press through the accessibility
// interface, say) must start no other.
bool OffTheWindowThreadBusy() noexcept;

} // namespace quillbrook
