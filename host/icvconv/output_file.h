// Where the converted bytes go: standard output or the file of -o, written with write(2) so
// that nothing is held back in a library buffer and every error is seen where it happens.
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
    ~output_file();

    // Standard output, or the file at `path` (created or truncated) when it is not empty.
    // False with errno when the file cannot be opened.
    bool open(const std::string& path);

    // Writes all of [data, data + size); false with errno on failure (EPIPE included).
    bool write_all(const char* data, std::size_t size);

    // Closes a file opened by path; false with errno when the close reports a lost write.
    bool close();

    // The name for messages: the path, or "standard output".
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
};

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_OUTPUT_FILE_H
