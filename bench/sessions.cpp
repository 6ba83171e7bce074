// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/sessions.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bench/icu_sessions.h"
#include "bench/module_files.h"
#include "icv.h"

namespace bench {
namespace {

constexpr std::size_t failed = static_cast<std::size_t>(-1);

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int module_flags(policy p) {
    switch (p) {
        case policy::hex:
            return ICV_NON_ID_REPLACE_HEX;
        case policy::transliterate:
            return ICV_NON_ID_TRANSLITERATE;
        case policy::lossless:
        case policy::question_mark:
            break;
    }
    return 0;
}

// --- ours through the framework -------------------------------------------------------------

class framework_session final : public session {
public:
    explicit framework_session(icv_t cd) : cd_(cd) {}
    ~framework_session() override { icv_close(cd_); }
    std::size_t call(const char** in, std::size_t* in_left, char** out,
                     std::size_t* out_left) override {
        return icv(cd_, const_cast<char**>(in), in_left, out, out_left);
    }

private:
    icv_t cd_;
};

// Sets ICV_MODULE_PATH while it lives, so that the framework loads the copy of the module
// built against the build tree's glimvar.so.1.
class module_path_override {
public:
    explicit module_path_override(const std::string& directory) {
        const char* previous = std::getenv("ICV_MODULE_PATH");
        had_previous_ = previous != nullptr;
        if (had_previous_) previous_ = previous;
        setenv("ICV_MODULE_PATH", directory.c_str(), 1);
    }
    ~module_path_override() {
        if (had_previous_) {
            setenv("ICV_MODULE_PATH", previous_.c_str(), 1);
        } else {
            unsetenv("ICV_MODULE_PATH");
        }
    }

private:
    bool had_previous_ = false;
    std::string previous_;
};

class framework_endpoint final : public endpoint {
public:
    framework_endpoint(const encoding_pair& pair, policy p) : pair_(pair), flags_(module_flags(p)) {
        if (p == policy::transliterate) {
            module_path_ = module_directory(module_copy::transliteration);
        }
    }
    std::unique_ptr<session> open(std::string* error) override {
        const icv_t cd = open_descriptor(error);
        return cd != closed ? std::make_unique<framework_session>(cd) : nullptr;
    }
    bool convert_fresh(const char* in, std::size_t size, char* out, std::size_t room,
                       std::size_t* written, std::string* error) override {
        const icv_t cd = open_descriptor(error);
        if (cd == closed) return false;
        framework_session s(cd);
        return convert_whole(s, in, size, out, room, written, error);
    }
    bool convert_once(const char* in, std::size_t size, char* out, std::size_t room,
                      std::size_t* written, std::string* error) override {
        std::size_t in_left = size;
        std::size_t out_left = room;
        if (icv_str(pair_.to.c_str(), pair_.from.c_str(), in, &in_left, out, &out_left, 0) ==
            failed) {
            *error = errno_text("icv_str");
            return false;
        }
        *written = room - out_left;
        return true;
    }

private:
    static inline const icv_t closed = reinterpret_cast<icv_t>(-1);

    icv_t open_descriptor(std::string* error) const {
        icv_t cd;
        if (module_path_.empty()) {
            cd = icv_open(pair_.to.c_str(), pair_.from.c_str());
        } else {
            module_path_override path(module_path_);
            cd = icv_open(pair_.to.c_str(), pair_.from.c_str());
        }
        if (cd == closed) {
            *error = errno_text("icv_open");
            return closed;
        }
        int flags = flags_;
        if (flags != 0 && icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) {
            *error = errno_text("icv_ctl");
            icv_close(cd);
            return closed;
        }
        return cd;
    }

    encoding_pair pair_;
    int flags_;
    std::string module_path_;  // empty: the framework's own
};

// --- our module called directly -------------------------------------------------------------

// It lives no longer than the endpoint that opened it, which holds the module and the kernel's
// name.
class module_session final : public session {
public:
    module_session(const loaded_module& module, void* cd, const char* kernel)
        : module_(module), cd_(cd), kernel_(kernel) {}
    ~module_session() override { module_.entries().close(cd_); }
    std::size_t call(const char** in, std::size_t* in_left, char** out,
                     std::size_t* out_left) override {
        // Every kernel converter shares the one kernel in use: its own goes first, and the
        // modules' own choice back after it, for the converters that take that.
        if (kernel_ == nullptr) return module_.entries().iconv(cd_, in, in_left, out, out_left);
        module_.select_kernel(kernel_);
        const std::size_t result = module_.entries().iconv(cd_, in, in_left, out, out_left);
        module_.select_own_kernel();
        return result;
    }

private:
    const loaded_module& module_;
    void* cd_;
    const char* kernel_;  // null: the module's own choice
};

class module_endpoint final : public endpoint {
public:
    module_endpoint(std::unique_ptr<loaded_module> module, policy p, const std::string& kernel)
        : module_(std::move(module)), flags_(module_flags(p)), kernel_(kernel) {}
    std::unique_ptr<session> open(std::string* error) override {
        void* cd = open_descriptor(error);
        return cd != nullptr ? std::make_unique<module_session>(*module_, cd, kernel()) : nullptr;
    }
    bool convert_fresh(const char* in, std::size_t size, char* out, std::size_t room,
                       std::size_t* written, std::string* error) override {
        void* cd = open_descriptor(error);
        if (cd == nullptr) return false;
        module_session s(*module_, cd, kernel());
        return convert_whole(s, in, size, out, room, written, error);
    }
    bool convert_once(const char* in, std::size_t size, char* out, std::size_t room,
                      std::size_t* written, std::string* error) override {
        std::size_t in_left = size;
        std::size_t out_left = room;
        if (module_->entries().iconvstr(in, &in_left, out, &out_left, 0) == failed) {
            *error = errno_text("_icv_iconvstr");
            return false;
        }
        *written = room - out_left;
        return true;
    }

private:
    // Null with `error` set.
    void* open_descriptor(std::string* error) const {
        const icv_module_entries& entries = module_->entries();
        void* cd = entries.open();
        if (cd == reinterpret_cast<void*>(-1) || cd == nullptr) {
            *error = errno_text("_icv_open");
            return nullptr;
        }
        int flags = flags_;
        if (flags != 0 && entries.iconvctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) {
            *error = errno_text("_icv_iconvctl");
            entries.close(cd);
            return nullptr;
        }
        return cd;
    }

    const char* kernel() const { return kernel_.empty() ? nullptr : kernel_.c_str(); }

    std::unique_ptr<loaded_module> module_;
    int flags_;
    std::string kernel_;
};

// The copy of the module the converter and the policy call for, loaded, with its kernel in
// use; null with `error` set.
std::unique_ptr<endpoint> make_module_endpoint(const converter& c, policy p, std::string* error) {
    const module_copy copy = p == policy::transliterate ? module_copy::transliteration
                             : c.is_kernel()            ? module_copy::kernel_selection
                                                        : module_copy::build;
    const std::string path = module_file(copy, c.pair.from, c.pair.to);
    if (path.empty()) {
        *error = "no module " + c.pair.heading() +
                 (copy == module_copy::transliteration ? " built against the transliteration library"
                  : copy == module_copy::kernel_selection ? " with kernel selection"
                                                          : "") +
                 " in this build";
        return nullptr;
    }
    auto module = std::make_unique<loaded_module>();
    if (!module->load(path, error)) return nullptr;
    if (c.is_kernel()) {
        const int selected = module->select_kernel(c.kernel.c_str());
        if (selected != 1) {
            *error = selected == 0 ? "this CPU does not run the " + c.kernel + " kernel"
                                   : "no kernel " + c.kernel + " in " + path;
            return nullptr;
        }
        module->select_own_kernel();  // each call puts the kernel in use (module_session)
    }
    return std::make_unique<module_endpoint>(std::move(module), p, c.kernel);
}

// --- the C library, by its own converters or through our gconv bridge -----------------------

class libc_session final : public session {
public:
    explicit libc_session(iconv_t cd) : cd_(cd) {}
    ~libc_session() override { iconv_close(cd_); }
    std::size_t call(const char** in, std::size_t* in_left, char** out,
                     std::size_t* out_left) override {
        return ::iconv(cd_, const_cast<char**>(in), in_left, out, out_left);
    }

private:
    iconv_t cd_;
};

// `to` is the name iconv_open is given: "ICV-" before it reaches our module through the bridge,
// "//TRANSLIT" after it writes "?" for what the target lacks (the plain converter stops there).
class libc_endpoint final : public endpoint {
public:
    libc_endpoint(const encoding_pair& pair, policy p, bool bridge)
        : from_(pair.from),
          to_((bridge ? "ICV-" : "") + pair.to + (p == policy::question_mark ? "//TRANSLIT" : "")) {}
    std::unique_ptr<session> open(std::string* error) override {
        const iconv_t cd = open_descriptor(error);
        return cd != closed ? std::make_unique<libc_session>(cd) : nullptr;
    }
    bool convert_fresh(const char* in, std::size_t size, char* out, std::size_t room,
                       std::size_t* written, std::string* error) override {
        const iconv_t cd = open_descriptor(error);
        if (cd == closed) return false;
        libc_session s(cd);
        return convert_whole(s, in, size, out, room, written, error);
    }

private:
    static inline const iconv_t closed = reinterpret_cast<iconv_t>(-1);

    iconv_t open_descriptor(std::string* error) const {
        iconv_t cd = iconv_open(to_.c_str(), from_.c_str());
        if (cd == closed) *error = errno_text("iconv_open");
        return cd;
    }

    std::string from_;
    std::string to_;
};

// --- memcpy, the ceiling ---------------------------------------------------------------------

// Hands a full output buffer to the consumer: appended to the sink while checking, only looked
// at while timing.
std::size_t drained = 0;
inline void drain(const char* chunk, std::size_t size, std::string* sink) {
    if (sink != nullptr) {
        sink->append(chunk, size);
    } else {
        drained += size;
        if (size > 0) drained += static_cast<unsigned char>(chunk[size - 1]) & 1;
    }
}

class memcpy_session final : public session {
public:
    bool stream(const char* in, std::size_t size, char* chunk, std::size_t chunk_size,
                std::string* sink, std::string*) override {
        for (std::size_t at = 0; at < size; at += chunk_size) {
            const std::size_t n = size - at < chunk_size ? size - at : chunk_size;
            std::memcpy(chunk, in + at, n);
            drain(chunk, n, sink);
        }
        return true;
    }
    std::size_t call(const char** in, std::size_t* in_left, char** out,
                     std::size_t* out_left) override {
        if (in == nullptr) return 0;
        const std::size_t n = *in_left < *out_left ? *in_left : *out_left;
        std::memcpy(*out, *in, n);
        *in += n;
        *in_left -= n;
        *out += n;
        *out_left -= n;
        if (*in_left == 0) return 0;
        errno = E2BIG;
        return failed;
    }
};

class memcpy_endpoint final : public endpoint {
public:
    std::unique_ptr<session> open(std::string*) override {
        return std::make_unique<memcpy_session>();
    }
    bool convert_once(const char* in, std::size_t size, char* out, std::size_t room,
                      std::size_t* written, std::string* error) override {
        if (size > room) {
            *error = "output too small";
            return false;
        }
        std::memcpy(out, in, size);
        *written = size;
        return true;
    }
};

}  // namespace

std::string session::failure() const { return std::strerror(errno); }

bool session::stream(const char* in, std::size_t size, char* chunk, std::size_t chunk_size,
                     std::string* sink, std::string* error) {
    return convert_streaming(*this, in, size, chunk, chunk_size, sink, error);
}

bool endpoint::convert_fresh(const char* in, std::size_t size, char* out, std::size_t room,
                             std::size_t* written, std::string* error) {
    const std::unique_ptr<session> s = open(error);
    return s != nullptr && convert_whole(*s, in, size, out, room, written, error);
}

std::unique_ptr<endpoint> make_endpoint(const converter& c, policy p, std::string* error) {
    if (!supports(c.how, p, call_shape::whole)) {
        *error = "no such policy";
        return nullptr;
    }
    switch (c.how) {
        case implementation::framework:
            if (p == policy::transliterate &&
                module_file(module_copy::transliteration, c.pair.from, c.pair.to).empty()) {
                *error = "no module built against the transliteration library";
                return nullptr;
            }
            return std::make_unique<framework_endpoint>(c.pair, p);
        case implementation::module:
            return make_module_endpoint(c, p, error);
        case implementation::libc:
        case implementation::bridge:
            return std::make_unique<libc_endpoint>(c.pair, p, c.how == implementation::bridge);
        case implementation::icu:
            return make_icu_endpoint(c.pair, error);
        case implementation::memcpy:
            return std::make_unique<memcpy_endpoint>();
        case implementation::python:
            *error = "Python's codecs run in a process of their own (bench/python_codecs.py)";
            return nullptr;
    }
    *error = "unknown implementation";
    return nullptr;
}

bool convert_whole(session& s, const char* in, std::size_t size, char* out, std::size_t room,
                   std::size_t* written, std::string* error) {
    const char* in_cursor = in;
    std::size_t in_left = size;
    char* out_cursor = out;
    std::size_t out_left = room;
    if (s.call(&in_cursor, &in_left, &out_cursor, &out_left) == failed) {
        *error = "convert: " + s.failure() + " at input byte " + std::to_string(size - in_left);
        return false;
    }
    if (s.call(nullptr, nullptr, &out_cursor, &out_left) == failed) {
        *error = "end of stream: " + s.failure();
        return false;
    }
    *written = room - out_left;
    return true;
}

bool convert_streaming(session& s, const char* in, std::size_t size, char* chunk,
                       std::size_t chunk_size, std::string* sink, std::string* error) {
    const char* in_cursor = in;
    std::size_t in_left = size;
    while (in_left > 0) {
        char* out_cursor = chunk;
        std::size_t out_left = chunk_size;
        const std::size_t result = s.call(&in_cursor, &in_left, &out_cursor, &out_left);
        if (result == failed && errno != E2BIG) {
            *error = "convert: " + s.failure() + " at input byte " + std::to_string(size - in_left);
            return false;
        }
        if (result == failed && out_cursor == chunk) {
            *error = "no progress with an empty output buffer";
            return false;
        }
        drain(chunk, static_cast<std::size_t>(out_cursor - chunk), sink);
    }
    for (;;) {
        char* out_cursor = chunk;
        std::size_t out_left = chunk_size;
        const std::size_t result = s.call(nullptr, nullptr, &out_cursor, &out_left);
        drain(chunk, static_cast<std::size_t>(out_cursor - chunk), sink);
        if (result != failed) return true;
        if (errno != E2BIG || out_cursor == chunk) {
            *error = "end of stream: " + s.failure();
            return false;
        }
    }
}

std::size_t drained_bytes() { return drained; }

}  // namespace bench
