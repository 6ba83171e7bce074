/*
 * Keeps a linked list of search results, each holding a loaded module or the error that explains
 * its absence. A request walks the list without a lock; on a miss it takes the mutex, walks again,
 * searches the directories and pushes a record at the head. A record is linked in only once it is
 * filled, so readers never meet a partial one.
 */
#include "module_cache.h"

#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace libicv {
namespace {

// Pairs without a module come from outside (a mail header's charset): a caller that names
// ever new ones must not grow the list without end. Beyond this many, misses are not kept.
constexpr int max_remembered_misses = 64;

std::atomic<cached_pair*> published{nullptr};
std::mutex insertion;
int remembered_misses = 0;  // guarded by `insertion`

const cached_pair* find_published(const codeset_name& from, const codeset_name& to,
                                  const char* module_path) {
    for (const cached_pair* p = published.load(std::memory_order_acquire); p != nullptr;
         p = p->next) {
        if (std::strcmp(p->from.text, from.text) == 0 && std::strcmp(p->to.text, to.text) == 0 &&
            was_searched_under(p, module_path))
            return p;
    }
    return nullptr;
}

// Running out of descriptors or memory is passing: such a failure is not kept.
bool is_lasting_failure(int error) { return error == EINVAL; }

const cached_pair* search_and_publish(const codeset_name& from, const codeset_name& to,
                                      const char* module_path) {
    std::lock_guard<std::mutex> guard(insertion);
    // Another thread may have published this pair between the unlocked walk and the lock; without
    // a second look it would be loaded and listed twice.
    if (const cached_pair* found = find_published(from, to, module_path)) return found;

    loaded_module module{};
    const bool loaded = load_module(from, to, module_path, &module);
    const int error = loaded ? 0 : errno;
    // With 64 misses kept, a 65th pair failing with EINVAL returns null here and is searched again
    // next time; a loaded module is kept whatever the count.
    if (!loaded && (!is_lasting_failure(error) || remembered_misses >= max_remembered_misses)) {
        errno = error;
        return nullptr;
    }

    auto* pair = static_cast<cached_pair*>(std::calloc(1, sizeof(cached_pair)));
    char* path_copy = module_path != nullptr ? strdup(module_path) : nullptr;
    if (pair == nullptr || (module_path != nullptr && path_copy == nullptr)) {
        std::free(pair);
        std::free(path_copy);
        if (loaded) unload_module(&module);
        errno = ENOMEM;
        return nullptr;
    }
    pair->from = from;
    pair->to = to;
    pair->module_path = path_copy;
    pair->error = error;
    pair->module = module;
    // Relaxed is enough because the mutex excludes other writers; the release store below pairs
    // with the readers' acquire load, which makes the filled fields visible to them.
    pair->next = published.load(std::memory_order_relaxed);
    published.store(pair, std::memory_order_release);
    if (!loaded) ++remembered_misses;
    return pair;
}

}  // namespace

const cached_pair* find_cached_pair(const codeset_name& from, const codeset_name& to,
                                    const char* module_path) {
    if (const cached_pair* found = find_published(from, to, module_path)) return found;
    return search_and_publish(from, to, module_path);
}

const loaded_module* module_of(const cached_pair* pair) {
    if (pair->error == 0) return &pair->module;
    errno = pair->error;
    return nullptr;
}

void release_modules() {
    std::lock_guard<std::mutex> guard(insertion);
    cached_pair* pair = published.exchange(nullptr, std::memory_order_acq_rel);
    while (pair != nullptr) {
        cached_pair* const next = pair->next;
        // A remembered miss holds only its error, so there is no module to unload.
        if (pair->error == 0) unload_module(&pair->module);
        std::free(pair->module_path);
        std::free(pair);
        pair = next;
    }
    remembered_misses = 0;
}

bool was_searched_under(const cached_pair* pair, const char* module_path) {
    // Null matches only null: a record made while the path was unset is not reused once one is
    // set, nor the reverse.
    if (pair->module_path == nullptr || module_path == nullptr)
        return pair->module_path == module_path;
    return std::strcmp(pair->module_path, module_path) == 0;
}

}  // namespace libicv
