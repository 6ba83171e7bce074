// SPDX-License-Identifier: LGPL-2.1-or-later
// No kernel reads input past *inbytesleft or writes output past *outbytesleft, nor before
// either buffer: the input and the output of each call stand right against inaccessible
// (PROT_NONE) pages, at every length near the ends of a page and of the kernels' blocks, for
// every kernel this CPU runs. A stray access kills the test with SIGSEGV; what the calls do
// must also be what the engine's general path does with ordinary buffers, and the room past
// what a call reports written must hold what it held.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/each_kernel.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

// Pages of accessible memory between two inaccessible pages.
class guarded_pages {
public:
    explicit guarded_pages(size_t size) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        usable_ = (size + page_ - 1) / page_ * page_ + page_;
        base_ = static_cast<unsigned char*>(mmap(nullptr, usable_ + 2 * page_,
                                                 PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) throw std::runtime_error("mmap failed");
        if (mprotect(base_, page_, PROT_NONE) != 0 ||
            mprotect(base_ + page_ + usable_, page_, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
    }
    guarded_pages(const guarded_pages&) = delete;
    guarded_pages& operator=(const guarded_pages&) = delete;
    ~guarded_pages() { munmap(base_, usable_ + 2 * page_); }

    // `size` bytes that end where the inaccessible page after them begins.
    unsigned char* ending_at_guard(size_t size) const { return base_ + page_ + usable_ - size; }
    // `size` bytes that begin where the inaccessible page before them ends.
    unsigned char* starting_at_guard() const { return base_ + page_; }

private:
    size_t page_ = 0;
    size_t usable_ = 0;
    unsigned char* base_ = nullptr;
};

struct one_call {
    std::string output;
    size_t result;
    int error;
    size_t consumed;
};

using conversion = size_t (*)(void*, const char**, size_t*, char**, size_t*);

// What the room holds before a call; past what the call reports written it must stay.
constexpr unsigned char untouched = 0xA5;

one_call call_at(conversion convert, void* cd, const unsigned char* in, size_t in_size,
                 unsigned char* out, size_t room) {
    const char* in_cursor = reinterpret_cast<const char*>(in);
    size_t in_left = in_size;
    char* out_cursor = reinterpret_cast<char*>(out);
    size_t out_left = room;
    errno = 0;
    one_call c;
    c.result = convert(cd, &in_cursor, &in_left, &out_cursor, &out_left);
    c.error = errno;
    c.consumed = in_size - in_left;
    c.output.assign(reinterpret_cast<char*>(out), room - out_left);
    return c;
}

size_t generic_entry(void* cd, const char** in, size_t* in_left, char** out, size_t* out_left,
                     const module_under_test& m) {
    return m.generic_iconv(static_cast<iconv_state*>(cd), in, in_left, out, out_left);
}

// Lengths near the ends of a page and of the kernels' blocks.
std::vector<size_t> lengths_to_try(size_t largest) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300 && n <= largest; ++n) lengths.push_back(n);
    for (size_t n = 4096 - 140; n <= 4096 + 140 && n <= largest; ++n) lengths.push_back(n);
    return lengths;
}

// Each beginning of `text` of a length to try, at the end of one guarded buffer and at the
// start of another, converted in one call into rooms that end at a guarded page.
void check_against_guards(const module_under_test& m, const std::string& text) {
    guarded_pages input(text.size());
    guarded_pages output(3 * text.size() + 8);
    std::mt19937 rng(7);
    for (size_t len : lengths_to_try(text.size())) {
        std::vector<size_t> rooms = {len / 2, len, len + 1, 3 * len / 2, 2 * len, 3 * len + 8};
        for (int i = 0; i < 4; ++i) rooms.push_back(rng() % (3 * len + 9));
        for (size_t room : rooms) {
            for (bool at_end : {true, false}) {
                unsigned char* in = at_end ? input.ending_at_guard(len) : input.starting_at_guard();
                std::memcpy(in, text.data(), len);
                unsigned char* out =
                    at_end ? output.ending_at_guard(room) : output.starting_at_guard();
                std::memset(out, untouched, room);
                descriptor fast(m);
                descriptor general(m);
                const one_call a = call_at(m.iconv, fast.cd(), in, len, out, room);
                std::vector<unsigned char> plain_out(room + 1);
                const char* in_cursor = text.data();
                size_t in_left = len;
                char* out_cursor = reinterpret_cast<char*>(plain_out.data());
                size_t out_left = room;
                errno = 0;
                const size_t result =
                    generic_entry(general.cd(), &in_cursor, &in_left, &out_cursor, &out_left, m);
                const std::string where = "length " + std::to_string(len) + " room " +
                                          std::to_string(room) + (at_end ? " at the end" : " at the start");
                ASSERT_EQ(a.result, result) << where;
                ASSERT_EQ(a.error, errno) << where;
                ASSERT_EQ(a.consumed, len - in_left) << where;
                ASSERT_TRUE(a.output == std::string(reinterpret_cast<char*>(plain_out.data()),
                                                    room - out_left))
                    << where << "\n  kernel:  " << hex(a.output);
                for (size_t i = a.output.size(); i < room; ++i)
                    ASSERT_EQ(out[i], untouched) << where << ": room byte " << i << " written";
            }
        }
    }
}

std::string korean_prose_ucs2(size_t units) {
    const std::u16string words[] = {u"\uB2E4\uC774 ", u"\uC5D0\uAC83\uC788 ", u"abc ",
                                    u"\uC740\uC744\uC0AC\uC11C\uACE0, ", u"\n", u"KTX 2024\uB144 "};
    std::u16string text;
    for (size_t i = 0; text.size() < units; ++i) text += words[(i * 7 + i / 3) % std::size(words)];
    return ucs2le(text);
}

class kernel_guard_pages : public each_kernel {};

TEST_P(kernel_guard_pages, ucs2le_to_iso2022kr_korean_text) {
    // The designator goes ahead of the text, so the first call runs the kernels at once.
    const module_under_test& m = forward_with_kernel_selection();
    check_against_guards(m, korean_prose_ucs2(2300));
}

TEST_P(kernel_guard_pages, ucs2le_to_iso2022kr_ascii) {
    std::u16string ascii;
    for (size_t i = 0; i < 2300; ++i) ascii += static_cast<char16_t>(' ' + i % 90);
    check_against_guards(forward_with_kernel_selection(), ucs2le(ascii));
}

TEST_P(kernel_guard_pages, iso2022kr_to_ucs2le) {
    std::string text = bytes("1B 24 29 43");
    for (size_t i = 0; text.size() < 4400; ++i) {
        text += i % 3 == 0 ? "plain words, " : "";
        text += bytes("0E 30 21 45 46 0F 20");
        if (i % 5 == 0) text += bytes("0E 48 7E 30 22 30 23 0F 0A");
    }
    check_against_guards(reverse_with_kernel_selection(), text);
}

// Blocks of few characters among many shift bytes, whose output is shorter than what a vector
// store writes at once: what lies past the last character must still be what it was.
TEST_P(kernel_guard_pages, iso2022kr_to_ucs2le_few_characters_per_block) {
    std::string text = bytes("1B 24 29 43");
    for (size_t i = 0; text.size() < 4400; ++i) {
        for (size_t n = i % 29; n > 0; --n) text += bytes("0E 0F");
        text += i % 2 ? "a" : bytes("0E 30 21 0F");
    }
    check_against_guards(reverse_with_kernel_selection(), text);
}

// The UTF-8 pair reads with the kernel's UTF-8 reader (or its own loop, for a kernel without
// one): Korean prose of three-byte sequences,
// ASCII and two-byte characters, which the blocks cut at every byte near the guards.
TEST_P(kernel_guard_pages, utf8_to_iso2022kr_korean_text) {
    const std::string words[] = {utf8_of(0xB2E4) + utf8_of(0xC774) + " ", "abc ",
                                 utf8_of(0xC5D0) + utf8_of(0xAC83) + utf8_of(0xC788) + ", ",
                                 utf8_of(0x00B7) + utf8_of(0x00E9) + "\n",
                                 "KTX " + utf8_of(0xB144)};
    std::string text = utf8_of(0xAC00);  // the designator first: the runs start at once
    for (size_t i = 0; text.size() < 4400; ++i) text += words[(i * 7 + i / 3) % std::size(words)];
    check_against_guards(utf8_with_kernel_selection(), text);
}

// The other byte orders through the same kernels, their units swapped on the way in or out.
TEST_P(kernel_guard_pages, unicode_byte_orders_to_iso2022kr) {
    std::string big_endian = korean_prose_ucs2(2300);
    for (size_t i = 0; i + 1 < big_endian.size(); i += 2)
        std::swap(big_endian[i], big_endian[i + 1]);
    check_against_guards(with_kernel_selection("UCS-2BE", "ISO2022-KR"), big_endian);
    if (HasFatalFailure()) return;
    check_against_guards(with_kernel_selection("UTF-16BE", "ISO2022-KR"), big_endian);
}

// ISO-2022-KR text of Korean words between ASCII, with pairs of the rows that EUC-KR takes in
// blocks and of those it looks up.
std::string iso2022kr_text() {
    std::string text = bytes("1B 24 29 43");
    for (size_t i = 0; text.size() < 4400; ++i) {
        text += i % 3 == 0 ? "plain words, " : "";
        text += bytes("0E 30 21 45 46 0F 20");
        if (i % 5 == 0) text += bytes("0E 48 7E 30 22 22 21 0F 0A");
    }
    return text;
}

TEST_P(kernel_guard_pages, iso2022kr_to_other_targets) {
    for (const char* to : {"UCS-2BE", "UTF-16BE", "EUC-KR"}) {
        check_against_guards(with_kernel_selection("ISO2022-KR", to), iso2022kr_text());
        if (HasFatalFailure()) return;
    }
}

// EUC-KR prose: Korean words of two-byte codes, ASCII, symbols; and the same in CP949 with one
// of its extension codes now and then, which the default policy writes as "?".
TEST_P(kernel_guard_pages, euckr_and_cp949_to_iso2022kr) {
    const std::string words[] = {bytes("B4 D9 C0 CC 20"), "abc ", bytes("BF A1 B0 CD C0 D6 2C 20"),
                                 bytes("A1 A4 A2 A1 0A"), "KTX " + bytes("B3 E2")};
    std::string text = bytes("B0 A1");  // the designator first: the runs start at once
    for (size_t i = 0; text.size() < 4400; ++i) text += words[(i * 7 + i / 3) % std::size(words)];
    check_against_guards(with_kernel_selection("EUC-KR", "ISO2022-KR"), text);
    if (HasFatalFailure()) return;
    for (size_t at = 100; at < text.size(); at += 700)
        if (static_cast<unsigned char>(text[at]) < 0x80) text.replace(at, 1, bytes("81 41"));
    check_against_guards(with_kernel_selection("CP949", "ISO2022-KR"), text);
}

// ISO-2022-KR to UTF-8, through the kernel's UTF-8 decode where it has one: pairs whose UTF-8
// takes three bytes and two, and blocks of few characters among many shift bytes.
TEST_P(kernel_guard_pages, iso2022kr_to_utf8) {
    std::string text = bytes("1B 24 29 43");
    for (size_t i = 0; text.size() < 4400; ++i) {
        text += i % 3 == 0 ? "plain words, " : "";
        text += bytes("0E 30 21 21 24 0F 20");
        if (i % 5 == 0) text += bytes("0E 48 7E 25 41 30 23 0F 0A");
        for (size_t n = i % 7; n > 0; --n) text += bytes("0E 0F");
    }
    check_against_guards(iso2022kr_to_utf8_with_kernel_selection(), text);
}

ICV_INSTANTIATE_FOR_EACH_KERNEL(kernel_guard_pages);

}  // namespace
}  // namespace icv_test
