// SPDX-License-Identifier: LGPL-2.1-or-later
// Temporary files that must not outlive the process (the output's and the report's): when
// SIGINT, SIGTERM, SIGHUP or SIGPIPE ends icvconv while one exists, the handler removes it and
// dies of the same signal, so that the exit status still tells the signal. Signals that icvconv was started with ignored
// (nohup, a background job) stay ignored.
#ifndef ICV_ICVCONV_FATAL_SIGNALS_H
#define ICV_ICVCONV_FATAL_SIGNALS_H

#include <csignal>

namespace icvconv {

// Remembers how the process was started to treat SIGPIPE, before main() ignores it.
void record_initial_sigpipe_action(const struct sigaction& initial);

// Whether the process was started with SIGPIPE at its default action, as a shell starts it: a
// reader that goes away then ends icvconv quietly, by SIGPIPE, as it ends iconv(1) and other
// filters. Started with SIGPIPE ignored, the caller has asked for the error instead.
bool started_with_default_sigpipe();

// Ends the process by SIGPIPE at its default action.
[[noreturn]] void end_by_sigpipe();

// Blocks the four signals for the lifetime of the object, so that creating, renaming or
// removing the file and telling the handler about it is one step for them.
class fatal_signals_blocked {
public:
    fatal_signals_blocked();
    ~fatal_signals_blocked();
    fatal_signals_blocked(const fatal_signals_blocked&) = delete;
    fatal_signals_blocked& operator=(const fatal_signals_blocked&) = delete;

private:
    sigset_t previous_;
};

// From now on the four signals remove `path`; returns the handle for forgetting it, or -1
// when it cannot be handed over (longer than PATH_MAX, or more files than the handler keeps:
// the file may then stay). Call with the signals blocked.
int remove_on_fatal_signal(const char* path);

// The file of `handle` is gone or has its final name; with none left, the signals get back
// their earlier actions. Call with the signals blocked.
void forget_fatal_signal_file(int handle);

}  // namespace icvconv

#endif  // ICV_ICVCONV_FATAL_SIGNALS_H
