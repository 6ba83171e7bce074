// A temporary file that must not outlive the process: when SIGINT, SIGTERM, SIGHUP or SIGPIPE
// ends icvconv while the file exists, the handler removes it and dies of the same signal, so
// that the exit status still tells the signal. Signals that icvconv was started with ignored
// (nohup, a background job) stay ignored.
#ifndef ICV_HOST_ICVCONV_FATAL_SIGNALS_H
#define ICV_HOST_ICVCONV_FATAL_SIGNALS_H

#include <csignal>

namespace icvconv {

// Remembers how the process was started to treat SIGPIPE, before main() ignores it.
void record_initial_sigpipe_action(const struct sigaction& initial);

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

// From now on the four signals remove `path` (at most PATH_MAX bytes; longer paths are not
// handed over and the file may stay). Call with the signals blocked.
void remove_on_fatal_signal(const char* path);

// The file is gone or has its final name: the signals get back their earlier actions. Call
// with the signals blocked.
void forget_fatal_signal_file();

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_FATAL_SIGNALS_H
