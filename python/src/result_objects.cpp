// SPDX-License-Identifier: LGPL-2.1-or-later
#include "result_objects.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "text_buffer.h"

namespace icv_python {
namespace {

// The GIL held for the life of the object, whether or not the thread held it before.
class gil_for_a_moment {
public:
    gil_for_a_moment() : state_(PyGILState_Ensure()) {}
    ~gil_for_a_moment() { PyGILState_Release(state_); }
    gil_for_a_moment(const gil_for_a_moment&) = delete;
    gil_for_a_moment& operator=(const gil_for_a_moment&) = delete;

private:
    PyGILState_STATE state_;
};

constexpr std::size_t unit = sizeof(std::uint16_t);

// A large result is memory the allocator maps afresh, which the kernel backs a page at a time
// as the conversion first writes it. With pages of 4 KiB that costs more than the conversion
// (some 2 us a page on a virtual machine, where the conversion writes a page in 1 us), so the
// kernel is asked to back the result with its large pages where it has them (transparent huge
// pages, "madvise" or "always"), and to fault in the small pages before the first large one at
// once (Linux 5.14 and later). Hints only: the memory and what is written there stay the same.
constexpr std::size_t large_result = std::size_t{4} << 20;
constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;

void prefer_large_pages(char* data, std::size_t capacity) {
#ifdef MADV_HUGEPAGE
    if (capacity < large_result) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t end = (start + capacity) & ~(large_page - 1);
    if (end <= begin) return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    static const auto small_page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t head = start & ~(small_page - 1);
    if (begin > head) madvise(reinterpret_cast<void*>(head), begin - head, MADV_POPULATE_WRITE);
#endif
#else
    (void)data;
    (void)capacity;
#endif
}

// Whether every code unit of the text is below U+0100, the characters of a one-byte str.
bool fits_one_byte(const std::uint16_t* units, std::size_t count) {
    std::uint16_t high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        high |= units[i];
        // Checked once per block, so that the loop vectorizes and Korean text stops early.
        if ((i & 63) == 63 && high > 0xFF) return false;
    }
    return high <= 0xFF;
}

}  // namespace

bytes_result::bytes_result(std::size_t capacity) {
    if (capacity == 0) capacity = 1;
    object_ = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity));
    if (object_ == nullptr) {
        PyErr_Clear();
        throw std::bad_alloc();
    }
    data_ = PyBytes_AS_STRING(object_);
    capacity_ = capacity;
    prefer_large_pages(data_, capacity_);
}

void bytes_result::grow(std::size_t wanted) {
    const gil_for_a_moment gil;
    // _PyBytes_Resize frees the object when it fails.
    if (_PyBytes_Resize(&object_, static_cast<Py_ssize_t>(wanted)) != 0) {
        PyErr_Clear();
        data_ = nullptr;
        size_ = capacity_ = 0;
        throw std::bad_alloc();
    }
    data_ = PyBytes_AS_STRING(object_);
    capacity_ = wanted;
    prefer_large_pages(data_ + size_, capacity_ - size_);
}

PyObject* bytes_result::release() {
    if (_PyBytes_Resize(&object_, static_cast<Py_ssize_t>(size_)) != 0) return nullptr;
    PyObject* result = object_;
    object_ = nullptr;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return result;
}

ucs2_text_result::ucs2_text_result(std::size_t capacity) {
    const std::size_t units = capacity / unit + 1;
    object_ = PyUnicode_New(static_cast<Py_ssize_t>(units), 0xFFFF);
    if (object_ == nullptr) {
        PyErr_Clear();
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(PyUnicode_DATA(object_));
    capacity_ = units * unit;
    prefer_large_pages(data_, capacity_);
}

void ucs2_text_result::grow(std::size_t wanted) {
    const gil_for_a_moment gil;
    const std::size_t units = (wanted + unit - 1) / unit;
    // On failure PyUnicode_Resize leaves the object as it was.
    if (PyUnicode_Resize(&object_, static_cast<Py_ssize_t>(units)) != 0) {
        PyErr_Clear();
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(PyUnicode_DATA(object_));
    capacity_ = units * unit;
    prefer_large_pages(data_ + size_, capacity_ - size_);
}

PyObject* ucs2_text_result::release() {
    const std::size_t count = size_ / unit;
    const auto* units = reinterpret_cast<const std::uint16_t*>(data_);
    PyObject* result = nullptr;
    if (fits_one_byte(units, count)) {
        result = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units,
                                           static_cast<Py_ssize_t>(count));
        Py_CLEAR(object_);
    } else if (PyUnicode_Resize(&object_, static_cast<Py_ssize_t>(count)) == 0) {
        result = object_;
        object_ = nullptr;
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    return result;
}

text_result::text_result(const std::string& unicode, std::size_t capacity) : unicode_(unicode) {
    if (unicode_ == native_ucs2) {
        in_place_.emplace(capacity);
    } else {
        bytes_.reserve_more(capacity);
    }
}

PyObject* text_result::release() {
    if (in_place_) return in_place_->release();
    return str_from_unicode(unicode_, bytes_.data(), bytes_.size());
}

}  // namespace icv_python
