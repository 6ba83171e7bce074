// SPDX-License-Identifier: LGPL-2.1-or-later
#include "descriptor.h"

#include <cerrno>
#include <system_error>

#include "icvconv/refused_input.h"

namespace icv_python {
namespace {

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// Room for the sequences a call may write beyond its characters (designators, shifts, the
// hexadecimal text of bytes read before).
constexpr std::size_t reserve = ICV_OUTPUT_RESERVE;

}  // namespace

descriptor::descriptor(const std::string& tocode, const std::string& fromcode)
    : cd_(icv_open(tocode.c_str(), fromcode.c_str())) {
    if (cd_ == reinterpret_cast<icv_t>(-1))
        throw std::system_error(errno, std::generic_category(),
                                "cannot convert from " + fromcode + " to " + tocode);
}

descriptor::~descriptor() { icv_close(cd_); }

int descriptor::flags() const {
    int value = 0;
    icv_ctl(cd_, ICV_GET_BEHAVIOR, &value);
    return value;
}

void descriptor::set_flags(int flags) {
    if (icv_ctl(cd_, ICV_SET_BEHAVIOR, &flags) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set the policies");
}

conversion_step descriptor::convert(const char* input, std::size_t length, output_buffer& out,
                                    double expected_ratio) {
    conversion_step step;
    out.reserve_more(static_cast<std::size_t>(static_cast<double>(length) * expected_ratio) +
                     reserve);
    char* in = const_cast<char*>(input);  // icv() takes char**, and only reads through it
    std::size_t in_left = length;
    for (;;) {
        char* to = out.end();
        std::size_t room = out.room();
        const std::size_t result = icv(cd_, &in, &in_left, &to, &room);
        const int error = errno;
        out.set_size(static_cast<std::size_t>(to - out.data()));
        if (result != failed) {
            if (step.non_identical != conversion_step::unknown) step.non_identical += result;
            break;
        }
        if (error == E2BIG) {
            step.non_identical = conversion_step::unknown;
            out.reserve_more(out.capacity() + reserve);
            continue;
        }
        // A call that stops returns no count either.
        step.non_identical = conversion_step::unknown;
        step.error = error;
        break;
    }
    step.consumed = length - in_left;
    return step;
}

void descriptor::finish(output_buffer& out) {
    for (std::size_t room_wanted = reserve;; room_wanted *= 2) {
        out.reserve_more(room_wanted);
        char* to = out.end();
        std::size_t room = out.room();
        const std::size_t result = icv(cd_, nullptr, nullptr, &to, &room);
        const int error = errno;
        out.set_size(static_cast<std::size_t>(to - out.data()));
        if (result != failed || error != E2BIG) return;
    }
}

void descriptor::new_input() {
    int unused = 0;
    if (icv_ctl(cd_, ICV_NEW_INPUT, &unused) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot begin a new input");
}

probe_answer descriptor::probe(const char* input, std::size_t length, std::size_t* taken) {
    char* in = const_cast<char*>(input);
    std::size_t in_left = length;
    char scratch;
    char* to = &scratch;
    std::size_t room = sizeof scratch;
    const std::size_t result = icv(cd_, &in, &in_left, &to, &room);
    const int error = errno;
    *taken = length - in_left;
    if (*taken > 0 || room != sizeof scratch) return probe_answer::taken;
    if (result != failed) return probe_answer::taken;  // nothing offered
    switch (error) {
    case EINVAL: return probe_answer::incomplete;
    case EILSEQ: return probe_answer::illegal;
    default: return probe_answer::character;
    }
}

refused_input descriptor::locate_refused(const char* unit, std::size_t length,
                                         std::size_t piece) {
    const icvconv::refused_input found =
        icvconv::locate_refused_input(cd_, const_cast<char*>(unit), length, piece);
    return refused_input{found.sequence, found.byte, found.went_past};
}

}  // namespace icv_python
