// SPDX-License-Identifier: LGPL-2.1-or-later
// How long the framework keeps its modules: icv_release_modules unloads them only when nothing
// uses them (no descriptor open, no other thread inside icv_open or icv_str), whatever the
// threads around it do; and the cache of modules stays bounded, whatever values of
// ICV_MODULE_PATH a process goes through.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <iterator>
#include <thread>
#include <vector>

#include "icv.h"
#include "tests/framework/framework_support.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace icv_framework_test;
using icv_test::ucs2le;

// A conversion a test opens, with an input and the output it must give, flush included.
struct conversion {
    const char* tocode;
    const char* fromcode;
    std::string input;
    std::string expected;
    std::string module;  // the file that serves it, "" when the test names none
};

const conversion to_iso2022kr{"ISO-2022-KR", "UCS-2LE", ucs2le(u"\uAC00"), hangul_ga_iso2022kr,
                              icv_test::module_path("UCS-2LE", "ISO2022-KR")};
const conversion from_iso2022kr{"UCS-2LE", "csISO2022KR", hangul_ga_iso2022kr, ucs2le(u"\uAC00"),
                                icv_test::module_path("ISO2022-KR", "UCS-2LE")};
const conversion transliterating{"ISO-2022-KR//TRANSLIT", "ucs2le", ucs2le(u"A"), "A",
                                 icv_test::module_path("UCS-2LE", "ISO2022-KR")};

bool converts(icv_t cd, const conversion& c) {
    return convert_and_flush(cd, c.input).output == c.expected;
}

bool one_shot_converts(const conversion& c) {
    std::string output(64, '\0');
    size_t in_left = c.input.size();
    size_t out_left = output.size();
    if (icv_str(c.tocode, c.fromcode, c.input.data(), &in_left, output.data(), &out_left, 0) != 0)
        return false;
    output.resize(output.size() - out_left);
    return output == c.expected;
}

struct holding_case {
    const char* name;
    std::vector<conversion> opened;  // in this order, each converting once
    size_t closed_before_release;    // the first ones
    bool busy;                       // whether the release must be refused
};

void PrintTo(const holding_case& c, std::ostream* os) { *os << c.name; }

class ReleaseWhileDescriptorsAreOpen : public ::testing::TestWithParam<holding_case> {};

// Open, release (refused while any descriptor is open), convert, close, release (done).
TEST_P(ReleaseWhileDescriptorsAreOpen, IsRefusedUntilTheLastIsClosed) {
    const holding_case& c = GetParam();
    ASSERT_EQ(icv_release_modules(), 0) << "something of another test is still open";
    std::vector<icv_t> descriptors;
    for (const conversion& each : c.opened) {
        icv_t cd = icv_open(each.tocode, each.fromcode);
        ASSERT_NE(cd, failed_open) << each.tocode << " from " << each.fromcode;
        EXPECT_TRUE(converts(cd, each));
        descriptors.push_back(cd);
    }
    // A one-shot conversion that has returned holds nothing.
    EXPECT_TRUE(one_shot_converts(to_iso2022kr));
    for (size_t i = 0; i < c.closed_before_release; ++i) ASSERT_EQ(icv_close(descriptors[i]), 0);

    errno = 0;
    const int released = icv_release_modules();
    if (c.busy) {
        EXPECT_EQ(released, -1);
        EXPECT_EQ(errno, EBUSY);
    } else {
        EXPECT_EQ(released, 0) << std::strerror(errno);
    }
    for (size_t i = c.closed_before_release; i < descriptors.size(); ++i) {
        SCOPED_TRACE(c.opened[i].tocode);
        EXPECT_TRUE(is_loaded(c.opened[i].module)) << "a refused release unloaded a module";
        EXPECT_TRUE(converts(descriptors[i], c.opened[i])) << "the descriptor no longer converts";
        EXPECT_EQ(icv_close(descriptors[i]), 0);
    }
    EXPECT_EQ(icv_release_modules(), 0) << "refused with every descriptor closed";
    for (const conversion& each : c.opened)
        EXPECT_FALSE(is_loaded(each.module)) << each.module << " still loaded after the release";
}

INSTANTIATE_TEST_SUITE_P(
    FrameworkRelease, ReleaseWhileDescriptorsAreOpen,
    ::testing::Values(holding_case{"NoneOpened", {}, 0, false},
                      holding_case{"OneOpen", {to_iso2022kr}, 0, true},
                      holding_case{"OneOpenWithASuffix", {transliterating}, 0, true},
                      holding_case{"BothClosed", {to_iso2022kr, to_iso2022kr}, 2, false},
                      holding_case{"OneOfTheSamePairStillOpen", {to_iso2022kr, to_iso2022kr}, 1,
                                   true},
                      holding_case{"OneOfAnotherPairStillOpen", {to_iso2022kr, from_iso2022kr},
                                   1, true},
                      holding_case{"TwoPairsOpen", {to_iso2022kr, from_iso2022kr}, 0, true}),
    [](const ::testing::TestParamInfo<holding_case>& info) { return info.param.name; });

// Threads convert, through descriptors and one-shot calls, while another thread releases over
// and over. Nothing may crash or convert wrongly; each release is refused (EBUSY) or done, and
// one is never done while a descriptor stayed open from before it began until after it
// returned. Every so often all converting threads meet with nothing open, and a release made
// there must be done.
TEST(FrameworkRelease, ThreadsConvertWhileAnotherReleases) {
    ASSERT_EQ(icv_release_modules(), 0) << "something of another test is still open";
    constexpr unsigned converters = 4;
    constexpr int rounds = 400;
    constexpr int rounds_between_meetings = 100;
    const conversion kinds[] = {to_iso2022kr, from_iso2022kr, transliterating};

    // Per converting thread: the serial of the descriptor it holds open, 0 when none.
    std::atomic<std::uint64_t> held[converters] = {};
    std::atomic<int> wrong_conversions{0};
    std::atomic<int> failed_opens{0};
    std::atomic<int> meetings_refused{0};
    std::barrier meeting(converters, [&]() noexcept {
        if (icv_release_modules() != 0) ++meetings_refused;
    });

    std::atomic<bool> converting{true};
    int released = 0;
    int refused = 0;
    int released_while_held = 0;
    int other_results = 0;
    std::thread releaser([&] {
        std::uint64_t before[converters];
        while (converting.load()) {
            for (unsigned t = 0; t < converters; ++t) before[t] = held[t].load();
            errno = 0;
            const int result = icv_release_modules();
            const int error = errno;
            bool held_throughout = false;
            for (unsigned t = 0; t < converters; ++t)
                held_throughout |= before[t] != 0 && held[t].load() == before[t];
            if (result == 0) {
                ++released;
                if (held_throughout) ++released_while_held;
            } else if (result == -1 && error == EBUSY) {
                ++refused;
            } else {
                ++other_results;
            }
            std::this_thread::yield();
        }
    });

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < converters; ++t) {
        threads.emplace_back([&, t] {
            std::uint64_t serial = std::uint64_t{t} << 32;
            for (int round = 1; round <= rounds; ++round) {
                const conversion& c = kinds[(t + round) % std::size(kinds)];
                if (round % 3 == 0) {
                    if (!one_shot_converts(to_iso2022kr)) ++wrong_conversions;
                } else if (icv_t cd = icv_open(c.tocode, c.fromcode); cd == failed_open) {
                    ++failed_opens;
                } else {
                    held[t].store(++serial);
                    if (!converts(cd, c) || !converts(cd, c)) ++wrong_conversions;
                    held[t].store(0);
                    icv_close(cd);
                }
                if (round % rounds_between_meetings == 0) meeting.arrive_and_wait();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    converting.store(false);
    releaser.join();

    EXPECT_EQ(wrong_conversions.load(), 0);
    EXPECT_EQ(failed_opens.load(), 0);
    EXPECT_EQ(meetings_refused.load(), 0) << "refused with no descriptor open and no call made";
    EXPECT_EQ(released_while_held, 0) << "done while a descriptor was open throughout";
    EXPECT_EQ(other_results, 0) << "neither done nor EBUSY";
    RecordProperty("releases_done", released);
    RecordProperty("releases_refused", refused);
    EXPECT_EQ(icv_release_modules(), 0);
    for (const conversion& c : kinds) EXPECT_FALSE(is_loaded(c.module)) << c.module;
}

// ------------------------------------------------------------------------------------------

size_t bytes_in_use() { return mallinfo2().uordblks; }

// ICV_MODULE_PATH written in place, into a string the environment holds itself (putenv): setenv
// would keep a copy of every value, and grow the heap by itself.
void set_module_path_in_place(const std::string& value) {
    static char variable[256] = "ICV_MODULE_PATH=";
    constexpr size_t name_length = sizeof "ICV_MODULE_PATH=" - 1;
    ASSERT_LT(value.size(), sizeof variable - name_length);
    std::memcpy(variable + name_length, value.c_str(), value.size() + 1);
    if (getenv("ICV_MODULE_PATH") != variable + name_length) putenv(variable);
}

// Opens the pair TEST-FROM to TEST-TO, converts and closes; false when any step fails.
bool test_pair_converts() {
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    if (cd == failed_open) return false;
    const bool converted = converts(cd, to_iso2022kr);
    return icv_close(cd) == 0 && converted;
}

// Every value of ICV_MODULE_PATH is a search of its own, but the cache keeps the modules of a
// bounded number of them: after many values, a module found under a new one is loaded for its
// descriptors alone and unloaded with the last, while the first values stay served from the
// cache; memory stops growing.
TEST(FrameworkModuleCache, KeepsTheModulesOfABoundedNumberOfSearchPaths) {
    ASSERT_EQ(icv_release_modules(), 0) << "something of another test is still open";
    const icv_test::scratch_directory scratch("framework_cache_bound");
    const std::string first_directory = (scratch.path() / "first").string();
    const std::string later_directory = (scratch.path() / "later").string();
    const std::string first_module = first_directory + "/TEST-FROM%TEST-TO.so";
    const std::string later_module = later_directory + "/TEST-FROM%TEST-TO.so";
    copy_file_to(built_module, first_module);
    copy_file_to(built_module, later_module);
    module_path_setting module_path;

    // While the cache has room, a module stays loaded after its last descriptor.
    module_path.set(later_directory);
    ASSERT_TRUE(test_pair_converts());
    EXPECT_TRUE(is_loaded(later_module));
    ASSERT_EQ(icv_release_modules(), 0);
    ASSERT_FALSE(is_loaded(later_module));

    // Each value names the first directory, and one that does not exist; each opens the pair
    // and one without a module.
    constexpr int values = 3000;
    constexpr int values_before_measuring = 1000;
    int failures = 0;
    size_t in_use_before = 0;
    for (int i = 0; i < values; ++i) {
        if (i == values_before_measuring) in_use_before = bytes_in_use();
        set_module_path_in_place(first_directory + ":/nonexistent/" + std::to_string(i));
        if (!test_pair_converts()) ++failures;
        if (icv_open("TEST-TO", "NO-SUCH-SOURCE") != failed_open) ++failures;
    }
    const size_t in_use_after = bytes_in_use();
    EXPECT_EQ(failures, 0);
    EXPECT_LT(in_use_after, in_use_before + 32 * 1024)
        << "the heap grew by " << in_use_after - in_use_before << " bytes over "
        << values - values_before_measuring << " more values";

    // Under a value not used before, the module is the descriptors' own.
    module_path.set(later_directory);
    icv_t first = icv_open("TEST-TO", "TEST-FROM");
    icv_t second = icv_open("TEST-TO", "TEST-FROM");
    ASSERT_NE(first, failed_open) << std::strerror(errno);
    ASSERT_NE(second, failed_open) << std::strerror(errno);
    EXPECT_TRUE(converts(first, to_iso2022kr));
    errno = 0;
    EXPECT_EQ(icv_release_modules(), -1) << "released under an open descriptor";
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(icv_close(first), 0);
    EXPECT_TRUE(is_loaded(later_module)) << "unloaded under the other descriptor";
    EXPECT_TRUE(converts(second, to_iso2022kr));
    EXPECT_EQ(icv_close(second), 0);
    EXPECT_FALSE(is_loaded(later_module)) << "kept beyond the bound";
    EXPECT_TRUE(one_shot_converts({"TEST-TO", "TEST-FROM", to_iso2022kr.input,
                                   to_iso2022kr.expected, ""}));
    EXPECT_FALSE(is_loaded(later_module)) << "the one-shot conversion left its module loaded";

    // The first value is still served from the cache: its file is gone from the disk.
    fs::remove(first_module);
    module_path.set(first_directory + ":/nonexistent/0");
    EXPECT_TRUE(test_pair_converts()) << "the first value's module was not kept";
    EXPECT_EQ(icv_release_modules(), 0);
    EXPECT_FALSE(is_loaded(first_module));
}

}  // namespace
