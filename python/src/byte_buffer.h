// A growing output buffer whose new room is not filled first: a conversion writes every byte
// it keeps, so clearing memory it is about to overwrite would only cost time.
#ifndef ICV_PYTHON_BYTE_BUFFER_H
#define ICV_PYTHON_BYTE_BUFFER_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace icv_python {

class byte_buffer {
public:
    byte_buffer() = default;
    ~byte_buffer() { std::free(data_); }
    byte_buffer(const byte_buffer&) = delete;
    byte_buffer& operator=(const byte_buffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }          // bytes written
    std::size_t capacity() const { return capacity_; }  // bytes it holds room for
    char* end() { return data_ + size_; }
    std::size_t room() const { return capacity_ - size_; }

    // Room for at least `more` bytes after those written. Throws std::bad_alloc.
    void reserve_more(std::size_t more) {
        if (capacity_ - size_ >= more) return;
        std::size_t wanted = size_ + more;
        if (wanted < 2 * capacity_) wanted = 2 * capacity_;
        void* grown = std::realloc(data_, wanted);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = wanted;
    }
    void set_size(std::size_t size) { size_ = size; }
    void append(const char* bytes, std::size_t length) {
        reserve_more(length);
        for (std::size_t i = 0; i < length; ++i) data_[size_ + i] = bytes[i];
        size_ += length;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace icv_python

#endif  // ICV_PYTHON_BYTE_BUFFER_H
