// SPDX-License-Identifier: LGPL-2.1-or-later
#include "text_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <pybind11/pybind11.h>

namespace icv_python {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

text_buffer::text_buffer(PyObject* text, bool ucs2_allowed, bool utf8_allowed) : text_(text) {
    Py_INCREF(text_);
    const int kind = PyUnicode_KIND(text);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    const bool ascii = PyUnicode_IS_ASCII(text);
    if (ucs2_allowed && kind != PyUnicode_4BYTE_KIND && !(ascii && utf8_allowed)) {
        form_ = form::ucs2;
        identity_map_ = true;
        size_ = static_cast<std::size_t>(length) * 2;
        if (kind == PyUnicode_2BYTE_KIND) {
            data_ = static_cast<const char*>(PyUnicode_DATA(text));
            return;
        }
        widened_ = static_cast<char*>(std::malloc(size_ + 1));
        if (widened_ == nullptr) {
            Py_DECREF(text_);
            throw std::bad_alloc();
        }
        const auto* narrow = static_cast<const Py_UCS1*>(PyUnicode_DATA(text));
        auto* wide = reinterpret_cast<std::uint16_t*>(widened_);
        for (Py_ssize_t i = 0; i < length; ++i) wide[i] = narrow[i];
        data_ = widened_;
        return;
    }
    if (!utf8_allowed) {
        Py_DECREF(text_);
        throw std::invalid_argument("text beyond U+FFFF needs a conversion from UTF-8");
    }
    form_ = form::utf8;
    if (ascii) {
        identity_map_ = true;
        data_ = static_cast<const char*>(PyUnicode_DATA(text));
        size_ = static_cast<std::size_t>(length);
        return;
    }
    owner_ = PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass");
    if (owner_ == nullptr) {
        Py_DECREF(text_);
        throw pybind11::error_already_set();
    }
    data_ = PyBytes_AS_STRING(owner_);
    size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(owner_));
}

text_buffer::~text_buffer() {
    std::free(widened_);
    Py_XDECREF(owner_);
    Py_DECREF(text_);
}

void text_buffer::seek_byte(std::size_t byte) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);
    while (cursor_byte_ < byte) {
        ++cursor_byte_;
        if (cursor_byte_ < size_ && is_continuation(bytes[cursor_byte_])) continue;
        ++cursor_index_;
    }
    while (cursor_byte_ > byte) {
        --cursor_byte_;
        if (!is_continuation(bytes[cursor_byte_])) --cursor_index_;
    }
}

std::size_t text_buffer::byte_of(std::size_t index) {
    if (identity_map_) return form_ == form::ucs2 ? index * 2 : index;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);
    while (cursor_index_ < index && cursor_byte_ < size_) seek_byte(character_end(cursor_byte_));
    while (cursor_index_ > index) {
        std::size_t previous = cursor_byte_ - 1;
        while (previous > 0 && is_continuation(bytes[previous])) --previous;
        seek_byte(previous);
    }
    return cursor_byte_;
}

std::size_t text_buffer::index_of(std::size_t byte) {
    if (identity_map_) return form_ == form::ucs2 ? byte / 2 : byte;
    seek_byte(boundary_before(byte));
    return cursor_index_;
}

std::size_t text_buffer::character_end(std::size_t byte) const {
    if (byte >= size_) return size_;
    if (form_ == form::ucs2) return byte + 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);
    std::size_t end = byte + 1;
    while (end < size_ && is_continuation(bytes[end])) ++end;
    return end;
}

std::size_t text_buffer::boundary_before(std::size_t byte) const {
    if (byte >= size_) return size_;
    if (form_ == form::ucs2) return byte & ~std::size_t{1};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);
    while (byte > 0 && is_continuation(bytes[byte])) --byte;
    return byte;
}

PyObject* str_from_unicode(const std::string& codeset, const char* data, std::size_t length) {
    if (codeset == native_ucs2)
        return PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, data,
                                         static_cast<Py_ssize_t>(length / 2));
    if (codeset == "UTF-16LE") {
        int byte_order = -1;
        return PyUnicode_DecodeUTF16(data, static_cast<Py_ssize_t>(length), "strict",
                                     &byte_order);
    }
    return PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(length), "strict");
}

}  // namespace icv_python
