// A conversion step of the GNU C library's iconv (the gconv interface of <gconv.h>) over one of
// our modules. Built twice, once with each module source: with UCS-2LE%ISO2022-KR it is the
// step INTERNAL -> ICV-ISO-2022-KR//, with ISO2022-KR%UCS-2LE the step ICV-ISO-2022-KR// ->
// INTERNAL. glibc's INTERNAL is UCS-4 in host byte order; the step turns it into UCS-2LE code
// units for the module, or the module's UCS-2LE output into it, so the module does all the
// ISO-2022-KR work and glibc's own UCS-2LE step supplies the UCS-2LE name.
//
// What glibc does, as observed with a logging step (see gconv/README.md):
// - gconv_init runs once per step when the first descriptor needing it is opened, gconv_end
//   when the last of them is closed; descriptors opened meanwhile share the step, so
//   step->__data must not hold the state of a conversion.
// - Each descriptor has its own __gconv_step_data, whose mbstate_t (__statep) is zero at
//   iconv_open. Nothing is called when a descriptor is closed. So the state of a stream lives
//   in that mbstate_t (the two codecs' words fit), and the engine descriptors that do the work
//   are lent out per call from one pool for the whole process. An application that opens and
//   closes a descriptor per string makes glibc run gconv_init and gconv_end each time, so
//   neither allocates nor looks anything up: the pool outlives the steps, and the descriptors
//   in it are closed only when the bridge itself is unloaded.
// - The first step is called by iconv(); a step that is not the last calls the next one with
//   what it wrote. Steps loaded from files carry their function pointers mangled; the C
//   library's own steps (no __shlib_handle) carry them plain.
#include <dlfcn.h>
#include <gconv.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common_impl.h"
#include "module_interface/icv_module.h"

#define GCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t failed = static_cast<size_t>(-1);
constexpr size_t internal_width = 4;  // bytes of one INTERNAL character
constexpr size_t unit_width = 2;      // bytes of one UCS-2 code unit
// Characters handed to the module per call: the UCS-2 staging lives on the stack.
constexpr size_t chunk_characters = 2048;

// --- the stream state in the step data's mbstate_t ----------------------------------------

// The two codecs' states, each packed into a word by its codec. Bit 31 of the UCS-2 word,
// which the codec never uses, marks a stream that has begun, so that the all-zero mbstate_t
// glibc gives a new descriptor always means "initial state".
struct stream_state {
    uint32_t iso2022kr;
    uint32_t ucs2;
};
static_assert(sizeof(stream_state) <= sizeof(__mbstate_t),
              "the stream state must fit the mbstate_t of the step data");
constexpr uint32_t stream_begun = 0x80000000u;
static_assert((UNICODE_STATE_BITS & stream_begun) == 0, "the mark must be a bit the codec leaves");

bool writes_iso2022kr() { return icv::this_module.to == &iso2022kr_desc; }

void* iso2022kr_side(iconv_state* st) {
    return writes_iso2022kr() ? st->to_enc_udata : st->from_enc_udata;
}

void* ucs2_side(iconv_state* st) {
    return writes_iso2022kr() ? st->from_enc_udata : st->to_enc_udata;
}

stream_state capture(iconv_state* st) {
    return {iso2022kr_pack_state(iso2022kr_side(st)),
            unicode_pack_state(ucs2_side(st)) | stream_begun};
}

// Puts a stream's state into a lent engine descriptor, which may have served another stream:
// the module's own reset first (the end of a stream without output), then the codecs' words.
void install(iconv_state* st, const stream_state& s) {
    _icv_iconv(st, nullptr, nullptr, nullptr, nullptr);
    if ((s.ucs2 & stream_begun) == 0) return;
    iso2022kr_unpack_state(iso2022kr_side(st), s.iso2022kr);
    unicode_unpack_state(ucs2_side(st), s.ucs2 & UNICODE_STATE_BITS);
}

stream_state stored_state(const __gconv_step_data* data) {
    stream_state s;
    std::memcpy(&s, data->__statep, sizeof s);
    return s;
}

void store_state(__gconv_step_data* data, const stream_state& s) {
    std::memcpy(data->__statep, &s, sizeof s);
}

// --- the engine descriptors lent to calls, and the next step's function -------------------

struct pooled_descriptor {
    iconv_state* st;
    pooled_descriptor* next;
};

// As many descriptors as calls ever ran at once; they stay until the bridge is unloaded.
struct descriptor_pool {
    pthread_mutex_t lock;
    pooled_descriptor* idle;
};

descriptor_pool pool = {PTHREAD_MUTEX_INITIALIZER, nullptr};

__attribute__((destructor)) void close_pooled_descriptors() {
    while (pool.idle != nullptr) {
        pooled_descriptor* d = pool.idle;
        pool.idle = d->next;
        _icv_close(d->st);
        std::free(d);
    }
}

pooled_descriptor* borrow() {
    pthread_mutex_lock(&pool.lock);
    pooled_descriptor* d = pool.idle;
    if (d != nullptr) pool.idle = d->next;
    pthread_mutex_unlock(&pool.lock);
    if (d != nullptr) return d;

    d = static_cast<pooled_descriptor*>(std::malloc(sizeof(pooled_descriptor)));
    if (d == nullptr) return nullptr;
    void* cd = _icv_open();
    if (cd == reinterpret_cast<void*>(-1)) {
        std::free(d);
        return nullptr;
    }
    d->st = static_cast<iconv_state*>(cd);
    d->next = nullptr;
    return d;
}

void give_back(pooled_descriptor* d) {
    pthread_mutex_lock(&pool.lock);
    d->next = pool.idle;
    pool.idle = d;
    pthread_mutex_unlock(&pool.lock);
}

// A step from a file has its function mangled, so it is looked up again in that file, which
// glibc keeps loaded while the step exists; the library's own steps hold it plain, which is
// checked before it is trusted. Null when neither works.
__gconv_fct look_up_next_function(const __gconv_step* next) {
    if (next->__shlib_handle == nullptr) {
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(next->__fct), &info) != 0) return next->__fct;
        return nullptr;
    }
    if (next->__modname == nullptr) return nullptr;
    void* handle = dlopen(next->__modname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    const auto fct = reinterpret_cast<__gconv_fct>(dlsym(handle, "gconv"));
    dlclose(handle);
    return fct;
}

// The next steps' functions found so far, for the whole process: glibc runs gconv_init again
// at every iconv_open of a program that opens and closes a descriptor per string, so a cache in
// the step would be looked up anew each time. They are known by the function pointer as the
// step holds it: the same stored value always stands for the function at the same address (the
// mangling is fixed for the process), and a module that glibc loads again elsewhere holds
// another value. Entries are only added, under the lock, and published by the count.
struct known_next_function {
    bool from_file;
    __gconv_fct stored;
    __gconv_fct fct;
};
constexpr size_t max_known_next_functions = 16;
known_next_function known_next[max_known_next_functions];
std::atomic<size_t> known_next_count{0};
pthread_mutex_t known_next_lock = PTHREAD_MUTEX_INITIALIZER;

__gconv_fct find_known_next(const __gconv_step* next, size_t count) {
    const bool from_file = next->__shlib_handle != nullptr;
    for (size_t i = 0; i < count; ++i)
        if (known_next[i].from_file == from_file && known_next[i].stored == next->__fct)
            return known_next[i].fct;
    return nullptr;
}

// The conversion function of the step after `step`; null when there is none to be trusted.
__gconv_fct next_function(const __gconv_step* step) {
    const __gconv_step* next = step + 1;
    const size_t published = known_next_count.load(std::memory_order_acquire);
    if (const __gconv_fct fct = find_known_next(next, published)) return fct;
    pthread_mutex_lock(&known_next_lock);
    const size_t count = known_next_count.load(std::memory_order_relaxed);
    __gconv_fct fct = find_known_next(next, count);
    if (fct == nullptr) {
        fct = look_up_next_function(next);
        if (fct != nullptr && count < max_known_next_functions) {
            known_next[count] = {next->__shlib_handle != nullptr, next->__fct, fct};
            known_next_count.store(count + 1, std::memory_order_release);
        }
    }
    pthread_mutex_unlock(&known_next_lock);
    return fct;
}

// --- one call's conversion -----------------------------------------------------------------

struct call {
    iconv_state* st;
    bool ignore;           // __GCONV_IGNORE_ERRORS: step over what cannot be converted
    bool strict;           // neither ignore nor __GCONV_TRANSLIT: a character ISO-2022-KR
                           // lacks stops the conversion, as in the C library's own converters
    size_t irreversible;   // characters replaced, transliterated or left out
    bool dropped;          // something was left out under ignore
};

// What iconv_open's suffixes asked for, from the step data's flags: //TRANSLIT sets
// __GCONV_TRANSLIT, //IGNORE (and iconv -c) __GCONV_IGNORE_ERRORS.
call call_for(iconv_state* st, int data_flags) {
    const bool ignore = (data_flags & __GCONV_IGNORE_ERRORS) != 0;
    const bool translit = (data_flags & __GCONV_TRANSLIT) != 0;
    // Transliteration, when asked for, serves characters ISO-2022-KR lacks (the library's
    // proposal, else "?"); under ignore alone the module drops them. Illegal input is stepped
    // over here, one character at a time, so that each is counted.
    int behaviour = translit ? static_cast<int>(ICV_MODULE_NON_ID_TRANSLITERATE)
                    : ignore ? static_cast<int>(ICV_MODULE_NON_ID_DISCARD)
                             : 0;
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &behaviour);
    return call{st, ignore, !ignore && !translit, 0, false};
}

// One call of the module on `n` staged code units. `done` becomes the units it took, `lacked`
// the characters among them that ISO-2022-KR lacks; the result is the module's errno, or 0.
int convert_units(iconv_state* st, const unsigned char* units, size_t n, unsigned char** out,
                  unsigned char* outend, size_t* done, size_t* lacked) {
    const char* u = reinterpret_cast<const char*>(units);
    size_t u_left = n * unit_width;
    char* o = reinterpret_cast<char*>(*out);
    size_t o_left = static_cast<size_t>(outend - *out);
    const size_t r = _icv_iconv(st, &u, &u_left, &o, &o_left);
    const int error = r == failed ? errno : 0;
    *done = static_cast<size_t>(u - reinterpret_cast<const char*>(units)) / unit_width;
    *out = reinterpret_cast<unsigned char*>(o);
    // Also after E2BIG, the engine's count is that of what the call did convert.
    *lacked = st->non_id_count / unit_width;
    return error;
}

// Converts the first `n` units one call each, up to the first that the module counts as a
// character ISO-2022-KR lacks, which stays unconverted: the state and the output are put back
// to what they were before it. The module alone judges; `done` becomes the units converted,
// the result is the module's errno, or 0.
int convert_before_first_lacked(iconv_state* st, const unsigned char* units, size_t n,
                                unsigned char** out, unsigned char* outend, size_t* done) {
    *done = 0;
    while (*done < n) {
        const stream_state before = capture(st);
        unsigned char* const out_before = *out;
        size_t took = 0;
        size_t lacked = 0;
        const int error =
            convert_units(st, units + *done * unit_width, 1, out, outend, &took, &lacked);
        if (lacked != 0) {
            install(st, before);
            *out = out_before;
            return 0;
        }
        if (error != 0) return error;
        *done += took;
    }
    return 0;
}

// INTERNAL -> ISO-2022-KR. Returns the status; *in and *out stand after what was converted.
int encode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend) {
    unsigned char units[chunk_characters * unit_width];
    for (;;) {
        const size_t whole = static_cast<size_t>(inend - *in) / internal_width;
        if (whole == 0) return *in == inend ? __GCONV_EMPTY_INPUT : __GCONV_INCOMPLETE_INPUT;
        if (*out == outend) return __GCONV_FULL_OUTPUT;

        size_t n = 0;
        bool beyond_ucs2 = false;
        while (n < whole && n < chunk_characters) {
            uint32_t ch;
            std::memcpy(&ch, *in + n * internal_width, sizeof ch);
            if (ch > 0xFFFF) {
                beyond_ucs2 = true;
                break;
            }
            units[n * unit_width] = static_cast<unsigned char>(ch & 0xFF);
            units[n * unit_width + 1] = static_cast<unsigned char>(ch >> 8);
            ++n;
        }

        bool unmappable = false;
        if (n != 0) {
            const stream_state before = capture(c.st);
            unsigned char* const out_before = *out;
            size_t done = 0;
            size_t lacked = 0;
            int error = convert_units(c.st, units, n, out, outend, &done, &lacked);
            if (c.strict && lacked != 0) {
                // Text seldom holds a character ISO-2022-KR lacks, so the chunk went to the
                // module without a look for one. It held one: the conversion stops there, so
                // convert again from the same state only what comes before it.
                install(c.st, before);
                *out = out_before;
                unmappable = true;
                lacked = 0;
                error = convert_before_first_lacked(c.st, units, done, out, outend, &done);
                n = done;
            }
            *in += done * internal_width;
            c.irreversible += lacked;
            if (c.ignore && lacked != 0) c.dropped = true;

            if (error == E2BIG) return __GCONV_FULL_OUTPUT;
            if (error == EILSEQ) {
                if (!c.ignore) return __GCONV_ILLEGAL_INPUT;
                *in += internal_width;  // a code unit that is no character
                ++c.irreversible;
                c.dropped = true;
                continue;
            }
            if (error != 0) return __GCONV_INTERNAL_ERROR;
            if (done != n) return __GCONV_INTERNAL_ERROR;
        }
        // The conversion stops at it, with everything before it written.
        if (unmappable) return __GCONV_ILLEGAL_INPUT;
        if (beyond_ucs2 && n == 0) {
            // UCS-2 has no form for it, so the module cannot take it.
            if (!c.ignore) return __GCONV_ILLEGAL_INPUT;
            *in += internal_width;
            ++c.irreversible;
            c.dropped = true;
        }
    }
}

// Steps over the illegal sequence at *in, which the module reported: the module itself
// replaces it once, into a scratch unit that is thrown away, so the bytes stepped over are
// exactly those it took as one character, and its state is as after a discard.
bool step_over_illegal(iconv_state* st, const unsigned char** in, const unsigned char* inend) {
    int behaviour = 0;
    _icv_iconvctl(st, ICV_MODULE_CTL_GET_BEHAVIOR, &behaviour);
    int replacing = behaviour | static_cast<int>(ICV_MODULE_STR_REPLACE_INVALID);
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &replacing);
    const char* i = reinterpret_cast<const char*>(*in);
    size_t i_left = static_cast<size_t>(inend - *in);
    char scratch[unit_width];
    char* o = scratch;
    size_t o_left = sizeof scratch;
    _icv_iconv(st, &i, &i_left, &o, &o_left);
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &behaviour);
    const bool moved = reinterpret_cast<const unsigned char*>(i) != *in;
    *in = reinterpret_cast<const unsigned char*>(i);
    return moved;
}

// ISO-2022-KR -> INTERNAL.
int decode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend) {
    unsigned char units[chunk_characters * unit_width];
    for (;;) {
        if (*in == inend) return __GCONV_EMPTY_INPUT;
        size_t room = static_cast<size_t>(outend - *out) / internal_width;
        if (room == 0) return __GCONV_FULL_OUTPUT;
        if (room > chunk_characters) room = chunk_characters;

        const char* i = reinterpret_cast<const char*>(*in);
        size_t i_left = static_cast<size_t>(inend - *in);
        char* u = reinterpret_cast<char*>(units);
        size_t u_left = room * unit_width;
        const size_t r = _icv_iconv(c.st, &i, &i_left, &u, &u_left);
        const int error = r == failed ? errno : 0;
        *in = reinterpret_cast<const unsigned char*>(i);
        const size_t produced = (room * unit_width - u_left) / unit_width;
        for (size_t k = 0; k < produced; ++k) {
            const uint32_t ch = units[k * unit_width] | (uint32_t{units[k * unit_width + 1]} << 8);
            std::memcpy(*out, &ch, sizeof ch);
            *out += internal_width;
        }
        // Every KS X 1001 character has a UCS-2 form: the count stays 0 in this direction.
        if (error == 0) c.irreversible += c.st->non_id_count / unit_width;

        switch (error) {
            case 0:
            case E2BIG:  // the staging or the output is full; the loop tells which
                continue;
            case EINVAL:
                return __GCONV_INCOMPLETE_INPUT;
            case EILSEQ:
                if (!c.ignore) return __GCONV_ILLEGAL_INPUT;
                if (!step_over_illegal(c.st, in, inend)) return __GCONV_INTERNAL_ERROR;
                ++c.irreversible;
                c.dropped = true;
                continue;
            default:
                return __GCONV_INTERNAL_ERROR;
        }
    }
}

int convert(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
            unsigned char* outend) {
    return writes_iso2022kr() ? encode(c, in, inend, out, outend)
                              : decode(c, in, inend, out, outend);
}

// Under ignore glibc's steps report what they left out once the input is used up, so that
// iconv() fails with EILSEQ after converting everything else; so does this one.
int final_status(const call& c, int status) {
    return status == __GCONV_EMPTY_INPUT && c.dropped ? __GCONV_ILLEGAL_INPUT : status;
}

// The end of the stream: the shift back (do_flush 1) or only the reset (do_flush 2).
int flush(__gconv_step* step, __gconv_step_data* data, size_t* irreversible, int do_flush,
          int consume_incomplete) {
    const bool last = (data->__flags & __GCONV_IS_LAST) != 0;
    if (do_flush == 1) {
        pooled_descriptor* d = borrow();
        if (d == nullptr) return __GCONV_NOMEM;
        install(d->st, stored_state(data));
        unsigned char* const start = data->__outbuf;
        char* o = reinterpret_cast<char*>(start);
        size_t o_left = static_cast<size_t>(data->__outbufend - start);
        const size_t r = _icv_iconv(d->st, nullptr, nullptr, &o, &o_left);
        give_back(d);
        if (r == failed) return __GCONV_FULL_OUTPUT;  // the state stays as it was
        unsigned char* const end = reinterpret_cast<unsigned char*>(o);
        if (last) {
            data->__outbuf = end;
        } else if (end != start) {
            const __gconv_fct fct = next_function(step);
            if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
            const unsigned char* taken = start;
            const int status = fct(step + 1, data + 1, &taken, end, nullptr, irreversible, 0,
                                   consume_incomplete);
            if (status != __GCONV_EMPTY_INPUT) return status;
        }
    }
    store_state(data, stream_state{});
    data->__invocation_counter = 0;
    if (last) return __GCONV_EMPTY_INPUT;
    const __gconv_fct fct = next_function(step);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    return fct(step + 1, data + 1, nullptr, nullptr, nullptr, irreversible, do_flush,
               consume_incomplete);
}

// Where a round's output ends. When the next step writes the caller's buffer, a round
// converts one character more than fits there, so that small buffers cost small rounds rather
// than whole ones converted again.
unsigned char* round_end(const __gconv_step* step, const __gconv_step_data* data) {
    const __gconv_step_data* next = data + 1;
    if ((next->__flags & __GCONV_IS_LAST) == 0 || next->__outbuf == nullptr)
        return data->__outbufend;
    const size_t per_character = step[1].__min_needed_to > 0
                                     ? static_cast<size_t>(step[1].__min_needed_to)
                                     : 1;
    const size_t fitting = static_cast<size_t>(next->__outbufend - next->__outbuf) /
                           per_character;
    const size_t wanted = (fitting + 1) * internal_width;
    const size_t whole = static_cast<size_t>(data->__outbufend - data->__outbuf);
    return wanted < whole ? data->__outbuf + wanted : data->__outbufend;
}

// A step that is not the last: convert into the step's buffer, let the next step take it, and
// go on while it takes everything. When it stops short, convert this round again from its
// start, up to what it took, so that the input stands exactly after the characters it took.
int convert_through_next(call& c, __gconv_step* step, __gconv_step_data* data,
                         const unsigned char** in, const unsigned char* inend,
                         size_t* irreversible, int consume_incomplete) {
    const __gconv_fct fct = next_function(step);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    unsigned char* const start = data->__outbuf;
    for (;;) {
        const stream_state round_state = capture(c.st);
        const unsigned char* const round_in = *in;
        const size_t round_irreversible = c.irreversible;
        const bool round_dropped = c.dropped;

        unsigned char* out = start;
        int status = convert(c, in, inend, &out, round_end(step, data));
        if (out == start) return final_status(c, status);

        const unsigned char* taken = start;
        const int next_status = fct(step + 1, data + 1, &taken, out, nullptr, irreversible, 0,
                                    consume_incomplete);
        if (next_status == __GCONV_EMPTY_INPUT) {
            if (status == __GCONV_FULL_OUTPUT) continue;  // only this step's buffer was full
            return final_status(c, status);
        }
        if (taken != out) {
            install(c.st, round_state);
            *in = round_in;
            c.irreversible = round_irreversible;
            c.dropped = round_dropped;
            unsigned char* again = start;
            // Cast away const for the limit only; nothing is written past `taken`.
            convert(c, in, inend, &again, const_cast<unsigned char*>(taken));
            if (again != taken) return __GCONV_INTERNAL_ERROR;
        }
        return next_status;
    }
}

}  // namespace

GCONV_EXPORT int gconv_init(__gconv_step* step) {
    const char* const own_side = writes_iso2022kr() ? step->__from_name : step->__to_name;
    if (own_side == nullptr || std::strcmp(own_side, "INTERNAL") != 0) return __GCONV_NOCONV;

    step->__data = nullptr;  // the step keeps nothing of its own
    if (writes_iso2022kr()) {
        step->__min_needed_from = internal_width;
        step->__max_needed_from = internal_width;
        step->__min_needed_to = 1;
        step->__max_needed_to = 7;  // ESC $ ) C, SO and a double-byte character
    } else {
        step->__min_needed_from = 1;
        step->__max_needed_from = 7;
        step->__min_needed_to = internal_width;
        step->__max_needed_to = internal_width;
    }
    step->__stateful = 1;
    return __GCONV_OK;
}

// Nothing to release: the step holds nothing of its own, and the pool outlives the step.
GCONV_EXPORT void gconv_end(__gconv_step* step) { step->__data = nullptr; }

GCONV_EXPORT int gconv(__gconv_step* step, __gconv_step_data* data,
                       const unsigned char** inptrp, const unsigned char* inend,
                       unsigned char** outbufstart, size_t* irreversible, int do_flush,
                       int consume_incomplete) {
    size_t unused_count = 0;
    if (irreversible == nullptr) irreversible = &unused_count;

    if (do_flush != 0) return flush(step, data, irreversible, do_flush, consume_incomplete);

    pooled_descriptor* d = borrow();
    if (d == nullptr) return __GCONV_NOMEM;
    install(d->st, stored_state(data));
    call c = call_for(d->st, data->__flags);

    int status;
    if (outbufstart != nullptr) {
        // Output at a place of the caller's choosing; nothing goes to the next step.
        status = final_status(c, convert(c, inptrp, inend, outbufstart, data->__outbufend));
    } else if (data->__flags & __GCONV_IS_LAST) {
        unsigned char* out = data->__outbuf;
        status = final_status(c, convert(c, inptrp, inend, &out, data->__outbufend));
        data->__outbuf = out;
    } else {
        status = convert_through_next(c, step, data, inptrp, inend, irreversible,
                                      consume_incomplete);
    }
    *irreversible += c.irreversible;
    store_state(data, capture(d->st));
    give_back(d);
    ++data->__invocation_counter;
    return status;
}
