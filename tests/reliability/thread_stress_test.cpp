// SPDX-License-Identifier: LGPL-2.1-or-later
// Many threads at once, each with descriptors of its own, through the framework and through the
// modules directly: every conversion must give exactly what the same calls gave when nothing
// else ran. Run under ThreadSanitizer (preset tsan), a data race is a failure too.
//
// Each job fixes everything about a conversion: the way in, the flags, the text, how much input
// each call gets and how much room. The references are computed first, one job after another;
// then the threads run all jobs, each starting at a different one, several rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/mixed_text.h"
#include "tests/support/module_under_test.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/build_paths.h"

namespace icv_test {
namespace {

unsigned thread_count() { return std::max(16u, std::thread::hardware_concurrency()); }

// Runs `body(thread_index)` on every thread, released together.
template <class Body>
void run_in_parallel(unsigned threads, Body body) {
    std::latch start(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&start, &body, t] {
            start.arrive_and_wait();
            body(t);
        });
    }
    for (std::thread& thread : pool) thread.join();
}

// The first mismatch any thread saw, and how many there were.
class mismatches {
public:
    void report(const std::string& what) {
        if (count_.fetch_add(1) == 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            first_ = what;
        }
    }
    int count() const { return count_.load(); }
    std::string first() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return first_;
    }

private:
    std::atomic<int> count_{0};
    mutable std::mutex mutex_;
    std::string first_;
};

// Deterministic UCS-2 text: ASCII, Korean, line ends, byte-order marks, characters ISO-2022-KR
// lacks, hexadecimal text, and, when asked, unpaired surrogates.
std::string mixed_ucs2(uint32_t seed, size_t characters, bool with_illegal) {
    using icv_test::text_piece;
    return ucs2le(icv_test::mixed_text(
        characters, seed,
        {{{40, text_piece::ascii_letter},
          {80, text_piece::korean},
          {85, text_piece::line_end},
          {87, text_piece::byte_order_mark},
          {94, text_piece::lacking},
          {97, text_piece::hex_text},
          {100, with_illegal ? text_piece::surrogate : text_piece::space}},
         12,
         u"\u0E01\uB620\u00E9\u4E02"}));
}

enum class way { framework, module, module_with_translit };

struct job {
    way via;
    bool ucs2_source;
    uint32_t flags;
    std::string text;
    size_t step;  // input bytes per call
    size_t room;  // output room per call, raised while a call makes no progress
};

struct outcome {
    std::string output;
    size_t non_identical = 0;
    int stop_errno = 0;
    size_t stopped_at = 0;
    bool operator==(const outcome&) const = default;
};

// One descriptor, reached through the framework or through a module's entry points.
class conversion {
public:
    explicit conversion(const job& j) : via_(j.via) {
        if (via_ == way::framework) {
            cd_ = icv_open(j.ucs2_source ? "ISO-2022-KR" : "UCS-2LE",
                           j.ucs2_source ? "UCS-2LE" : "ISO-2022-KR");
            if (cd_ == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
            int flags = static_cast<int>(j.flags);
            if (icv_ctl(cd_, ICV_SET_BEHAVIOR, &flags) != 0)
                throw std::runtime_error("icv_ctl failed");
        } else {
            m_ = via_ == way::module_with_translit ? &translit_module()
                 : j.ucs2_source                  ? &ucs2le_to_iso2022kr()
                                                  : &iso2022kr_to_ucs2le();
            module_cd_ = m_->open_attr(static_cast<int>(j.flags), nullptr);
            if (module_cd_ == failed_open) throw std::runtime_error("module open failed");
        }
    }
    conversion(const conversion&) = delete;
    conversion& operator=(const conversion&) = delete;
    ~conversion() {
        if (via_ == way::framework)
            icv_close(cd_);
        else
            m_->close(module_cd_);
    }

    size_t call(const char** in, size_t* in_left, char** out, size_t* out_left) {
        if (via_ == way::framework)
            return icv(cd_, const_cast<char**>(in), in_left, out, out_left);
        return m_->iconv(module_cd_, in, in_left, out, out_left);
    }

    static const module_under_test& translit_module() {
        static const module_under_test m(
            icv_test::variant_path(icv_test::with_translit, "UCS-2LE", "ISO2022-KR"));
        return m;
    }

private:
    way via_;
    icv_t cd_ = nullptr;
    const module_under_test* m_ = nullptr;
    void* module_cd_ = nullptr;
};

// A correct caller: drains on E2BIG, presents a cut character again with more input, stops
// at the first EILSEQ, and ends the stream, repeating that while it reports E2BIG.
outcome run(const job& j) {
    conversion c(j);
    outcome o;
    std::vector<char> buffer(1 << 16);
    size_t pos = 0;
    size_t presented = 0;
    size_t room = j.room;
    while (pos < j.text.size()) {
        presented = std::min(j.text.size(), std::max(presented, pos + j.step));
        const char* in = j.text.data() + pos;
        size_t in_left = presented - pos;
        char* out = buffer.data();
        size_t out_left = room;
        const size_t r = c.call(&in, &in_left, &out, &out_left);
        const int error = errno;
        const size_t consumed = presented - pos - in_left;
        o.output.append(buffer.data(), out);
        pos += consumed;
        if (r != failed) {
            o.non_identical += r;
            room = j.room;
            continue;
        }
        if (error == EILSEQ) {
            o.stop_errno = EILSEQ;
            break;
        }
        if (error == EINVAL) {
            if (presented == j.text.size()) {
                o.stop_errno = EINVAL;
                break;
            }
            presented = std::min(j.text.size(), presented + j.step);
            continue;
        }
        if (error != E2BIG) throw std::runtime_error("unexpected errno " + std::to_string(error));
        room = (consumed == 0 && out == buffer.data()) ? std::min(2 * room + 8, buffer.size() - 16)
                                                        : j.room;
    }
    o.stopped_at = pos;
    for (room = j.room % 8;; room = 2 * room + 1) {
        char* out = buffer.data();
        size_t out_left = room;
        const size_t r = c.call(nullptr, nullptr, &out, &out_left);
        o.output.append(buffer.data(), out);
        if (r != failed) break;
        if (room > 1024) throw std::runtime_error("the end of the stream never fits");
    }
    return o;
}

std::vector<job> make_jobs() {
    static constexpr uint32_t ucs2_flags[] = {
        0, ICV_ILLEGAL_DISCARD, ICV_STR_REPLACE_INVALID, ICV_ILLEGAL_REPLACE_HEX,
        ICV_NON_ID_DISCARD, ICV_NON_ID_REPLACE_HEX, ICV_ILLEGAL_RESTORE_HEX | ICV_ILLEGAL_DISCARD,
        ICV_NON_ID_RESTORE_HEX | ICV_NON_ID_REPLACE_HEX | ICV_ILLEGAL_REPLACE_HEX};
    static constexpr uint32_t iso_flags[] = {0, ICV_ILLEGAL_DISCARD, ICV_ILLEGAL_REPLACE_HEX,
                                             ICV_STR_REPLACE_INVALID};
    static constexpr size_t steps[] = {1, 2, 3, 7, 64, 4096};
    static constexpr size_t rooms[] = {1, 5, 16, 200, 8192};
    std::vector<job> jobs;
    uint32_t seed = 1;
    for (const uint32_t flags : ucs2_flags) {
        for (const way via : {way::framework, way::module}) {
            const bool illegal = (flags & (ICV_ILLEGAL_DISCARD | ICV_STR_REPLACE_INVALID |
                                           ICV_ILLEGAL_REPLACE_HEX)) != 0;
            jobs.push_back({via, true, flags, mixed_ucs2(seed, 600, illegal),
                            steps[seed % std::size(steps)], rooms[seed % std::size(rooms)]});
            ++seed;
        }
    }
    // The transliteration library is shared by every descriptor that uses it.
    for (int i = 0; i < 4; ++i, ++seed)
        jobs.push_back({way::module_with_translit, true, ICV_NON_ID_TRANSLITERATE,
                        mixed_ucs2(seed, 600, false), steps[seed % std::size(steps)],
                        rooms[(seed + 1) % std::size(rooms)]});
    // The reverse direction reads what the forward one wrote, with stray bytes here and there.
    const std::string korean = run({way::module, true, 0, mixed_ucs2(99, 800, false), 4096, 8192})
                                   .output;
    for (const uint32_t flags : iso_flags) {
        for (const way via : {way::framework, way::module}) {
            std::string text = korean;
            if (flags != 0)
                for (size_t at = 50; at < text.size(); at += 97) text[at] = '\x80';
            jobs.push_back({via, false, flags, text, steps[seed % std::size(steps)],
                            rooms[seed % std::size(rooms)]});
            ++seed;
        }
    }
    return jobs;
}

TEST(thread_stress, descriptors_in_parallel_give_the_single_threaded_results) {
    const std::vector<job> jobs = make_jobs();
    std::vector<outcome> references;
    for (const job& j : jobs) references.push_back(run(j));
    // Sanity of the references: they are real conversions, not empty ones.
    for (size_t i = 0; i < jobs.size(); ++i)
        ASSERT_GT(references[i].output.size(), jobs[i].text.size() / 4) << "job " << i;

    constexpr int rounds = 3;
    mismatches seen;
    run_in_parallel(thread_count(), [&](unsigned t) {
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < jobs.size(); ++k) {
                const size_t i = (t * 7 + k) % jobs.size();
                try {
                    if (run(jobs[i]) != references[i])
                        seen.report("thread " + std::to_string(t) + " job " + std::to_string(i));
                } catch (const std::exception& e) {
                    seen.report("thread " + std::to_string(t) + " job " + std::to_string(i) +
                                ": " + e.what());
                }
            }
        }
    });
    EXPECT_EQ(seen.count(), 0) << "first: " << seen.first();
}

struct one_shot_case {
    bool ucs2_source;
    std::string text;
    int attr;
    size_t room;
};

struct one_shot_result {
    size_t result;
    int error;
    size_t src_left;
    std::string output;
    bool operator==(const one_shot_result&) const = default;
};

one_shot_result one_shot(const one_shot_case& c, bool through_framework) {
    std::vector<char> dst(c.room + 16);
    size_t src_left = c.text.size();
    size_t dst_left = c.room;
    errno = 0;
    size_t r;
    if (through_framework) {
        r = icv_str(c.ucs2_source ? "ISO-2022-KR" : "UCS-2LE",
                    c.ucs2_source ? "UCS-2LE" : "ISO-2022-KR", c.text.data(), &src_left,
                    dst.data(), &dst_left, c.attr);
    } else {
        const module_under_test& m = c.ucs2_source ? ucs2le_to_iso2022kr() : iso2022kr_to_ucs2le();
        r = m.iconvstr(c.text.data(), &src_left, dst.data(), &dst_left, c.attr);
    }
    return {r, r == failed ? errno : 0, src_left, std::string(dst.data(), c.room - dst_left)};
}

TEST(thread_stress, one_shot_conversions_in_parallel) {
    std::vector<one_shot_case> cases;
    const std::string iso = run({way::module, true, 0, mixed_ucs2(7, 300, false), 4096, 8192})
                                .output;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::string text = mixed_ucs2(seed, 200 + 50 * seed, seed % 2 == 0);
        if (seed == 3) text += ucs2le(std::u16string_view(u"\0after the end", 15));
        for (const int attr : {0, ICV_STR_IGNORE_NULL, ICV_STR_REPLACE_INVALID})
            for (const size_t room : {size_t{40}, size_t{4096}})
                cases.push_back({true, text, attr, room});
    }
    cases.push_back({false, iso, 0, 4096});
    cases.push_back({false, iso + "\x0e\x30", ICV_STR_REPLACE_INVALID, 4096});
    cases.push_back({false, iso, 0, 33});

    std::vector<one_shot_result> references;
    for (const one_shot_case& c : cases) references.push_back(one_shot(c, false));
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(one_shot(cases[i], true), references[i]) << "case " << i;

    mismatches seen;
    run_in_parallel(thread_count(), [&](unsigned t) {
        for (int round = 0; round < 4; ++round) {
            for (size_t k = 0; k < cases.size(); ++k) {
                const size_t i = (t * 5 + k) % cases.size();
                if (one_shot(cases[i], (t + k) % 2 == 0) != references[i])
                    seen.report("thread " + std::to_string(t) + " case " + std::to_string(i));
            }
        }
    });
    EXPECT_EQ(seen.count(), 0) << "first: " << seen.first();
}

// Whether a framework descriptor to ISO-2022-KR converts U+AC00 "A" in one call and a flush.
bool converts_ga_and_a(icv_t cd) {
    std::string in = ucs2le(u"\uAC00A");
    char* ip = in.data();
    size_t in_left = in.size();
    char out[32];
    char* op = out;
    size_t out_left = sizeof out;
    return icv(cd, &ip, &in_left, &op, &out_left) == 0 &&
           icv(cd, nullptr, nullptr, &op, &out_left) == 0 &&
           std::string(out, op) == bytes("1B 24 29 43 0E 30 21 0F 41");
}

// Opens and closes race with each other and with conversions on descriptors that stay open:
// the framework finds its kept module (or the pair it remembers as having none) while other
// threads do the same, and a module must stay usable for every descriptor still open.
TEST(thread_stress, opens_and_closes_in_parallel) {
    const std::string text = mixed_ucs2(5, 400, false);
    const job long_lived{way::framework, true, ICV_NON_ID_REPLACE_HEX, text, 13, 64};
    const outcome reference = run(long_lived);

    const unsigned threads = thread_count();
    mismatches seen;
    std::atomic<int> opened{0};
    run_in_parallel(threads, [&](unsigned t) {
        if (t % 4 == 0) {
            // A converting thread: its descriptors live across the others' opens and closes.
            for (int round = 0; round < 6; ++round)
                if (run(long_lived) != reference)
                    seen.report("conversion on thread " + std::to_string(t));
            return;
        }
        static const char* const targets[] = {"ISO-2022-KR", "iso2022-kr//IGNORE",
                                              "csISO2022KR//TRANSLIT", "KLINGON", "../x"};
        for (int i = 0; i < 60; ++i) {
            const char* to = targets[(t + i) % std::size(targets)];
            icv_t cd = icv_open(to, "UCS-2LE");
            const bool should_open = std::strcmp(to, "KLINGON") != 0 && std::strcmp(to, "../x") != 0;
            if ((cd != reinterpret_cast<icv_t>(-1)) != should_open) {
                seen.report(std::string("icv_open to ") + to);
                continue;
            }
            if (cd == reinterpret_cast<icv_t>(-1)) {
                if (errno != EINVAL) seen.report("errno " + std::to_string(errno));
                continue;
            }
            ++opened;
            if (!converts_ga_and_a(cd))
                seen.report(std::string("conversion after icv_open to ") + to);
            if (icv_close(cd) != 0) seen.report("icv_close");
            // And a module descriptor of the same module, opened and closed meanwhile.
            descriptor d(ucs2le_to_iso2022kr(), static_cast<int>(i));
            if (d.convert(ucs2le(u"A")).output != "A") seen.report("module descriptor");
        }
    });
    EXPECT_EQ(seen.count(), 0) << "first: " << seen.first();
    EXPECT_EQ(opened.load(), static_cast<int>((threads - (threads + 3) / 4) * 60 * 3 / 5));
}

// The framework keeps the names of a pair as callers spell them, in a table of fixed size:
// threads that open ever new spellings at once race to publish them, fill the table and go
// past it, while the others find what was kept. Every open must give what its names say.
TEST(thread_stress, new_spellings_of_a_pair_in_parallel) {
    struct spelled_target {
        std::string tocode;
        int discard;
        int transliterate;
    };
    std::vector<spelled_target> spellings;  // 64 spellings by case, each with four suffix sets
    for (unsigned upper = 0; upper < 64; ++upper) {
        std::string name = "iso2022-kr";
        unsigned letter = 0;
        for (char& c : name)
            if (c >= 'a' && c <= 'z' && (upper >> letter++ & 1) != 0) c = static_cast<char>(c - 32);
        spellings.push_back({name, 0, 0});
        spellings.push_back({name + "//IGNORE", 1, 0});
        spellings.push_back({name + "//TRANSLIT", 0, 1});
        spellings.push_back({name + "//IGNORE//TRANSLIT", 1, 1});
    }
    const char* const sources[] = {"UCS-2LE", "ucs-2le", "UNICODELITTLE"};
    const unsigned threads = thread_count();
    mismatches seen;
    for (int round = 0; round < 4; ++round) {
        icv_release_modules();
        run_in_parallel(threads, [&](unsigned t) {
            for (std::size_t i = 0; i < spellings.size(); ++i) {
                const spelled_target& target = spellings[(i * 7 + t * 13) % spellings.size()];
                const char* source = sources[(i + t) % std::size(sources)];
                icv_t cd = icv_open(target.tocode.c_str(), source);
                if (cd == reinterpret_cast<icv_t>(-1)) {
                    seen.report("icv_open to " + target.tocode + " from " + source);
                    continue;
                }
                int discard = -1;
                int transliterate = -1;
                icv_ctl(cd, ICV_GET_DISCARD, &discard);
                icv_ctl(cd, ICV_GET_TRANSLITERATE, &transliterate);
                if (discard != target.discard || transliterate != target.transliterate)
                    seen.report("the suffixes of " + target.tocode);
                if (!converts_ga_and_a(cd))
                    seen.report("conversion after icv_open to " + target.tocode);
                if (icv_close(cd) != 0) seen.report("icv_close");
            }
        });
    }
    EXPECT_EQ(seen.count(), 0) << "first: " << seen.first();
}

// First opens race: every round starts with nothing kept (icv_release_modules between rounds,
// when no thread is inside the library), and all threads at once open pairs none of them has
// loaded yet, some the same, some different, some without a module, through icv_open and
// icv_str. Each module is a copy of one that loads the transliteration library, so its one
// load of the library races too.
TEST(thread_stress, first_opens_of_the_same_and_different_pairs_in_parallel) {
    namespace fs = std::filesystem;
    const scratch_directory scratch("thread_stress_modules");
    constexpr int pairs_with_module = 4;
    for (int p = 0; p < pairs_with_module; ++p)
        fs::copy_file(icv_test::variant_path(icv_test::with_translit, "UCS-2LE", "ISO2022-KR"),
                      scratch.path() / ("P" + std::to_string(p) + "%ISO2022-KR.so"));
    const char* const previous = getenv("ICV_MODULE_PATH");
    const std::string previous_path = previous != nullptr ? previous : "";
    setenv("ICV_MODULE_PATH", scratch.path().c_str(), 1);

    // "e" for U+00E9 is the library's proposal: transliteration reached the library.
    const std::string text = ucs2le(u"\uAC00\u00E9A");
    const std::string expected = bytes("1B 24 29 43 0E 30 21 0F 65 41");
    const unsigned threads = thread_count();
    mismatches seen;
    for (int round = 0; round < 8; ++round) {
        icv_release_modules();
        run_in_parallel(threads, [&](unsigned t) {
            for (int i = 0; i < 12; ++i) {
                const int p = static_cast<int>((t + i) % (pairs_with_module + 2));
                const std::string from = "P" + std::to_string(p);
                const bool has_module = p < pairs_with_module;
                icv_t cd = icv_open("ISO-2022-KR//TRANSLIT", from.c_str());
                if ((cd != reinterpret_cast<icv_t>(-1)) != has_module) {
                    seen.report("icv_open from " + from);
                    continue;
                }
                if (!has_module) continue;
                std::string in = text;
                char* ip = in.data();
                size_t in_left = in.size();
                char out[32];
                char* op = out;
                size_t out_left = sizeof out;
                icv(cd, &ip, &in_left, &op, &out_left);
                icv(cd, nullptr, nullptr, &op, &out_left);
                if (std::string(out, op) != expected) seen.report("conversion from " + from);
                if (icv_close(cd) != 0) seen.report("icv_close");

                size_t src_left = text.size();
                size_t dst_left = sizeof out;
                const size_t r = icv_str("ISO-2022-KR", from.c_str(), text.data(), &src_left,
                                         out, &dst_left, 0);
                if (r != 2 || std::string(out, sizeof out - dst_left) !=
                                  bytes("1B 24 29 43 0E 30 21 0F 3F 41"))
                    seen.report("icv_str from " + from);
            }
        });
    }
    icv_release_modules();
    if (previous != nullptr)
        setenv("ICV_MODULE_PATH", previous_path.c_str(), 1);
    else
        unsetenv("ICV_MODULE_PATH");
    EXPECT_EQ(seen.count(), 0) << "first: " << seen.first();
}

}  // namespace
}  // namespace icv_test
