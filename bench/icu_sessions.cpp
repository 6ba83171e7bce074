// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/icu_sessions.h"

#include <unicode/ucnv.h>

#include <cerrno>
#include <string_view>

#include "encodings/registry.h"

namespace bench {
namespace {

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// ICU's converter of each codeset of the registry (encodings/codecs.def), by canonical name:
// ICU's "CP949" is IBM's code page of that number, its windows-949 Microsoft's, the one meant.
struct icu_of_codec {
    std::string_view canonical;
    const char* icu_name;  // "" when ICU has none
};

constexpr icu_of_codec icu_of_codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, \
                  fuzz_model, libc_name, python_name, icu_name, ...)                          \
    {canonical, icu_name},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

// The name ICU is given for one of the bench's codesets: the registry's ICU converter where
// the registry knows the codeset, the name itself otherwise.
std::string icu_name(const std::string& name) {
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(name);
    if (entry == nullptr) return name;
    for (const icu_of_codec& c : icu_of_codecs)
        if (c.canonical == entry->canonical) return c.icu_name;
    return name;
}

// Which of ICU's calls a pair takes.
enum class icu_way {
    from_unicode,  // UCS-2LE to the converter's encoding
    to_unicode,    // the converter's encoding to UCS-2LE
    between,       // two converters and a pivot buffer
};

icu_way way_of(const encoding_pair& pair) {
    if (pair.from == "UCS-2LE") return icu_way::from_unicode;
    if (pair.to == "UCS-2LE") return icu_way::to_unicode;
    return icu_way::between;
}

struct converter_closer {
    void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};
using icu_converter = std::unique_ptr<UConverter, converter_closer>;

// ICU has no UCS-2BE; its UTF-16BE writes and reads the same bytes for text without
// surrogates, as the prose is, so it stands in for UCS-2BE here.
std::string icu_converter_name(const std::string& codeset) {
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(codeset);
    if (entry != nullptr && std::string_view(entry->canonical) == "UCS-2BE") return "UTF-16BE";
    return icu_name(codeset);
}

// Null with `error` set; with `question_mark`, its substitute for what it lacks is "?" (in the
// codeset's own bytes: two of them in UTF-16).
icu_converter open_icu(const std::string& codeset, bool question_mark, std::string* error) {
    const std::string name = icu_converter_name(codeset);
    if (name.empty()) {
        *error = "ICU has no converter for " + codeset;
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu_converter cnv(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        *error = "ucnv_open(" + name + "): " + u_errorName(status);
        return nullptr;
    }
    static const UChar question[] = {u'?'};
    if (question_mark) ucnv_setSubstString(cnv.get(), question, 1, &status);
    if (U_FAILURE(status)) {
        *error = std::string("ucnv_setSubstString: ") + u_errorName(status);
        return nullptr;
    }
    return cnv;
}

class icu_session final : public session {
public:
    icu_session(icu_way way, icu_converter source, icu_converter target)
        : way_(way), source_(std::move(source)), target_(std::move(target)) {}

    // ICU's calls take a flag for the end of the stream: the iconv call without input ends it.
    std::size_t call(const char** in, std::size_t* in_left, char** out,
                     std::size_t* out_left) override {
        static const char nothing[2] = {};
        const bool flush = in == nullptr;
        const char* source = flush ? nothing : *in;
        const char* source_end = flush ? nothing : *in + *in_left;
        char* target = *out;
        UErrorCode status = U_ZERO_ERROR;
        switch (way_) {
            case icu_way::from_unicode: {
                const UChar* units = reinterpret_cast<const UChar*>(source);
                ucnv_fromUnicode(target_.get(), &target, *out + *out_left, &units,
                                 units + (source_end - source) / 2, nullptr, flush, &status);
                source = reinterpret_cast<const char*>(units);
                break;
            }
            case icu_way::to_unicode: {
                UChar* units = reinterpret_cast<UChar*>(target);
                ucnv_toUnicode(source_.get(), &units, units + *out_left / 2, &source, source_end,
                               nullptr, flush, &status);
                target = reinterpret_cast<char*>(units);
                break;
            }
            case icu_way::between:
                ucnv_convertEx(target_.get(), source_.get(), &target, *out + *out_left, &source,
                               source_end, pivot_, &pivot_source_, &pivot_target_,
                               pivot_ + pivot_units, reset_, flush, &status);
                reset_ = false;
                break;
        }
        if (!flush) {
            *in_left -= static_cast<std::size_t>(source - *in);
            *in = source;
        }
        *out_left -= static_cast<std::size_t>(target - *out);
        *out = target;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            errno = E2BIG;
            return failed;
        }
        if (U_FAILURE(status) || (!flush && *in_left != 0)) {  // a failure, or half a unit
            status_ = U_FAILURE(status) ? u_errorName(status) : "half a UTF-16 code unit";
            errno = EILSEQ;
            reset();
            return failed;
        }
        if (flush) reset();
        return 0;
    }

    std::string failure() const override {
        return errno == E2BIG ? session::failure() : "ICU: " + status_;
    }

private:
    static constexpr int pivot_units = 4096;

    void reset() {
        if (source_) ucnv_resetToUnicode(source_.get());
        if (target_) ucnv_resetFromUnicode(target_.get());
        reset_ = true;
    }

    icu_way way_;
    icu_converter source_;  // reads the input (to_unicode, between)
    icu_converter target_;  // writes the output (from_unicode, between)
    UChar pivot_[pivot_units];
    UChar* pivot_source_ = pivot_;
    UChar* pivot_target_ = pivot_;
    bool reset_ = true;
    std::string status_;
};

class icu_endpoint final : public endpoint {
public:
    explicit icu_endpoint(const encoding_pair& pair) : pair_(pair), way_(way_of(pair)) {}

    std::unique_ptr<session> open(std::string* error) override {
        icu_converter source;
        icu_converter target;
        if (way_ != icu_way::from_unicode && !(source = open_icu(pair_.from, false, error))) {
            return nullptr;
        }
        if (way_ != icu_way::to_unicode && !(target = open_icu(pair_.to, true, error))) {
            return nullptr;
        }
        return std::make_unique<icu_session>(way_, std::move(source), std::move(target));
    }

    bool convert_once(const char* in, std::size_t size, char* out, std::size_t room,
                      std::size_t* written, std::string* error) override {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        switch (way_) {
            case icu_way::from_unicode: {
                UConverter* cnv = ucnv_open(icu_name(pair_.to).c_str(), &status);
                length = ucnv_fromUChars(cnv, out, static_cast<int32_t>(room),
                                         reinterpret_cast<const UChar*>(in),
                                         static_cast<int32_t>(size / 2), &status);
                ucnv_close(cnv);
                break;
            }
            case icu_way::to_unicode: {
                UConverter* cnv = ucnv_open(icu_name(pair_.from).c_str(), &status);
                length = 2 * ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out),
                                           static_cast<int32_t>(room / 2), in,
                                           static_cast<int32_t>(size), &status);
                ucnv_close(cnv);
                break;
            }
            case icu_way::between:
                length = ucnv_convert(icu_name(pair_.to).c_str(), icu_name(pair_.from).c_str(),
                                      out, static_cast<int32_t>(room), in,
                                      static_cast<int32_t>(size), &status);
                break;
        }
        if (U_FAILURE(status)) {
            *error = std::string("ICU: ") + u_errorName(status);
            return false;
        }
        *written = static_cast<std::size_t>(length);
        return true;
    }

private:
    encoding_pair pair_;
    icu_way way_;
};

}  // namespace

std::unique_ptr<endpoint> make_icu_endpoint(const encoding_pair& pair, std::string* error) {
    auto icu = std::make_unique<icu_endpoint>(pair);
    if (icu->open(error) == nullptr) return nullptr;  // ICU knows no such converter
    return icu;
}

}  // namespace bench
