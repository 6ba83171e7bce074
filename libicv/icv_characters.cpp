// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_whole_characters and icv_character_width: where the characters of an encoding end, from
// the character rule of its entry in the registry (encodings/registry.h).
#include <cerrno>

#include "codeset_name.h"
#include "encodings/registry.h"
#include "exported_api.h"

namespace {

using icv_registry::character_rule;

constexpr size_t failed = static_cast<size_t>(-1);

// What *stream holds for a UTF-16 stream with a mark.
constexpr unsigned order_unknown = 0;  // before the stream's first unit
constexpr unsigned order_big = 1;
constexpr unsigned order_little = 2;

unsigned char byte_at(const char* input, size_t i) { return static_cast<unsigned char>(input[i]); }

// UTF-8: back over the continuation bytes of the last character, which may be cut.
size_t utf8_end(const char* input, size_t length) {
    size_t end = length;
    while (end > 0 && length - end < 4 && (byte_at(input, end - 1) & 0xC0) == 0x80) --end;
    // The lead byte before them: the character is whole when it has all its bytes.
    if (end == 0 || length - end == 4) return length;  // malformed: the conversion judges
    const unsigned char lead = byte_at(input, end - 1);
    const size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t have = length - end + 1;
    return have >= size ? length : end - 1;
}

// UTF-16: not between a high surrogate and the unit after it.
size_t utf16_end(const char* input, size_t length, bool little_endian) {
    size_t end = length - length % 2;
    if (end == 0) return 0;
    const unsigned char high_byte = byte_at(input, end - 2 + (little_endian ? 1 : 0));
    if ((high_byte & 0xFC) != 0xD8) return end;
    // A high surrogate that follows another high surrogate is no pair's first half: the
    // conversion refuses it either way.
    return end - 2;
}

// Double-byte: a byte below 0x81 is never a lead, so a character ends after it; the bytes
// after the last such byte (or after the start, which is a boundary) pair up as lead and
// trail byte. Only that run is read, from the end.
size_t double_byte_end(const char* input, size_t length) {
    size_t run_start = length;
    while (run_start > 0 && byte_at(input, run_start - 1) >= 0x81) --run_start;
    return length - (length - run_start) % 2;
}

size_t whole_characters(const icv_registry::encoding_entry& entry, const char* input,
                        size_t length, unsigned* stream) {
    const size_t units = length - length % entry.code_unit;
    size_t end = units;
    switch (entry.characters) {
    case character_rule::none:
    case character_rule::fixed:
        return units;
    case character_rule::utf8:
        end = utf8_end(input, length);
        break;
    case character_rule::utf16_le:
    case character_rule::utf16_be:
        end = utf16_end(input, length, entry.characters == character_rule::utf16_le);
        break;
    case character_rule::utf16_marked:
        if (*stream == order_unknown && length >= 2)
            *stream = byte_at(input, 0) == 0xFF && byte_at(input, 1) == 0xFE ? order_little
                                                                              : order_big;
        end = utf16_end(input, length, *stream == order_little);
        break;
    case character_rule::double_byte:
        end = double_byte_end(input, length);
        break;
    }
    // Not one whole character: the call gets it all, and the conversion says what it lacks.
    return end == 0 ? units : end;
}

}  // namespace

size_t icv_whole_characters(const char* name, const char* input, size_t length,
                            unsigned* stream) {
    libicv::codeset_name parsed;
    if (!libicv::parse_codeset_name(name, &parsed)) return failed;
    if (length == 0) return 0;
    if (input == nullptr || stream == nullptr) {
        errno = EINVAL;
        return failed;
    }
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(parsed.text);
    return entry != nullptr ? whole_characters(*entry, input, length, stream) : length;
}

size_t icv_character_width(const char* name) {
    libicv::codeset_name parsed;
    if (!libicv::parse_codeset_name(name, &parsed)) return failed;
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(parsed.text);
    if (entry == nullptr || entry->characters == character_rule::none) {
        errno = ENOENT;
        return failed;
    }
    return entry->characters == character_rule::fixed ? entry->code_unit : 0;
}
