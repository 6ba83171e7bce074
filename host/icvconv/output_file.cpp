#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace icvconv {

output_file::~output_file() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool output_file::open(const std::string& path) {
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        owned_ = false;
        name_ = "standard output";
        return true;
    }
    name_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    owned_ = fd_ >= 0;
    return fd_ >= 0;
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

bool output_file::close() {
    if (!owned_) return true;
    owned_ = false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

}  // namespace icvconv
