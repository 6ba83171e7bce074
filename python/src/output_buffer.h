// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a conversion writes: a run of memory with room after the bytes written, which grows on
// demand. The conversion writes every byte it keeps, so new room is not filled first.
//
// byte_buffer is plain memory, for output that is thrown away or read in place; the result
// objects (result_objects.h) are the memory of the bytes or str handed back to Python.
#ifndef ICV_PYTHON_OUTPUT_BUFFER_H
#define ICV_PYTHON_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace icv_python {

class output_buffer {
public:
    output_buffer() = default;
    output_buffer(const output_buffer&) = delete;
    output_buffer& operator=(const output_buffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }          // bytes written
    std::size_t capacity() const { return capacity_; }  // bytes it holds room for
    char* end() { return data_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    void set_size(std::size_t size) { size_ = size; }

    // Room for at least `more` bytes after those written, at least doubling the capacity when
    // it must grow. Throws std::bad_alloc.
    void reserve_more(std::size_t more) {
        if (capacity_ - size_ >= more) return;
        std::size_t wanted = size_ + more;
        if (wanted < 2 * capacity_) wanted = 2 * capacity_;
        grow(wanted);
    }

protected:
    ~output_buffer() = default;

    // Makes the capacity `wanted` bytes, keeping those written, and sets data_ and capacity_.
    virtual void grow(std::size_t wanted) = 0;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class byte_buffer final : public output_buffer {
public:
    byte_buffer() = default;
    ~byte_buffer() { std::free(data_); }

    // Gives the memory back; the buffer is empty and holds no room.
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    void grow(std::size_t wanted) override {
        void* grown = std::realloc(data_, wanted);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = wanted;
    }
};

}  // namespace icv_python

#endif  // ICV_PYTHON_OUTPUT_BUFFER_H
