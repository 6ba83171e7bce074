// SPDX-License-Identifier: LGPL-2.1-or-later
// Opening and closing descriptors: what the state holds, the transliteration library looked for
// and released, codecs whose private data cannot be created, assertions on misuse.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"
#include "tests/support/build_paths.h"

namespace icv_test {
namespace {

TEST(open, state_after_open) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m);
    const iconv_state* st = d.state();
    EXPECT_EQ(st->_errno, 0);
    EXPECT_EQ(st->flags, 0u);
    EXPECT_EQ(st->non_id_count, 0u);
    EXPECT_EQ(st->from_wchar, 0);
    EXPECT_EQ(st->to_wchar, 0);
    EXPECT_EQ(st->reserved, 0);
    EXPECT_EQ(st->from_enc, m.ucs2le);
    EXPECT_EQ(st->to_enc, m.iso2022kr);
    EXPECT_NE(st->from_enc_udata, nullptr);
    EXPECT_NE(st->to_enc_udata, nullptr);
    EXPECT_EQ(st->via_iconvstr, 0);
    EXPECT_EQ(st->restore_count, 0u);
    EXPECT_EQ(st->raw_len, 0u);
}

TEST(open, attributes_replace_the_whole_flags_word) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    for (int attr : {0x1, 0x4000, 0x4102, -1, 0x7FFF0000}) {
        descriptor d(m, attr);
        EXPECT_EQ(d.state()->flags, static_cast<uint32_t>(attr));
    }
    descriptor translit(m, 0x4000);
    int on = -1;
    EXPECT_EQ(m.iconvctl(translit.cd(), 3, &on), 0);
    EXPECT_EQ(on, 1);
}

TEST(close, null_descriptor_is_ebadf) {
    errno = 0;
    ucs2le_to_iso2022kr().close(nullptr);
    EXPECT_EQ(errno, EBADF);
}

TEST(transliteration_library, absent_library_is_no_error) {
    const module_under_test m(variant_path("without_library", "UCS-2LE", "ISO2022-KR"));
    descriptor d(m);
    EXPECT_EQ(d.state()->translit_handle, nullptr);
    EXPECT_EQ(d.state()->translit_func, nullptr);
}

bool library_without_entry_is_loaded() {
    void* loaded =
        dlopen(test_library_path("library_without_transliterate").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (loaded != nullptr) dlclose(loaded);
    return loaded != nullptr;
}

// One load for the module, shared by its descriptors, kept until the module is unloaded.
TEST(transliteration_library, library_without_entry_is_loaded_once_and_released_with_the_module) {
    ASSERT_FALSE(library_without_entry_is_loaded()) << "something else holds the library";
    {
        const module_under_test m(
            variant_path("with_library_without_entry", "UCS-2LE", "ISO2022-KR"));
        void* first_handle = nullptr;
        {
            descriptor d(m);
            first_handle = d.state()->translit_handle;
            EXPECT_NE(first_handle, nullptr);
            EXPECT_EQ(d.state()->translit_func, nullptr);
            EXPECT_TRUE(library_without_entry_is_loaded()) << "loaded while a descriptor is open";
        }
        EXPECT_TRUE(library_without_entry_is_loaded()) << "kept while the module is loaded";
        descriptor again(m);
        descriptor beside(m);
        EXPECT_EQ(again.state()->translit_handle, first_handle);
        EXPECT_EQ(beside.state()->translit_handle, first_handle);
    }
    EXPECT_FALSE(library_without_entry_is_loaded()) << "unloaded with the module";
}

// Codecs of a test's own around the module's engine, whose private data cannot be created.
int source_inits = 0;
int target_inits = 0;
int failing_init(void**) {
    errno = ENOMEM;
    return -1;
}
int counting_source_init(void** udata) {
    ++source_inits;
    *udata = std::malloc(4);
    return 1;
}
int counting_target_init(void** udata) {
    ++target_inits;
    *udata = std::malloc(4);
    return 1;
}

encoding_desc with_init(const encoding_desc& base, int (*init)(void**)) {
    encoding_desc d = base;
    d.init_udata = init;
    return d;
}

TEST(open, failing_source_codec_skips_the_target) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    const encoding_desc source = with_init(*m.ucs2le, failing_init);
    const encoding_desc target = with_init(*m.iso2022kr, counting_target_init);
    iconv_state st{};
    st.from_enc = &source;
    st.to_enc = &target;
    target_inits = 0;
    errno = 0;
    EXPECT_EQ(m.generic_open(&st), 0);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(target_inits, 0);
    EXPECT_EQ(st.from_enc_udata, nullptr);
    EXPECT_EQ(st.to_enc_udata, nullptr);
    m.generic_close(&st);
}

TEST(open, failing_target_codec_leaves_the_source_for_close) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    const encoding_desc source = with_init(*m.ucs2le, counting_source_init);
    const encoding_desc target = with_init(*m.iso2022kr, failing_init);
    iconv_state st{};
    st.from_enc = &source;
    st.to_enc = &target;
    source_inits = 0;
    EXPECT_EQ(m.generic_open(&st), 0);
    EXPECT_EQ(source_inits, 1);
    EXPECT_NE(st.from_enc_udata, nullptr);
    m.generic_close(&st);
    EXPECT_EQ(st.from_enc_udata, nullptr);
    EXPECT_EQ(st.to_enc_udata, nullptr);
}

// The engine serves any pair of descriptors: here UCS-2LE to UCS-2LE, which has no shift state.
TEST(engine, converts_between_any_pair_of_descriptors) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    iconv_state st{};
    st.from_enc = m.ucs2le;
    st.to_enc = m.ucs2le;
    ASSERT_EQ(m.generic_open(&st), 1);
    const std::string in = bytes("FF FE 41 00 00 AC 00 D8");
    const char* p = in.data();
    size_t left = in.size();
    char out[16];
    char* o = out;
    size_t room = sizeof out;
    EXPECT_EQ(m.generic_iconv(&st, &p, &left, &o, &room), failed);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(hex(std::string(out, o)), "41 00 00 AC");
    EXPECT_EQ(left, 2u);
    EXPECT_EQ(m.generic_iconv(&st, nullptr, nullptr, &o, &room), 0u);
    EXPECT_EQ(o - out, 4) << "no shift state to return";
    m.generic_close(&st);
}

TEST(flags, bits_outside_the_defined_set_change_nothing) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    const std::string in = bytes("41 00 00 AC E9 00 00 00 42 00 00 D8");
    descriptor plain(m);
    const call_record want = plain.convert(in);
    ASSERT_EQ(want.error, EILSEQ);
    const uint32_t defined_bits = STR_IGNORE_NULL | STR_REPLACE_INVALID | CONV_ILLEGAL_DISCARD |
                                  CONV_ILLEGAL_REPLACE_HEX | CONV_ILLEGAL_RESTORE_HEX |
                                  CONV_NON_ID_DISCARD | CONV_NON_ID_REPLACE_HEX |
                                  CONV_NON_ID_RESTORE_HEX | CONV_NON_ID_TRANSLITERATE |
                                  CONV_NON_ID_ESCAPES | CONV_MARK_KEEP | CONV_MARK_ADD;
    const uint32_t undefined_bits = ~defined_bits;
    descriptor other(m, static_cast<int>(undefined_bits));
    const call_record got = other.convert(in);
    EXPECT_EQ(hex(got.output), hex(want.output));
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.consumed, want.consumed);
}

TEST(open_death, state_must_be_fresh) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    iconv_state st{};
    st.from_enc = m.ucs2le;
    st.to_enc = m.iso2022kr;
    int dummy = 0;
    st.to_enc_udata = &dummy;
    EXPECT_DEATH(m.generic_open(&st),
                 "generic_iconv/generic_iconv:[0-9]+: _generic_iconv_open: Assertion `st != NULL "
                 "&& st->from_enc_udata == NULL && st->to_enc_udata == NULL' failed");
}

TEST(open_death, wide_character_switches) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    iconv_state both{};
    both.from_enc = m.ucs2le;
    both.to_enc = m.iso2022kr;
    both.from_wchar = both.to_wchar = 1;
    EXPECT_DEATH(m.generic_open(&both), "Assertion `!st->from_wchar \\|\\| !st->to_wchar' failed");
    iconv_state source{};
    source.from_enc = m.ucs2le;
    source.to_enc = m.iso2022kr;
    source.from_wchar = 1;
    EXPECT_DEATH(m.generic_open(&source), "NULL != st->from_enc->read_wchar");
    iconv_state target{};
    target.from_enc = m.ucs2le;
    target.to_enc = m.iso2022kr;
    target.to_wchar = 1;
    EXPECT_DEATH(m.generic_open(&target), "NULL != st->to_enc->output_wchar");
}

}  // namespace
}  // namespace icv_test
