// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module_cache.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "load_failure.h"
#include "text_hash.h"

namespace libicv {
namespace {

// Pairs without a module come from outside (a mail header's charset), and so do values of
// ICV_MODULE_PATH: a caller that names ever new ones must not grow the table without end.
// Beyond this many, misses are not kept, and modules are loaded for their caller alone.
constexpr int most_kept_misses = 64;
constexpr int most_kept_modules = 128;

// An open-addressed table, never more than half full, so that every probe sequence meets an
// empty slot.
constexpr std::size_t slot_count = 512;
static_assert((slot_count & (slot_count - 1)) == 0, "slot_count is a power of two");
static_assert(2 * (most_kept_misses + most_kept_modules) <= slot_count);

std::atomic<cached_pair*> slots[slot_count];
std::mutex insertion;
int kept_misses = 0;   // guarded by `insertion`
int kept_modules = 0;  // guarded by `insertion`

std::uint64_t pair_hash(const codeset_name& from, const codeset_name& to,
                        const module_search_path& path) {
    const std::uint64_t names = fold_hash(text_hash(from.text, std::strlen(from.text)),
                                          text_hash(to.text, std::strlen(to.text)));
    return finish_hash(fold_hash(names, path.hash));
}

std::size_t first_slot(std::uint64_t hash) { return (hash >> 40) & (slot_count - 1); }
std::size_t next_slot(std::size_t slot) { return (slot + 1) & (slot_count - 1); }

const cached_pair* find_published(std::uint64_t hash, const codeset_name& from,
                                  const codeset_name& to, const module_search_path& path) {
    for (std::size_t slot = first_slot(hash);; slot = next_slot(slot)) {
        const cached_pair* p = slots[slot].load(std::memory_order_acquire);
        if (p == nullptr) return nullptr;
        if (p->hash == hash && std::strcmp(p->from.text, from.text) == 0 &&
            std::strcmp(p->to.text, to.text) == 0 && was_searched_under(p, path))
            return p;
    }
}

void publish(cached_pair* pair) {
    std::size_t slot = first_slot(pair->hash);
    while (slots[slot].load(std::memory_order_relaxed) != nullptr) slot = next_slot(slot);
    slots[slot].store(pair, std::memory_order_release);
}

// Running out of descriptors or memory is passing: such a failure is not kept.
bool is_lasting_failure(int error) { return error == EINVAL; }

cached_pair* new_record(std::uint64_t hash, const codeset_name& from, const codeset_name& to,
                        const module_search_path& path) {
    auto* pair = static_cast<cached_pair*>(std::calloc(1, sizeof(cached_pair)));
    char* path_copy = nullptr;
    if (path.text != nullptr) {
        path_copy = static_cast<char*>(std::malloc(path.length + 1));
        if (path_copy != nullptr) std::memcpy(path_copy, path.text, path.length + 1);
    }
    if (pair == nullptr || (path.text != nullptr && path_copy == nullptr)) {
        std::free(pair);
        std::free(path_copy);
        return nullptr;
    }
    pair->hash = hash;
    pair->from = from;
    pair->to = to;
    pair->module_path = path_copy;
    pair->module_path_length = path.length;
    return pair;
}

void free_record(cached_pair* pair) {
    std::free(pair->module_path);
    std::free(pair->load_failure);
    std::free(pair);
}

// A copy of what the loader noted, for a miss that is kept; false when there is no memory.
bool keep_load_failure(cached_pair* pair) {
    const char* const noted = noted_load_failure();
    if (noted == nullptr) return true;
    pair->load_failure = strdup(noted);
    return pair->load_failure != nullptr;
}

const cached_pair* search_and_publish(std::uint64_t hash, const codeset_name& from,
                                      const codeset_name& to, const module_search_path& path,
                                      loaded_module* unkept) {
    const std::lock_guard<std::mutex> guard(insertion);
    if (const cached_pair* found = find_published(hash, from, to, path)) return found;

    loaded_module module{};
    const bool loaded = load_module(from, to, path.text, &module);
    const int error = loaded ? 0 : errno;
    if (loaded && kept_modules >= most_kept_modules) {
        *unkept = module;
        return nullptr;
    }
    if (!loaded && (!is_lasting_failure(error) || kept_misses >= most_kept_misses)) {
        errno = error;
        return nullptr;
    }

    cached_pair* pair = new_record(hash, from, to, path);
    if (pair == nullptr || (!loaded && !keep_load_failure(pair))) {
        if (pair != nullptr) free_record(pair);
        if (loaded) unload_module(&module);
        errno = ENOMEM;
        return nullptr;
    }
    pair->error = error;
    pair->module = module;
    publish(pair);
    ++(loaded ? kept_modules : kept_misses);
    return pair;
}

}  // namespace

const cached_pair* find_cached_pair(const codeset_name& from, const codeset_name& to,
                                    const module_search_path& path, loaded_module* unkept) {
    *unkept = loaded_module{};
    const std::uint64_t hash = pair_hash(from, to, path);
    if (const cached_pair* found = find_published(hash, from, to, path)) return found;
    return search_and_publish(hash, from, to, path, unkept);
}

const loaded_module* module_of(const cached_pair* pair) {
    if (pair->error == 0) return &pair->module;
    note_load_failure(pair->load_failure);
    errno = pair->error;
    return nullptr;
}

void release_modules() {
    const std::lock_guard<std::mutex> guard(insertion);
    for (std::atomic<cached_pair*>& slot : slots) {
        cached_pair* const pair = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (pair == nullptr) continue;
        if (pair->error == 0) unload_module(&pair->module);
        free_record(pair);
    }
    kept_misses = 0;
    kept_modules = 0;
}

bool was_searched_under(const cached_pair* pair, const module_search_path& path) {
    if (pair->module_path == nullptr || path.text == nullptr)
        return pair->module_path == path.text;
    return pair->module_path_length == path.length &&
           std::memcmp(pair->module_path, path.text, path.length) == 0;
}

}  // namespace libicv
