// SPDX-License-Identifier: LGPL-2.1-or-later
// Every implementation behind one interface: a session is one open descriptor, called as
// iconv(3) is, whatever the implementation underneath (the framework's icv, the module's
// _icv_iconv, the C library's iconv, ICU's converters, memcpy); an endpoint opens sessions of
// one converter under one policy and knows the implementation's own call for a whole string.
#ifndef ICV_BENCH_SESSIONS_H
#define ICV_BENCH_SESSIONS_H

#include <cstddef>
#include <memory>
#include <string>

#include "bench/converters.h"

namespace bench {

class session {
public:
    virtual ~session() = default;

    // As iconv(3): converts what fits and leaves the pointers after it; with a null `in` it
    // ends the stream. (size_t)-1 with errno E2BIG when the output is full, else a failure.
    virtual std::size_t call(const char** in, std::size_t* in_left, char** out,
                             std::size_t* out_left) = 0;

    // What the last failed call met.
    virtual std::string failure() const;

    // The whole input through an output buffer of `chunk_size` bytes, drained into `sink` as
    // convert_streaming does (below); memcpy, the ceiling, copies chunk by chunk instead of
    // going through that caller's loop.
    virtual bool stream(const char* in, std::size_t size, char* chunk, std::size_t chunk_size,
                        std::string* sink, std::string* error);
};

class endpoint {
public:
    virtual ~endpoint() = default;

    // A new descriptor, which lives no longer than the endpoint; null with `error` set when it
    // cannot be opened.
    virtual std::unique_ptr<session> open(std::string* error) = 0;

    // A descriptor opened for the string, the string converted whole, the stream ended, the
    // descriptor closed. The implementations an application opens per string keep their
    // session on the stack here, so that the bench adds no allocation of its own to theirs.
    virtual bool convert_fresh(const char* in, std::size_t size, char* out, std::size_t room,
                               std::size_t* written, std::string* error);

    // One whole string in one call of the implementation's own (icv_str, _icv_iconvstr,
    // ucnv_fromUChars and its kin); where it has none, convert_fresh.
    virtual bool convert_once(const char* in, std::size_t size, char* out, std::size_t room,
                              std::size_t* written, std::string* error) {
        return convert_fresh(in, size, out, room, written, error);
    }
};

// The converter ready to open under the policy; null with `error` set when it cannot be
// (no such copy of the module, a kernel this CPU does not run, Python, which runs apart).
std::unique_ptr<endpoint> make_endpoint(const converter& c, policy p, std::string* error);

// The whole input through the session, then the end of the stream; `written` is the output's
// size. False with `error` set when a call fails.
bool convert_whole(session& s, const char* in, std::size_t size, char* out, std::size_t room,
                   std::size_t* written, std::string* error);

// A caller's loop through a small output buffer: convert until it is full (E2BIG), drain it,
// go on; at the end of the input shift back the same way. The drained bytes are appended to
// `sink` when it is not null, and only looked at otherwise.
bool convert_streaming(session& s, const char* in, std::size_t size, char* chunk,
                       std::size_t chunk_size, std::string* sink, std::string* error);

// What convert_streaming drained without a sink, read so that the draining stays.
std::size_t drained_bytes();

}  // namespace bench

#endif  // ICV_BENCH_SESSIONS_H
