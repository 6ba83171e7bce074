/*
 * Sends bytes to standard output, straight to a file that isn't regular, or to a temporary file
 * that is later renamed over its target. The calls go open, write_all as often as needed, then
 * commit. owned_ tells whether fd_ is this object's to close, and temporary_ whether a file is
 * left to remove; commit clears each in turn, and the destructor deals with what is still set.
 */
#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace icvconv {
namespace {

// The permissions a new file gets: what open(2) with 0666 would give under the umask.
mode_t new_file_mode() {
    // The mask can be read only by setting it, so the second call puts the old one back. A mask of
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

output_file::~output_file() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool output_file::open(const std::string& path) {
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        owned_ = false;
        name_ = "standard output";
        return true;
    }
    name_ = path;
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        owned_ = fd_ >= 0;
        return owned_;
    }
    // Through a symbolic link to the file it names, so that the link stays a link.
    char resolved[PATH_MAX];
    if (exists && ::realpath(path.c_str(), resolved) == nullptr) return false;
    if (!open_temporary_beside(exists ? std::string(resolved) : path)) return false;
    // mkostemp creates the file with mode 0600, so the wanted mode is set afterwards; an existing
    // target passes on its own, set-ID and sticky bits included.
    const mode_t mode = exists ? (status.st_mode & 07777) : new_file_mode();
    if (::fchmod(fd_, mode) != 0) return false;
    return true;
}

bool output_file::open_temporary_beside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Staying in the target's directory keeps the rename within one file system. For out/a.txt the
    // pattern is out/.a.txt.icvconv-XXXXXX, and mkostemp overwrites the six X in place.
    std::string pattern = directory + "/." + base + ".icvconv-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    owned_ = true;
    target_ = target;
    temporary_ = pattern;
    return true;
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
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool output_file::commit() {
    if (!owned_) return true;
    // Ownership is given up before the close, so that the destructor doesn't close the same
    // descriptor again, even when the close fails.
    owned_ = false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (temporary_.empty()) return true;
    // After a failed close or rename temporary_ is still set, so the destructor removes the file
    // and the target stays as it was.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}

}  // namespace icvconv
