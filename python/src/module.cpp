// SPDX-License-Identifier: LGPL-2.1-or-later
// The extension icv._icv: the framework's C API (libicv/icv.h) as the package's Python code
// uses it. The conversions release the GIL for large inputs, so that threads converting at
// the same time run in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "descriptor.h"
#include "icv.h"
#include "loss_search.h"
#include "registry_queries.h"
#include "result_objects.h"
#include "text_buffer.h"

namespace py = pybind11;
using namespace icv_python;

namespace {

// Below this many input bytes a conversion keeps the GIL: releasing and taking it again
// costs more than such a call.
constexpr std::size_t release_gil_from = 16 * 1024;

// Typical output bytes per input byte, for the room a result is made with: a character is at
// least one byte and becomes at most two units of UCS-2 or UTF-16, and text written into a
// codeset takes at most two bytes per byte of its UCS-2 or UTF-8, unless a policy writes text
// for what it cannot convert. A call that runs out of room grows its result and loses its count.
constexpr double expected_ratio = 2.0;

std::size_t room_for(std::size_t length) {
    return static_cast<std::size_t>(static_cast<double>(length) * expected_ratio) +
           ICV_OUTPUT_RESERVE;
}

// Runs `work` without the GIL when the input is large.
template <typename Work>
auto maybe_without_gil(std::size_t length, Work work) {
    if (length < release_gil_from) return work();
    py::gil_scoped_release released;
    return work();
}

// A read-only view of a bytes-like object's bytes [start, end).
struct byte_view {
    py::buffer_info info;
    const char* data = nullptr;
    std::size_t length = 0;

    byte_view(const py::buffer& buffer, Py_ssize_t start, Py_ssize_t end)
        : info(buffer.request()) {
        const auto size = static_cast<Py_ssize_t>(info.size * info.itemsize);
        if (end < 0 || end > size) end = size;
        if (start < 0 || start > end) throw py::index_error("start out of range");
        data = static_cast<const char*>(info.ptr) + start;
        length = static_cast<std::size_t>(end - start);
    }
};

// The object a result made (result_objects.h), as a pybind11 object.
template <typename Result>
py::object released(Result& result) {
    PyObject* object = result.release();
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

py::object count_or_none(const conversion_step& step) {
    if (step.non_identical == conversion_step::unknown) return py::none();
    return py::int_(step.non_identical);
}

// One open conversion, with the names it was opened with.
class python_descriptor {
public:
    python_descriptor(const std::string& tocode, const std::string& fromcode, int flags)
        : tocode_(tocode), fromcode_(fromcode), cd_(tocode, fromcode) {
        if (flags != 0) cd_.set_flags(flags);
    }

    int flags() const { return cd_.flags(); }
    void set_flags(int flags) { cd_.set_flags(flags); }

    // (output bytes, bytes consumed, count or None, errno: 0, EILSEQ or EINVAL); with `end_stream`,
    // a conversion that took all its input ends the stream, its last bytes in the same output.
    py::tuple convert(const py::buffer& input, Py_ssize_t start, Py_ssize_t end,
                      bool end_stream) {
        const byte_view view(input, start, end);
        bytes_result out(room_for(view.length));
        const conversion_step step = maybe_without_gil(view.length, [&] {
            conversion_step done = cd_.convert(view.data, view.length, out, expected_ratio);
            if (done.error == 0 && end_stream) cd_.finish(out);
            return done;
        });
        return py::make_tuple(released(out), step.consumed, count_or_none(step), step.error);
    }

    // As convert, with the output thrown away: (bytes consumed, count or None, errno). It is
    // written into room the descriptor keeps for the next call, unless that grew large.
    py::tuple count(const py::buffer& input, Py_ssize_t start, Py_ssize_t end) {
        const byte_view view(input, start, end);
        scratch_.set_size(0);
        const conversion_step step = maybe_without_gil(view.length, [&] {
            return cd_.convert(view.data, view.length, scratch_, expected_ratio);
        });
        if (scratch_.capacity() > scratch_kept) scratch_.release();
        return py::make_tuple(step.consumed, count_or_none(step), step.error);
    }

    // As convert, with the output, in the Unicode codeset this descriptor writes, as a str.
    py::tuple decode(const py::buffer& input, Py_ssize_t start, Py_ssize_t end) {
        const byte_view view(input, start, end);
        text_result out(tocode_, room_for(view.length));
        const conversion_step step = maybe_without_gil(view.length, [&] {
            return cd_.convert(view.data, view.length, out.buffer(), expected_ratio);
        });
        return py::make_tuple(released(out), step.consumed, step.error);
    }

    py::bytes finish() {
        bytes_result out(ICV_OUTPUT_RESERVE);
        cd_.finish(out);
        return released(out);
    }

    void new_input() { cd_.new_input(); }

    // (probe_answer, bytes taken)
    py::tuple probe(const py::bytes& input) {
        const std::string bytes = input;
        std::size_t taken = 0;
        const probe_answer answer = cd_.probe(bytes.data(), bytes.size(), &taken);
        return py::make_tuple(static_cast<int>(answer), taken);
    }

    // (sequence, byte, went_past), as offsets of `input`.
    py::tuple locate_refused(const py::buffer& input, Py_ssize_t start, Py_ssize_t end,
                             std::size_t piece) {
        const byte_view view(input, start, end);
        const refused_input found = cd_.locate_refused(view.data, view.length, piece);
        return py::make_tuple(start + static_cast<Py_ssize_t>(found.sequence),
                              start + static_cast<Py_ssize_t>(found.byte), found.went_past);
    }

    py::object find_loss(text_buffer& text, std::size_t from) {
        if (!bound_) bound_ = output_bound(tocode_, fromcode_);
        const std::optional<text_loss> loss = maybe_without_gil(
            text.size() - std::min(from, text.size()),
            [&] { return icv_python::find_loss(cd_, text, from, *bound_, scratch_); });
        if (!loss) return py::none();
        return py::make_tuple(loss->begin, loss->end, loss->illegal);
    }

    const std::string& tocode() const { return tocode_; }
    const std::string& fromcode() const { return fromcode_; }

private:
    std::string tocode_;
    std::string fromcode_;
    descriptor cd_;
    std::optional<std::size_t> bound_;
    // The output of count and find_loss, thrown away; kept from call to call up to
    // scratch_kept bytes.
    byte_buffer scratch_;
    static constexpr std::size_t scratch_kept = std::size_t{4} << 20;
};

// The whole of `text` converted to `tocode` and the stream ended, in one call: the common
// case of str.encode. None when the conversion stopped (illegal input: a lone surrogate), or,
// with `exact`, when it counted a character converted non-identically; the caller then takes
// the slow way, which finds each with its position.
py::object encode_whole(const py::str& text, const std::string& tocode, bool ucs2_allowed,
                        bool utf8_allowed, int flags, bool exact) {
    text_buffer buffer(text.ptr(), ucs2_allowed, utf8_allowed);
    descriptor cd(tocode, buffer.codeset());
    if (flags != 0) cd.set_flags(flags);
    bytes_result out(room_for(buffer.size()));
    const bool clean = maybe_without_gil(buffer.size(), [&] {
        const conversion_step step = cd.convert(buffer.data(), buffer.size(), out, expected_ratio);
        if (step.error != 0 || (exact && step.non_identical != 0)) return false;
        cd.finish(out);
        return true;
    });
    if (!clean) return py::none();
    return released(out);
}

// The whole of `data` from `fromcode` into a str through the Unicode codeset `unicode`, in one
// call: the common case of bytes.decode. None when the conversion stopped (illegal or
// incomplete input); the caller then takes the slow way.
py::object decode_whole(const py::buffer& data, const std::string& fromcode,
                        const std::string& unicode, int flags) {
    const byte_view view(data, 0, -1);
    descriptor cd(unicode, fromcode);
    if (flags != 0) cd.set_flags(flags);
    text_result out(unicode, room_for(view.length));
    const bool clean = maybe_without_gil(view.length, [&] {
        const conversion_step step =
            cd.convert(view.data, view.length, out.buffer(), expected_ratio);
        if (step.error != 0) return false;
        cd.finish(out.buffer());
        return true;
    });
    if (!clean) return py::none();
    return released(out);
}

// How a descriptor of `fromcode` to `tocode` takes every input of `length` bytes (1 or 2) in
// the state it is in after reading `prefix`: one probe_answer per input, in the order of their
// bytes. A probe that takes something leaves another state, so the descriptor is opened and
// primed again after it.
py::bytes probe_every_input(const std::string& tocode, const std::string& fromcode,
                            const py::bytes& prefix, int length) {
    if (length != 1 && length != 2) throw py::value_error("probes are 1 or 2 bytes long");
    const std::string primer = prefix;
    const std::size_t count = length == 1 ? 256 : 65536;
    std::string answers(count, '\0');
    {
        py::gil_scoped_release released;
        auto primed = [&] {
            auto cd = std::make_unique<descriptor>(tocode, fromcode);
            byte_buffer ignored;
            cd->convert(primer.data(), primer.size(), ignored, expected_ratio);
            return cd;
        };
        std::unique_ptr<descriptor> cd = primed();
        for (std::size_t i = 0; i < count; ++i) {
            const char input[2] = {static_cast<char>(length == 1 ? i : i >> 8),
                                   static_cast<char>(i & 0xFF)};
            std::size_t taken = 0;
            const probe_answer answer =
                cd->probe(length == 1 ? input + 1 : input, static_cast<std::size_t>(length),
                          &taken);
            answers[i] = static_cast<char>(answer);
            if (answer == probe_answer::taken) cd = primed();
        }
    }
    return py::bytes(answers);
}

py::object detect_codeset(const py::buffer& data) {
    const byte_view view(data, 0, -1);
    const std::optional<detection> found =
        maybe_without_gil(view.length, [&] { return detect(view.data, view.length); });
    if (!found) return py::none();
    return py::make_tuple(found->codeset, found->confidence);
}

}  // namespace

PYBIND11_MODULE(_icv, m) {
    m.doc() = "The framework libicv, as the package icv uses it.";

    // A failed icv_open is a LookupError, as for an unknown Python codec.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::system_error& error) {
            PyErr_SetString(error.code().value() == EINVAL ? PyExc_LookupError : PyExc_OSError,
                            error.what());
        }
    });

    m.attr("NATIVE_UCS2") = native_ucs2;
    m.attr("ILLEGAL_DISCARD") = ICV_ILLEGAL_DISCARD;
    m.attr("ILLEGAL_REPLACE") = ICV_STR_REPLACE_INVALID;
    m.attr("ILLEGAL_REPLACE_HEX") = ICV_ILLEGAL_REPLACE_HEX;
    m.attr("ILLEGAL_RESTORE_HEX") = ICV_ILLEGAL_RESTORE_HEX;
    m.attr("NON_ID_DISCARD") = ICV_NON_ID_DISCARD;
    m.attr("NON_ID_REPLACE_HEX") = ICV_NON_ID_REPLACE_HEX;
    m.attr("NON_ID_RESTORE_HEX") = ICV_NON_ID_RESTORE_HEX;
    m.attr("NON_ID_TRANSLITERATE") = ICV_NON_ID_TRANSLITERATE;
    m.attr("NON_ID_ESCAPE_C") = ICV_NON_ID_ESCAPE_C;
    m.attr("NON_ID_ESCAPE_JAVA") = ICV_NON_ID_ESCAPE_JAVA;
    m.attr("NON_ID_ESCAPE_XML") = ICV_NON_ID_ESCAPE_XML;
    m.attr("MARK_KEEP") = ICV_MARK_KEEP;
    m.attr("MARK_ADD") = ICV_MARK_ADD;
    m.attr("EILSEQ") = EILSEQ;
    m.attr("EINVAL") = EINVAL;
    m.attr("PROBE_CHARACTER") = static_cast<int>(probe_answer::character);
    m.attr("PROBE_INCOMPLETE") = static_cast<int>(probe_answer::incomplete);
    m.attr("PROBE_ILLEGAL") = static_cast<int>(probe_answer::illegal);
    m.attr("PROBE_TAKEN") = static_cast<int>(probe_answer::taken);

    m.def("pairs", &conversion_pairs, "The (from, to) pairs of canonical names the modules offer.");
    m.def("names", &codeset_names, "Each codeset of the registry: (canonical name, aliases).");
    m.def("canonical_name", &canonical_name, py::arg("name"),
          "The registry's canonical name of a codeset name, or None for a refused name.");
    m.def("code_unit", &code_unit, py::arg("name"));
    m.def("has_detect", &has_detect, "Whether the loaded libicv has icv_detect.");
    m.def("detect", &detect_codeset, py::arg("data"),
          "(canonical name, confidence in percent), or None when the library cannot tell.");
    m.def("probe_every_input", &probe_every_input, py::arg("tocode"), py::arg("fromcode"),
          py::arg("prefix"), py::arg("length"));
    m.def("encode_whole", &encode_whole, py::arg("text"), py::arg("tocode"),
          py::arg("ucs2_allowed"), py::arg("utf8_allowed"), py::arg("flags"), py::arg("exact"));
    m.def("decode_whole", &decode_whole, py::arg("data"), py::arg("fromcode"),
          py::arg("unicode"), py::arg("flags"));

    py::class_<text_buffer>(m, "TextBuffer", py::buffer_protocol())
        .def(py::init([](const py::str& text, bool ucs2_allowed, bool utf8_allowed) {
                 return std::make_unique<text_buffer>(text.ptr(), ucs2_allowed, utf8_allowed);
             }),
             py::arg("text"), py::arg("ucs2_allowed"), py::arg("utf8_allowed"))
        .def_buffer([](text_buffer& buffer) {
            return py::buffer_info(const_cast<char*>(buffer.data()), 1,
                                   py::format_descriptor<char>::format(), 1,
                                   {static_cast<py::ssize_t>(buffer.size())}, {1}, true);
        })
        .def_property_readonly("codeset", &text_buffer::codeset)
        .def_property_readonly("text",
                               [](const text_buffer& buffer) {
                                   return py::reinterpret_borrow<py::str>(buffer.text());
                               })
        .def("__len__", &text_buffer::size)
        .def("byte_of", &text_buffer::byte_of, py::arg("index"))
        .def("index_of", &text_buffer::index_of, py::arg("byte"))
        .def("character_end", &text_buffer::character_end, py::arg("byte"));

    py::class_<python_descriptor>(m, "Descriptor")
        .def(py::init<const std::string&, const std::string&, int>(), py::arg("tocode"),
             py::arg("fromcode"), py::arg("flags") = 0)
        .def_property("flags", &python_descriptor::flags, &python_descriptor::set_flags)
        .def_property_readonly("tocode", &python_descriptor::tocode)
        .def_property_readonly("fromcode", &python_descriptor::fromcode)
        .def("convert", &python_descriptor::convert, py::arg("data"), py::arg("start") = 0,
             py::arg("end") = -1, py::arg("end_stream") = false)
        .def("count", &python_descriptor::count, py::arg("data"), py::arg("start") = 0,
             py::arg("end") = -1)
        .def("decode", &python_descriptor::decode, py::arg("data"), py::arg("start") = 0,
             py::arg("end") = -1)
        .def("finish", &python_descriptor::finish)
        .def("new_input", &python_descriptor::new_input)
        .def("probe", &python_descriptor::probe, py::arg("data"))
        .def("locate_refused", &python_descriptor::locate_refused, py::arg("data"),
             py::arg("start"), py::arg("end"), py::arg("piece"))
        .def("find_loss", &python_descriptor::find_loss, py::arg("text"), py::arg("start"));
}
