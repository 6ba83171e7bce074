// SPDX-License-Identifier: LGPL-2.1-or-later
#include "input_replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace icvconv {
namespace {

constexpr std::size_t block_size = 64 * 1024;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A read error of the original input ends the copy as its end would: the conversion reads what
// came before it.
void copy_through(int original, int pipe_end, std::string already_read) {
    if (write_all(pipe_end, already_read)) {
        std::unique_ptr<char[]> block(new char[block_size]);
        for (;;) {
            const ssize_t got = ::read(original, block.get(), block_size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || !write_all(pipe_end, {block.get(), static_cast<std::size_t>(got)}))
                break;
        }
    }
    ::close(pipe_end);
    ::close(original);
}

}  // namespace

bool replay_standard_input(std::string already_read) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const int original = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (original < 0 || ::dup2(ends[0], STDIN_FILENO) < 0) {
        const int error = errno;
        if (original >= 0) ::close(original);
        ::close(ends[0]);
        ::close(ends[1]);
        errno = error;
        return false;
    }
    ::close(ends[0]);
    try {
        std::thread(copy_through, original, ends[1], std::move(already_read)).detach();
    } catch (const std::system_error& error) {
        ::dup2(original, STDIN_FILENO);
        ::close(original);
        ::close(ends[1]);
        errno = error.code().value();
        return false;
    }
    return true;
}

}  // namespace icvconv
