// SPDX-License-Identifier: LGPL-2.1-or-later
#include "output_decoder.h"

#include "character_text.h"

namespace icvconv {
namespace {

const icv_t none = reinterpret_cast<icv_t>(-1);
constexpr std::size_t failed = static_cast<std::size_t>(-1);

}  // namespace

output_decoder::output_decoder(std::string_view target) : cd_(none) {
    const std::string name(target);
    ucs2le_ = is_ucs2le(name);
    if (!ucs2le_) cd_ = icv_open("UCS-2LE", name.c_str());
}

output_decoder::~output_decoder() {
    if (cd_ != none) icv_close(cd_);
}

void output_decoder::restart() {
    if (cd_ == none) return;
    char scratch[64];
    char* out = scratch;
    std::size_t room = sizeof scratch;
    icv(cd_, nullptr, nullptr, &out, &room);
}

bool output_decoder::decode(std::string_view bytes, std::string* text) {
    if (ucs2le_) return ucs2le_to_utf8(bytes, text);
    if (cd_ == none) return false;
    std::string input(bytes);
    std::string units(input.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = units.data();
    std::size_t room = units.size();
    // Input left over counts as a failure too, and the restart keeps this piece's state away from
    // the next one.
    if (icv(cd_, &in, &in_left, &out, &room) == failed || in_left != 0) {
        restart();
        return false;
    }
    // `room` is what remains of the buffer, so the difference is the number of bytes written.
    return ucs2le_to_utf8(std::string_view(units.data(), units.size() - room), text);
}

}  // namespace icvconv
