// SPDX-License-Identifier: LGPL-2.1-or-later
#include "loss_report.h"

#include <cerrno>

#include "character_steps.h"
#include "character_text.h"
#include "diagnostics.h"
#include "policy.h"

namespace icvconv {
namespace {

// Being unsigned, this is the largest value there is, so a test for result > 0 alone would add it
// to the count of losses.
constexpr std::size_t failed = static_cast<std::size_t>(-1);
constexpr std::size_t shown_in_verbose = 10;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

loss_report::loss_report(const settings& s)
    : settings_(s), decoder_(s.target), lines_(s.walker, s.unit, s.target) {}

void loss_report::start_input(std::string name) {
    input_name_ = std::move(name);
    lines_.restart();
}

void loss_report::start_block(char* block, std::size_t available, std::uint64_t block_offset,
                              std::string_view stream_start, bool begins_stream) {
    block_ = block;
    block_offset_ = block_offset;
    lines_.start_block(block, available, block_offset, stream_start, begins_stream);
}

void loss_report::end_block(std::size_t consumed) { lines_.end_block(block_offset_ + consumed); }

// Falls back to hexadecimal bytes for any source but UCS-2LE, and for UCS-2LE bytes that give no
// code point.
std::string loss_report::character(std::string_view bytes) const {
    if (settings_.ucs2le_source)
        if (const std::optional<std::uint32_t> code_point = ucs2le_code_point(bytes)) {
            std::string text = code_point_name(*code_point);
            if (printable(*code_point)) {
                std::string glyph;
                append_utf8(*code_point, &glyph);
                text += " " + quoted(glyph);
            }
            return text;
        }
    return "bytes " + hex_bytes(bytes);
}

// What became of a character, from what the module wrote for it.
std::string loss_report::fate(std::string_view output, bool illegal_input, bool decoded_in_stream) {
    if (!decoded_in_stream) decoder_.restart();
    std::string text;
    const bool readable = decoder_.decode(output, &text);
    if (!readable) return "written as bytes " + hex_bytes(output);
    if (text.empty()) return "dropped";
    const unmappable_policy unmappable = unmappable_policy_of(settings_.flags);
    const bool as_text = illegal_input
                             ? illegal_policy_of(settings_.flags) == illegal_policy::hex
                             : unmappable == unmappable_policy::hex ||
                                   unmappable == unmappable_policy::escape;
    if (as_text) return "written as " + quoted(text);
    if (!illegal_input && unmappable == unmappable_policy::transliterate && text != "?")
        return "transliterated to " + quoted(text);
    return "replaced by " + quoted(text);
}

std::uint64_t loss_report::lost(std::size_t position, std::size_t length, std::uint64_t count,
                                std::string_view stream_start) {
    const std::size_t start = position;
    icv_t cd = settings_.second;
    char scratch[character_output_room];
    char* out = scratch;
    std::size_t room = sizeof scratch;
    icv(cd, nullptr, nullptr, &out, &room);  // a fresh stream, read as the stream began
    decoder_.restart();
    std::string ignored;
    decoder_.decode(read_stream_start(cd, stream_start, scratch), &ignored);

    const text_position at_start = lines_.at(block_offset_ + start);  // for the last line
    std::uint64_t found = 0;
    const std::size_t end = position + length;
    char* block = block_;
    convert_character_by_character(
        cd, block + position, length, settings_.unit,
        [&](std::size_t at, std::size_t taken, std::size_t result, std::string_view output) {
            if (result != failed && result > 0) {
                found += result;
                add(position + at, character(std::string_view(block + position + at, taken)) +
                                       " " + fate(output, false, true));
            } else {
                decoder_.decode(output, &ignored);  // keeps the decoder in step with the stream
            }
        });
    // A stateful source read from the middle of its stream may hide characters from the
    // second descriptor: say so rather than leave them out.
    if (count != unknown && found < count) {
        add(start, at_start,
            std::to_string(count - found) + " more input bytes up to byte " +
                std::to_string(block_offset_ + end) + " could not be represented in " +
                std::string(settings_.target));
        found = count;
    }
    return found;
}

void loss_report::illegal(std::size_t position, std::string_view bytes, std::string_view output) {
    add(position, "illegal bytes " + hex_bytes(bytes) + " " + fate(output, true, false));
}

void loss_report::stopped(std::size_t position, std::string_view bytes, stop_reason why,
                          std::size_t sequence) {
    std::string what;
    switch (why) {
    case stop_reason::illegal:
        what = "illegal bytes " + hex_bytes(bytes);
        // The view runs from the start of the sequence to the end of the illegal bytes: with
        // sequence 10, position 12 and one byte it covers 12 + 1 - 10 = 3 bytes.
        if (sequence != same_position && sequence < position) {
            const std::string_view whole(block_ + sequence, position + bytes.size() - sequence);
            what += " (in the sequence " + hex_bytes(whole) + " that begins at byte " +
                    std::to_string(block_offset_ + sequence) + ")";
        }
        break;
    case stop_reason::incomplete:
        what = "incomplete character, bytes " + hex_bytes(bytes);
        break;
    case stop_reason::unmappable:
        what = character(bytes);
        break;
    }
    add(position, what + ": the conversion stopped here");
}

void loss_report::add(std::size_t position, const std::string& what) {
    add(position, lines_.at(block_offset_ + position), what);
}

void loss_report::add(std::size_t position, text_position where, const std::string& what) {
    const std::uint64_t offset = block_offset_ + position;
    const std::string line = input_name_ + ":" + std::to_string(where.line) + ":" +
                             std::to_string(where.column) + ": byte " + std::to_string(offset) +
                             ": " + what;
    ++lines_written_;
    if (settings_.verbose && !settings_.to_standard_error && shown_.size() < shown_in_verbose)
        shown_.push_back(line);
    if (settings_.to_standard_error) {
        report_line(line);
    } else if (settings_.file != nullptr && !write_failed_) {
        const std::string text = line + "\n";
        if (!settings_.file->write_all(text.data(), text.size())) {
            write_failed_ = true;
            write_error_ = errno;
        }
    }
}

bool loss_report::finish() {
    for (const std::string& line : shown_) report_note(line);
    if (lines_written_ > shown_.size() && !shown_.empty())
        report_note("... " + std::to_string(lines_written_ - shown_.size()) +
                    " more not shown" +
                    (settings_.file != nullptr ? "" : " (--report=FILE lists them all)"));
    if (write_failed_) errno = write_error_;
    return !write_failed_;
}

}  // namespace icvconv
