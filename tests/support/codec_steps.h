// SPDX-License-Identifier: LGPL-2.1-or-later
// One codec driven through the slots of its descriptor, as the engine drives it, without the
// engine: a state with the codec's private data on both sides, reads that step over a byte
// string the way the engine's loop does, and writes of code points as whole units.
#ifndef ICV_TESTS_SUPPORT_CODEC_STEPS_H
#define ICV_TESTS_SUPPORT_CODEC_STEPS_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generic_iconv/generic_iconv.h"

namespace icv_test {

class codec_state {
public:
    explicit codec_state(const encoding_desc& d, uint32_t flags = 0) : d_(d) {
        st.from_enc = &d;
        st.to_enc = &d;
        st.flags = flags;
        if (d.init_udata != nullptr &&
            (d.init_udata(&st.from_enc_udata) <= 0 || d.init_udata(&st.to_enc_udata) <= 0))
            throw std::runtime_error("init_udata failed");
    }
    codec_state(const codec_state&) = delete;
    codec_state& operator=(const codec_state&) = delete;
    ~codec_state() {
        std::free(st.from_enc_udata);
        std::free(st.to_enc_udata);
    }

    // The engine's reset: both sides back to the start of a stream, on the same blocks.
    void reset() {
        if (d_.init_udata == nullptr) return;
        d_.init_udata(&st.from_enc_udata);
        d_.init_udata(&st.to_enc_udata);
    }

    // Reads the input character by character and describes each read as "<consumed>:<what>",
    // what being the internal code in hexadecimal, "-" for the no-character code, EILSEQ or
    // EINVAL, separated by spaces: "3:- 1:41 1:EILSEQ 0:EINVAL". As the engine does, the source
    // is snapshotted before each read and restored when the read ends the call (EINVAL); an
    // illegal sequence is stepped over as a discarding policy would. A code that inc_to_ucs4
    // refuses is shown as "<code>!".
    std::string read_steps(std::string_view input) {
        std::string steps;
        size_t pos = 0;
        while (pos < input.size()) {
            if (d_.save_udata != nullptr) d_.save_udata(st.from_enc_udata);
            const uint32_t untouched = 0x5EED5EED;
            uint32_t inc = untouched;
            st._errno = 0;
            const int len = d_.read_char(&st, input.data() + pos, input.size() - pos, &inc);
            if (!steps.empty()) steps += ' ';
            steps += std::to_string(len) + ':';
            if (st._errno != 0 && inc != untouched) steps += "(stored on error)";
            if (st._errno == EINVAL) {
                steps += "EINVAL";
                if (d_.restore_udata != nullptr) d_.restore_udata(st.from_enc_udata);
                break;
            }
            if (st._errno == EILSEQ) {
                steps += "EILSEQ";
            } else if (st._errno != 0) {
                steps += "errno " + std::to_string(st._errno);
                break;
            } else if (inc == INC_NO_CHARACTER) {
                steps += '-';
            } else {
                steps += hex_code(inc);
                uint32_t ucs4[4];
                size_t ucs4_len = 0;
                if (d_.inc_to_ucs4(ucs4, &ucs4_len, inc) <= 0) steps += '!';
            }
            if (len <= 0) break;  // nothing consumed: the engine would not move either
            pos += static_cast<size_t>(len);
        }
        st._errno = 0;
        return steps;
    }

    // The code points of the input, read to its end with every character converted to UCS-4;
    // throws at the first read that fails.
    std::vector<uint32_t> read_code_points(std::string_view input) {
        std::vector<uint32_t> out;
        size_t pos = 0;
        while (pos < input.size()) {
            if (d_.save_udata != nullptr) d_.save_udata(st.from_enc_udata);
            uint32_t inc = 0;
            st._errno = 0;
            const int len = d_.read_char(&st, input.data() + pos, input.size() - pos, &inc);
            if (st._errno != 0 || len <= 0)
                throw std::runtime_error("read failed at byte " + std::to_string(pos));
            pos += static_cast<size_t>(len);
            if (inc == INC_NO_CHARACTER) continue;
            uint32_t ucs4[4];
            size_t ucs4_len = 0;
            if (d_.inc_to_ucs4(ucs4, &ucs4_len, inc) <= 0)
                throw std::runtime_error("no code point at byte " + std::to_string(pos));
            for (size_t i = 0; i < ucs4_len / 4; ++i) out.push_back(ucs4[i]);
        }
        return out;
    }

    // One code point through ucs4_to_inc and output_char with `room` bytes, inside the target
    // snapshot the engine's output step takes. Empty with `*representable` false when the
    // codec has no form for it; empty with st._errno E2BIG when it did not fit.
    std::string write(uint32_t cp, size_t room = 16, bool* representable = nullptr) {
        uint32_t inc = 0;
        const bool has_form = d_.ucs4_to_inc(&inc, &cp, sizeof cp) > 0;
        if (representable != nullptr) *representable = has_form;
        if (!has_form) return {};
        if (d_.save_udata != nullptr) d_.save_udata(st.to_enc_udata);
        std::vector<char> out(room + 1, '\x5E');
        st._errno = 0;
        const int len = d_.output_char(&st, inc, out.data(), room);
        if (len <= 0) {
            if (d_.restore_udata != nullptr) d_.restore_udata(st.to_enc_udata);
            if (out[0] != '\x5E') throw std::logic_error("a failed write wrote");
            return {};
        }
        if (static_cast<size_t>(len) > room || out[room] != '\x5E')
            throw std::logic_error("the writer passed its room");
        return std::string(out.data(), static_cast<size_t>(len));
    }

    iconv_state st{};

private:
    static std::string hex_code(uint32_t inc) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "%X", inc);
        return buf;
    }
    const encoding_desc& d_;
};

// A table row for read_steps: the input in hexadecimal and the steps it must give.
struct read_steps_case {
    const char* name;
    const char* input;
    const char* steps;
};

inline void PrintTo(const read_steps_case& c, std::ostream* os) { *os << c.name; }

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CODEC_STEPS_H
