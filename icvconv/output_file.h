// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the converted bytes go: standard output or the file of -o, written with write(2) so
// that nothing is held back in a library buffer and every error is seen where it happens.
//
// A regular file named by -o is written as a temporary file beside it and renamed over it
// only by commit(), when the whole conversion succeeded: a failed run never leaves a
// half-written file, and an existing one stays as it was. The temporary file gets the old
// file's owner, group and permissions; when the owner or group cannot be kept, it loses the
// set-user-ID and set-group-ID bits. The temporary name is short, so that any name that fits
// the directory works. A signal that ends the process removes the temporary file
// (fatal_signals.h).
//
// The file is written in place instead, as iconv(1) writes it, when renaming would break
// something or cannot be done: a file with more than one hard link, and an existing file in a
// directory where no temporary file can be made. Anything else (a device such as /dev/null, a
// FIFO) is written directly, since renaming over it would replace it.
//
// A symbolic link stays a link: the file it names is replaced, and through a link that names
// no file, that file is made, as a shell's redirection makes it. Links that loop are an error.
#ifndef ICV_ICVCONV_OUTPUT_FILE_H
#define ICV_ICVCONV_OUTPUT_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace icvconv {

class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    // Without a commit, a temporary file is removed.
    ~output_file();

    // Standard output when `path` is empty, else the file at `path`. False when it cannot be
    // opened; error() then says why. With `in_place_allowed` false (the file is also an
    // input), a regular file that would have to be written in place is refused, untouched.
    bool open(const std::string& path, bool in_place_allowed = true);

    // Writes all of [data, data + size); false with errno on failure (EPIPE included).
    bool write_all(const char* data, std::size_t size);

    // Makes the output final: closes it and puts the temporary file in place. False with errno
    // when a write is lost at the close or the rename fails.
    bool commit();

    // The name for messages: the path, or "standard output".
    const std::string& name() const { return name_; }
    // Why open() failed, as a whole message.
    const std::string& error() const { return error_; }
    // What --verbose tells about how the file is written (in place, bits dropped).
    const std::vector<std::string>& notes() const { return notes_; }

private:
    bool fail(std::string message);
    bool open_directly(const std::string& target, const char* why);
    bool open_temporary_beside(const std::string& target);
    bool take_over_owner_and_mode(const struct stat& old_status);

    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
    std::string error_;
    std::vector<std::string> notes_;
    std::string target_;     // the file a temporary one replaces at commit
    std::string temporary_;  // empty when writing directly
    int signal_handle_ = -1;  // how fatal_signals knows the temporary file
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_OUTPUT_FILE_H
