// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace icvconv {
namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int fatal_signal_count = sizeof fatal_signals / sizeof fatal_signals[0];

// Written only while the signals are blocked; read by the handler.
constexpr int slot_count = 2;
char pending_paths[slot_count][PATH_MAX];
volatile sig_atomic_t pending[slot_count] = {};

struct sigaction earlier_actions[fatal_signal_count];
bool handlers_installed = false;

struct sigaction initial_sigpipe_action = [] {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    return action;
}();

// Only async-signal-safe calls: unlink, sigaction, raise, sigprocmask.
void on_fatal_signal(int signal_number) {
    for (int slot = 0; slot < slot_count; ++slot)
        if (pending[slot]) unlink(pending_paths[slot]);
    // The signal stays blocked while its handler runs, so raise() only leaves it pending. The
    // unblocking below delivers it, by then with the default action, and the parent sees a death
    // by that signal.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // dies here
}

// For SIGPIPE the action found at installation may be the program's own choice to ignore it, so
// the one recorded at the start decides.
bool started_ignored(int index) {
    if (fatal_signals[index] == SIGPIPE) return initial_sigpipe_action.sa_handler == SIG_IGN;
    return earlier_actions[index].sa_handler == SIG_IGN;
}

}  // namespace

void record_initial_sigpipe_action(const struct sigaction& initial) {
    initial_sigpipe_action = initial;
}

bool started_with_default_sigpipe() { return initial_sigpipe_action.sa_handler == SIG_DFL; }

void end_by_sigpipe() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGPIPE, &default_action, nullptr);
    sigset_t just_sigpipe;
    sigemptyset(&just_sigpipe);
    sigaddset(&just_sigpipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &just_sigpipe, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // not reached
}

fatal_signals_blocked::fatal_signals_blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : fatal_signals) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Puts back the mask found at construction instead of unblocking the four, so objects may be
// nested.
fatal_signals_blocked::~fatal_signals_blocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int remove_on_fatal_signal(const char* path) {
    const std::size_t length = std::strlen(path);
    int slot = 0;
    while (slot < slot_count && pending[slot]) ++slot;
    // The longest path that fits has PATH_MAX - 1 characters, as the terminating null is copied
    // too.
    if (slot == slot_count || length >= sizeof pending_paths[slot]) return -1;
    std::memcpy(pending_paths[slot], path, length + 1);
    pending[slot] = 1;
    // Installing a second time would record on_fatal_signal itself as the earlier action.
    if (handlers_installed) return slot;
    for (int i = 0; i < fatal_signal_count; ++i)
        sigaction(fatal_signals[i], nullptr, &earlier_actions[i]);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : fatal_signals) sigaddset(&action.sa_mask, signal_number);
    for (int i = 0; i < fatal_signal_count; ++i)
        if (!started_ignored(i)) sigaction(fatal_signals[i], &action, nullptr);
    handlers_installed = true;
    return slot;
}

// The -1 of a failed registration is accepted and changes nothing.
void forget_fatal_signal_file(int handle) {
    if (handle < 0 || handle >= slot_count) return;
    pending[handle] = 0;
    for (int slot = 0; slot < slot_count; ++slot)
        if (pending[slot]) return;
    if (!handlers_installed) return;
    for (int i = 0; i < fatal_signal_count; ++i) sigaction(fatal_signals[i], &earlier_actions[i], nullptr);
    handlers_installed = false;
}

}  // namespace icvconv
