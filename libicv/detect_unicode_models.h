// SPDX-License-Identifier: LGPL-2.1-or-later
// The models of detection for ASCII, UTF-8 and UTF-16 in either byte order: state machines fed
// one byte at a time, each keeping the reading its codeset makes of the bytes. All zero is the
// state before the first byte; at_end() is the reading with the bytes of a character the input
// cut off counted as unknown, not as illegal (the input may be a prefix of a longer text).
#ifndef ICV_LIBICV_DETECT_UNICODE_MODELS_H
#define ICV_LIBICV_DETECT_UNICODE_MODELS_H

#include <cstdint>

#include "libicv/detect_character_kinds.h"
#include "libicv/detect_reading.h"

namespace codeset_detection {

struct ascii_model {
    reading so_far;

    void feed(std::uint8_t b) {
        if (b >= 0x80) {
            so_far.add_illegal();
        } else {
            so_far.add(kind_of_ascii(b));
        }
    }
    reading at_end() const { return so_far; }
};

// As the UTF-8 codec reads: no overlong forms, no surrogates, nothing above U+10FFFF. A
// sequence cut short is illegal, and the byte that cut it begins anew. U+FEFF as the first
// character is the mark, which costs nothing.
struct utf8_model {
    reading so_far;
    std::uint32_t code_point;
    std::uint8_t expected;   // continuation bytes still to come
    std::uint8_t taken;      // bytes of the sequence so far
    std::uint8_t low, high;  // the range of the next continuation byte
    bool begun;              // something has been read
    bool marked;

    void feed(std::uint8_t b) {
        if (expected != 0) {
            if (b >= low && b <= high) {
                code_point = code_point << 6 | (b & 0x3F);
                ++taken;
                low = 0x80;
                high = 0xBF;
                if (--expected == 0) end_character();
                return;
            }
            expected = 0;
            so_far.add_illegal();
            begun = true;
        }
        begin(b);
    }

    reading at_end() const {
        reading result = so_far;
        if (expected != 0) result.add_unknown_bytes(taken);
        return result;
    }

private:
    void begin(std::uint8_t b) {
        taken = 1;
        low = 0x80;
        high = 0xBF;
        if (b < 0x80) {
            code_point = b;
            end_character();
        } else if (b >= 0xC2 && b <= 0xDF) {
            code_point = b & 0x1F;
            expected = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            code_point = b & 0x0F;
            expected = 2;
            if (b == 0xE0) low = 0xA0;   // no overlong form
            if (b == 0xED) high = 0x9F;  // no surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            code_point = b & 0x07;
            expected = 3;
            if (b == 0xF0) low = 0x90;   // no overlong form
            if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            so_far.add_illegal();
            begun = true;
        }
    }

    void end_character() {
        if (!begun && code_point == 0xFEFF) {
            marked = true;
        } else {
            so_far.add(kind_of_code_point(code_point));
        }
        begun = true;
    }
};

// UTF-16 in one byte order. A high surrogate and a low one after it are one character; either
// alone is illegal. U+FEFF as the first unit is the mark of this order, which costs nothing
// (the mark of the other order reads as U+FFFE, which is no text).
template <bool BigEndian>
struct utf16_model {
    reading so_far;
    std::uint16_t high_surrogate;  // 0: none waits for its low one
    std::uint8_t first_byte;
    bool has_first_byte;
    bool begun;
    bool marked;

    void feed(std::uint8_t b) {
        if (!has_first_byte) {
            first_byte = b;
            has_first_byte = true;
            return;
        }
        has_first_byte = false;
        take(BigEndian ? std::uint32_t{first_byte} << 8 | b : std::uint32_t{b} << 8 | first_byte);
    }

    reading at_end() const {
        reading result = so_far;
        result.add_unknown_bytes((has_first_byte ? 1 : 0) + (high_surrogate != 0 ? 2 : 0));
        return result;
    }

private:
    static constexpr std::uint32_t high_first = 0xD800, low_first = 0xDC00, low_last = 0xDFFF;

    void take(std::uint32_t unit) {
        if (high_surrogate != 0) {
            const std::uint32_t high = high_surrogate;
            high_surrogate = 0;
            if (unit >= low_first && unit <= low_last) {
                so_far.add(
                    kind_of_code_point(0x10000 + ((high - high_first) << 10) + (unit - low_first)));
                return;
            }
            so_far.add_illegal();
        }
        if (!begun) {
            begun = true;
            if (unit == 0xFEFF) {
                marked = true;
                return;
            }
        }
        if (unit >= high_first && unit < low_first) {
            high_surrogate = static_cast<std::uint16_t>(unit);
        } else if (unit >= low_first && unit <= low_last) {
            so_far.add_illegal();
        } else {
            so_far.add(kind_of_code_point(unit));
        }
    }
};

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECT_UNICODE_MODELS_H
