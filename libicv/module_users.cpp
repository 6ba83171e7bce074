// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module_users.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace libicv {
namespace {

// The number of uses, with the top bit set while a release unloads. A release sets the bit
// only when the count is zero, in one compare-and-swap, and a use that finds it set backs out
// and waits: every use either comes before the release, which then refuses, or after it.
constexpr std::uint64_t releasing = std::uint64_t{1} << 63;
std::atomic<std::uint64_t> uses{0};

// Held by a release for as long as the bit is set, so that a use that backed out can wait.
std::mutex release_in_progress;

void begin_use() {
    while ((uses.fetch_add(1, std::memory_order_acquire) & releasing) != 0) {
        uses.fetch_sub(1, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> wait_for_the_release(release_in_progress);
    }
}

// Release order: what the use did with a module happens before a release that unloads it.
void end_use() { uses.fetch_sub(1, std::memory_order_release); }

}  // namespace

module_use::module_use() { begin_use(); }

module_use::~module_use() {
    if (!handed_over_) end_use();
}

void end_descriptor_use() { end_use(); }

bool unload_when_unused(void (*unload)()) {
    const std::lock_guard<std::mutex> guard(release_in_progress);
    std::uint64_t unused = 0;
    if (!uses.compare_exchange_strong(unused, releasing, std::memory_order_acquire,
                                      std::memory_order_relaxed))
        return false;
    unload();
    uses.fetch_sub(releasing, std::memory_order_release);
    return true;
}

}  // namespace libicv
