// SPDX-License-Identifier: LGPL-2.1-or-later
#include "spelled_names.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "codeset_name.h"
#include "module_cache.h"
#include "module_directories.h"
#include "text_hash.h"

namespace libicv {
namespace {

// The longest spelling kept: a name of the longest allowed length with both suffixes. A
// longer one (the same suffix over and over) is resolved afresh at every call.
constexpr std::size_t longest_kept_spelling =
    ICV_MAX_CODESET_NAME + sizeof "//TRANSLIT//IGNORE" - 1;

struct spelled_pair {
    std::uint64_t hash;
    std::size_t to_length;
    std::size_t from_length;
    char to[longest_kept_spelling];  // not NUL-terminated
    char from[longest_kept_spelling];
    bool discard;
    bool transliterate;
    const cached_pair* pair;  // the module cache's record, which outlives this entry
};

// An open-addressed table, never more than half full, so that every probe sequence meets an
// empty slot. Spellings come from outside (a mail header's charset, in any case): beyond
// `most_kept` of them, new ones are resolved afresh at every call rather than kept.
constexpr std::size_t slot_count = 256;
constexpr std::size_t most_kept = slot_count / 2;
static_assert((slot_count & (slot_count - 1)) == 0, "slot_count is a power of two");

std::atomic<spelled_pair*> slots[slot_count];
std::mutex insertion;
std::size_t kept = 0;  // guarded by `insertion`

// A name's first and last eight bytes and its length: enough to tell spellings apart, and
// cheaper than a walk over every byte.
std::uint64_t name_digest(const char* name, std::size_t length) {
    std::uint64_t digest = length;
    if (length >= 8) {
        std::uint64_t first, last;
        std::memcpy(&first, name, 8);
        std::memcpy(&last, name + length - 8, 8);
        return fold_hash(fold_hash(digest, first), last);
    }
    for (std::size_t i = 0; i < length; ++i)
        digest = (digest << 8) | static_cast<unsigned char>(name[i]);
    return digest;
}

// The search path is part of the key: the same spelling under many values of ICV_MODULE_PATH
// spreads over the table instead of piling up on one probe sequence.
std::uint64_t spelling_hash(const char* to, std::size_t to_length, const char* from,
                            std::size_t from_length, const module_search_path& path) {
    const std::uint64_t names =
        fold_hash(name_digest(to, to_length), name_digest(from, from_length));
    return finish_hash(fold_hash(names, path.hash));
}

std::size_t first_slot(std::uint64_t hash) { return (hash >> 40) & (slot_count - 1); }

// The spelling of the two names with a length each, under one search path; lengths beyond
// longest_kept_spelling mark a spelling that is not kept.
struct spelling {
    const char* to;
    const char* from;
    std::size_t to_length;
    std::size_t from_length;
    module_search_path path;
    std::uint64_t hash;

    spelling(const char* tocode, const char* fromcode, const module_search_path& search_path)
        : to(tocode),
          from(fromcode),
          to_length(strnlen(tocode, longest_kept_spelling + 1)),
          from_length(strnlen(fromcode, longest_kept_spelling + 1)),
          path(search_path),
          hash(spelling_hash(tocode, to_length, fromcode, from_length, search_path)) {}

    bool can_be_kept() const {
        return to_length <= longest_kept_spelling && from_length <= longest_kept_spelling;
    }

    bool is(const spelled_pair& entry) const {
        return entry.hash == hash && entry.to_length == to_length &&
               entry.from_length == from_length && std::memcmp(entry.to, to, to_length) == 0 &&
               std::memcmp(entry.from, from, from_length) == 0 &&
               was_searched_under(entry.pair, path);
    }
};

const spelled_pair* find_spelled(const spelling& names) {
    for (std::size_t slot = first_slot(names.hash);; slot = (slot + 1) & (slot_count - 1)) {
        const spelled_pair* entry = slots[slot].load(std::memory_order_acquire);
        if (entry == nullptr) return nullptr;
        if (names.is(*entry)) return entry;
    }
}

void answer(const loaded_module& module, bool owned, bool discard, bool transliterate,
            resolved_pair* out) {
    out->module = module;
    out->owns_module = owned;
    out->discard = discard;
    out->transliterate = transliterate;
}

bool answer_from_cache(const cached_pair* pair, bool discard, bool transliterate,
                       resolved_pair* out) {
    const loaded_module* module = module_of(pair);
    if (module == nullptr) return false;
    answer(*module, false, discard, transliterate, out);
    return true;
}

// Keeps the spelling when there is room; a spelling not kept is only resolved again later.
void publish(const spelling& names, const target_codeset& target, const cached_pair* pair) {
    std::lock_guard<std::mutex> guard(insertion);
    if (kept >= most_kept || find_spelled(names) != nullptr) return;
    auto* entry = static_cast<spelled_pair*>(std::malloc(sizeof(spelled_pair)));
    if (entry == nullptr) return;
    entry->hash = names.hash;
    entry->to_length = names.to_length;
    entry->from_length = names.from_length;
    std::memcpy(entry->to, names.to, names.to_length);
    std::memcpy(entry->from, names.from, names.from_length);
    entry->discard = target.discard;
    entry->transliterate = target.transliterate;
    entry->pair = pair;
    std::size_t slot = first_slot(names.hash);
    while (slots[slot].load(std::memory_order_relaxed) != nullptr)
        slot = (slot + 1) & (slot_count - 1);
    slots[slot].store(entry, std::memory_order_release);
    ++kept;
}

bool resolve_afresh(const spelling& names, resolved_pair* out) {
    target_codeset target;
    codeset_name source;
    if (!parse_target_codeset(names.to, &target) || !parse_codeset_name(names.from, &source))
        return false;
    loaded_module unkept;
    const cached_pair* pair = find_cached_pair(source, target.name, names.path, &unkept);
    if (pair == nullptr) {
        if (unkept.handle == nullptr) return false;
        answer(unkept, true, target.discard, target.transliterate, out);
        return true;
    }
    if (names.can_be_kept()) publish(names, target, pair);
    return answer_from_cache(pair, target.discard, target.transliterate, out);
}

}  // namespace

bool resolve_pair(const char* tocode, const char* fromcode, resolved_pair* out) {
    if (tocode == nullptr || fromcode == nullptr) {
        errno = EINVAL;
        return false;
    }
    const spelling names(tocode, fromcode, current_module_search_path());
    if (names.can_be_kept()) {
        if (const spelled_pair* entry = find_spelled(names))
            return answer_from_cache(entry->pair, entry->discard, entry->transliterate, out);
    }
    return resolve_afresh(names, out);
}

void let_go_of_module(resolved_pair* pair) {
    if (pair->owns_module) unload_module(&pair->module);
    pair->owns_module = false;
}

void forget_spelled_names() {
    std::lock_guard<std::mutex> guard(insertion);
    for (std::atomic<spelled_pair*>& slot : slots)
        std::free(slot.exchange(nullptr, std::memory_order_acq_rel));
    kept = 0;
}

}  // namespace libicv
