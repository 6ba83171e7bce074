// Where the converted bytes go: standard output or the file of -o, written with write(2) so
// that nothing is held back in a library buffer and every error is seen where it happens.
//
// A regular file named by -o is written as a temporary file beside it and renamed over it
// only by commit(), when the whole conversion succeeded: a failed run never leaves a
// half-written file, and an existing one stays as it was. Anything else (a device such as
// /dev/null, a FIFO) is written directly, since renaming over it would replace it.
#ifndef ICV_HOST_ICVCONV_OUTPUT_FILE_H
#define ICV_HOST_ICVCONV_OUTPUT_FILE_H

#include <cstddef>
#include <string>

namespace icvconv {

class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    // Without a commit, a temporary file is removed.
    ~output_file();

    // Standard output when `path` is empty, else the file at `path`. False with errno when it
    // cannot be opened (or its temporary file created).
    bool open(const std::string& path);

    // Writes all of [data, data + size); false with errno on failure (EPIPE included).
    bool write_all(const char* data, std::size_t size);

    // Makes the output final: closes it and puts the temporary file in place. False with errno
    // when a write is lost at the close or the rename fails.
    bool commit();

    // The name for messages: the path, or "standard output".
    const std::string& name() const { return name_; }

private:
    bool open_temporary_beside(const std::string& target);

    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
    std::string target_;     // the file a temporary one replaces at commit
    std::string temporary_;  // empty when writing directly
};

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_OUTPUT_FILE_H
