// SPDX-License-Identifier: LGPL-2.1-or-later
#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "diagnostics.h"
#include "fatal_signals.h"
#include "file_identity.h"

namespace icvconv {
namespace {

// The permissions a new file gets: what open(2) with 0666 would give under the umask.
mode_t new_file_mode() {
    // umask can be read only by setting it, so the second call puts the old value back. A mask of
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

output_file::~output_file() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) {
        // The signals stay blocked over both steps, so that none arrives while the file is gone
        // but its name is still registered.
        fatal_signals_blocked blocked;
        ::unlink(temporary_.c_str());
        forget_fatal_signal_file(signal_handle_);
    }
}

bool output_file::fail(std::string message) {
    error_ = std::move(message);
    return false;
}

bool output_file::open(const std::string& path, bool in_place_allowed) {
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        owned_ = false;
        name_ = "standard output";
        return true;
    }
    name_ = path;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        // A link loop among what cannot be opened; a file that is not there is made, through a
        // dangling symbolic link the file it names, so that the link stays a link.
        std::string created;
        if (errno != ENOENT || !file_created_by(path, &created) ||
            !open_temporary_beside(created))
            return fail("cannot open " + path + ": " + error_text(errno));
        if (::fchmod(fd_, new_file_mode()) != 0)
            return fail("cannot set the permissions of " + path + ": " + error_text(errno));
        return true;
    }
    if (!S_ISREG(status.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        owned_ = fd_ >= 0;
        return owned_ || fail("cannot open " + path + ": " + error_text(errno));
    }

    // Through a symbolic link to the file it names, so that the link stays a link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return fail("cannot open " + path + ": " + error_text(errno));
    const std::string target = resolved;
    if (status.st_nlink > 1) {
        const std::string why = "it has " + std::to_string(status.st_nlink) + " hard links";
        if (!in_place_allowed)
            return fail("cannot write " + path + " in place (" + why + "): it is also an input");
        return open_directly(target, why.c_str());
    }
    if (!open_temporary_beside(target)) {
        const int temporary_error = errno;
        const std::string why = "no temporary file can be made in " + directory_of(target) +
                                ": " + error_text(temporary_error);
        if (!in_place_allowed)
            return fail("cannot write " + path + " in place (" + why + "): it is also an input");
        if (open_directly(target, why.c_str())) return true;
        return fail("cannot write " + path + ": " + why + ", and the file itself cannot be "
                    "opened for writing: " + error_text(errno));
    }
    return take_over_owner_and_mode(status);
}

bool output_file::open_directly(const std::string& target, const char* why) {
    // O_TRUNC empties the old file here, before any byte is converted, hence the note below.
    fd_ = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return fail("cannot open " + name_ + ": " + error_text(errno));
    owned_ = true;
    notes_.push_back(name_ + ": written in place (" + why +
                     "); a failed conversion leaves it incomplete");
    return true;
}

bool output_file::open_temporary_beside(const std::string& target) {
    std::string pattern = directory_of(target) + "/.icvconv-XXXXXX";
    // Blocked before the file exists and until it is registered; a signal in between would leave
    // it behind.
    fatal_signals_blocked blocked;
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    owned_ = true;
    target_ = target;
    // mkostemp has replaced the XXXXXX in `pattern` with the real name, so the copy must come
    // after the call.
    temporary_ = pattern;
    signal_handle_ = remove_on_fatal_signal(temporary_.c_str());
    return true;
}

// The owner first: changing it clears the set-user-ID and set-group-ID bits.
bool output_file::take_over_owner_and_mode(const struct stat& old_status) {
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type.
    mode_t mode = old_status.st_mode & 07777;
    if (::fchown(fd_, old_status.st_uid, old_status.st_gid) != 0) {
        const int chown_error = errno;
        if (mode & (S_ISUID | S_ISGID))
            notes_.push_back(name_ + ": its owner and group cannot be kept (" +
                             error_text(chown_error) +
                             "): the set-user-ID and set-group-ID bits are dropped");
        // With the owner or group not kept, these bits could grant the rights of a different user
        // or group: 04755 becomes 0755. A failed fchown is not an error in itself.
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    if (::fchmod(fd_, mode) == 0) return true;
    return fail("cannot set the permissions of " + name_ + ": " + error_text(errno));
}

bool output_file::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {  // no progress and no reason given: do not spin
            errno = EIO;
            return false;
        }
        // write may take only part of the data, so the loop goes on from the first byte not yet
        // written.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool output_file::commit() {
    if (!owned_) return true;
    // Given up before the close, so that the destructor does not close the same descriptor number
    // again, even when the close fails.
    owned_ = false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (temporary_.empty()) return true;
    fatal_signals_blocked blocked;
    // On failure `temporary_` keeps its name, so the destructor still removes the file and the
    // target stays as it was.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    forget_fatal_signal_file(signal_handle_);
    return true;
}

}  // namespace icvconv
