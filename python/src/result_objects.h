// SPDX-License-Identifier: LGPL-2.1-or-later
// The bytes and str objects that conversions return, written in place: the conversion writes
// into the memory of the object it will return, so nothing is copied after it, and does so
// without the GIL for a large input (no other code holds a reference to an object being made).
// Only growing the object takes the GIL again, for that moment.
//
// Each is made, released and destroyed with the GIL held; between those, it may be written
// and grown from any thread.
#ifndef ICV_PYTHON_RESULT_OBJECTS_H
#define ICV_PYTHON_RESULT_OBJECTS_H

#include <Python.h>

#include <cstddef>
#include <optional>
#include <string>

#include "output_buffer.h"

namespace icv_python {

// The object being written, which the result drops unless it was released.
class result_object : public output_buffer {
public:
    ~result_object() { Py_XDECREF(object_); }

protected:
    PyObject* object_ = nullptr;
};

// A new bytes object.
class bytes_result final : public result_object {
public:
    // Room for `capacity` bytes (at least one). Throws std::bad_alloc.
    explicit bytes_result(std::size_t capacity);

    // The object, cut to the bytes written: a new reference, or null with a Python exception
    // set. The result holds nothing after it.
    PyObject* release();

private:
    void grow(std::size_t wanted) override;
};

// A new str, written as UCS-2 in the machine's byte order into the storage of a str of
// two-byte characters.
class ucs2_text_result final : public result_object {
public:
    // Room for `capacity` bytes (rounded up to whole units; at least one unit). Throws
    // std::bad_alloc.
    explicit ucs2_text_result(std::size_t capacity);

    // The text written: a new reference, or null with a Python exception set. A str whose
    // characters all fit in one byte must be stored in one-byte form (Python compares the
    // forms, not only the characters), so such a text is made again in that form; any other
    // is the object written, cut to its length.
    PyObject* release();

private:
    void grow(std::size_t wanted) override;
};

// A new str from what a conversion writes in the Unicode codeset `unicode` (native UCS-2,
// UTF-16LE or UTF-8): written in place for UCS-2, decoded from the bytes written for the others.
class text_result {
public:
    text_result(const std::string& unicode, std::size_t capacity);

    output_buffer& buffer() { return in_place_ ? static_cast<output_buffer&>(*in_place_) : bytes_; }
    // A new reference, or null with a Python exception set.
    PyObject* release();

private:
    std::string unicode_;
    std::optional<ucs2_text_result> in_place_;
    byte_buffer bytes_;
};

}  // namespace icv_python

#endif  // ICV_PYTHON_RESULT_OBJECTS_H
