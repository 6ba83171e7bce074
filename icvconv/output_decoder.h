// SPDX-License-Identifier: LGPL-2.1-or-later
// Turns bytes of the target codeset back into text for the report ("?", "NI--E9NI--00", "e"),
// through the framework: UCS-2LE is read directly, any other target through a conversion from
// it to UCS-2LE when one can be opened. Bytes it cannot read are shown in hexadecimal.
#ifndef ICV_ICVCONV_OUTPUT_DECODER_H
#define ICV_ICVCONV_OUTPUT_DECODER_H

#include <string>
#include <string_view>

#include "icv.h"

namespace icvconv {

class output_decoder {
public:
    explicit output_decoder(std::string_view target);
    ~output_decoder();
    output_decoder(const output_decoder&) = delete;
    output_decoder& operator=(const output_decoder&) = delete;

    // Forgets the state left by earlier bytes: the next bytes start a stream.
    void restart();
    // The text of `bytes`, which go on the stream of the earlier ones, in UTF-8; false when
    // they cannot be read (the stream is then restarted).
    bool decode(std::string_view bytes, std::string* text);

private:
    bool ucs2le_ = false;
    icv_t cd_;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_OUTPUT_DECODER_H
