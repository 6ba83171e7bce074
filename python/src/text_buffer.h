// SPDX-License-Identifier: LGPL-2.1-or-later
// The text of a Python str in a Unicode codeset the framework reads, and back.
//
// A str enters a conversion as UCS-2 in the machine's byte order (its own storage, when all
// its characters are in the Basic Multilingual Plane, so nothing is copied for most text) or
// as UTF-8 (ASCII text is its own UTF-8; other text is encoded with its lone surrogates kept
// as three-byte sequences, which the framework refuses as illegal, as it should). Positions in
// those bytes map back to indexes of the str, for error handlers and their exceptions.
#ifndef ICV_PYTHON_TEXT_BUFFER_H
#define ICV_PYTHON_TEXT_BUFFER_H

#include <Python.h>

#include <cstddef>
#include <string>

namespace icv_python {

// The framework's name of UCS-2 in the order a str stores its two-byte characters.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr const char native_ucs2[] = "UCS-2LE";
#else
inline constexpr const char native_ucs2[] = "UCS-2BE";
#endif

class text_buffer {
public:
    enum class form { ucs2, utf8 };

    // `text` must be a str. UCS-2 is taken where `ucs2_allowed` and the text has no character
    // beyond U+FFFF, unless the text is ASCII and UTF-8 is allowed; else UTF-8, which must then
    // be allowed. Throws std::invalid_argument when neither fits, and error_already_set from
    // Python's encoder.
    text_buffer(PyObject* text, bool ucs2_allowed, bool utf8_allowed);
    ~text_buffer();
    text_buffer(const text_buffer&) = delete;
    text_buffer& operator=(const text_buffer&) = delete;

    form kind() const { return form_; }
    const char* codeset() const { return form_ == form::ucs2 ? native_ucs2 : "UTF-8"; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    PyObject* text() const { return text_; }

    // The byte where character `index` of the str begins (size() for the length of the str),
    // and the index of the character that begins at `byte`. Sequential use costs the distance
    // from the previous position.
    std::size_t byte_of(std::size_t index);
    std::size_t index_of(std::size_t byte);
    // Where the character that begins at `byte` ends, and the last character boundary at or
    // before `byte`.
    std::size_t character_end(std::size_t byte) const;
    std::size_t boundary_before(std::size_t byte) const;

private:
    void seek_byte(std::size_t byte);

    PyObject* text_;              // a reference held for the life of the buffer
    PyObject* owner_ = nullptr;   // the bytes object or memory holding data_, when not text_'s
    char* widened_ = nullptr;     // UCS-2 widened from one-byte storage
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    form form_ = form::ucs2;
    bool identity_map_ = false;   // each character one unit: ASCII as UTF-8, or UCS-2
    std::size_t cursor_byte_ = 0;  // UTF-8 beyond ASCII: a known pair of byte and index
    std::size_t cursor_index_ = 0;
};

// A str from what the framework wrote in `codeset` (native UCS-2, UTF-16LE or UTF-8); a new
// reference, or null with a Python exception set.
PyObject* str_from_unicode(const std::string& codeset, const char* data, std::size_t length);

}  // namespace icv_python

#endif  // ICV_PYTHON_TEXT_BUFFER_H
