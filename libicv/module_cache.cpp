#include "module_cache.h"

#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "module_directories.h"

namespace libicv {
namespace {

// One pair under one search path: its module, or the reason it has none. Never changed once
// published, so readers need no lock.
struct cached_pair {
    cached_pair* next;
    codeset_name from;
    codeset_name to;
    char* module_path;  // a copy of ICV_MODULE_PATH as it was searched; null when unset
    int error;          // 0 when `module` is loaded
    loaded_module module;
};

// Pairs without a module come from outside (a mail header's charset): a caller that names
// ever new ones must not grow the list without end. Beyond this many, misses are not kept.
constexpr int max_remembered_misses = 64;

std::atomic<cached_pair*> published{nullptr};
std::mutex insertion;
int remembered_misses = 0;  // guarded by `insertion`

bool same_path(const char* kept, const char* current) {
    if (kept == nullptr || current == nullptr) return kept == current;
    return std::strcmp(kept, current) == 0;
}

const cached_pair* find_published(const codeset_name& from, const codeset_name& to,
                                  const char* module_path) {
    for (const cached_pair* p = published.load(std::memory_order_acquire); p != nullptr;
         p = p->next) {
        if (std::strcmp(p->from.text, from.text) == 0 && std::strcmp(p->to.text, to.text) == 0 &&
            same_path(p->module_path, module_path))
            return p;
    }
    return nullptr;
}

const loaded_module* answer(const cached_pair* pair) {
    if (pair->error == 0) return &pair->module;
    errno = pair->error;
    return nullptr;
}

// Running out of descriptors or memory is passing: such a failure is not kept.
bool is_lasting_failure(int error) { return error == EINVAL; }

const loaded_module* search_and_publish(const codeset_name& from, const codeset_name& to,
                                        const char* module_path) {
    std::lock_guard<std::mutex> guard(insertion);
    if (const cached_pair* found = find_published(from, to, module_path)) return answer(found);

    loaded_module module{};
    const bool loaded = load_module(from, to, module_path, &module);
    const int error = loaded ? 0 : errno;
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
    pair->next = published.load(std::memory_order_relaxed);
    published.store(pair, std::memory_order_release);
    if (!loaded) ++remembered_misses;
    return answer(pair);
}

}  // namespace

const loaded_module* find_module(const codeset_name& from, const codeset_name& to) {
    const char* const module_path = module_path_environment();
    if (const cached_pair* found = find_published(from, to, module_path)) return answer(found);
    return search_and_publish(from, to, module_path);
}

void release_modules() {
    std::lock_guard<std::mutex> guard(insertion);
    cached_pair* pair = published.exchange(nullptr, std::memory_order_acq_rel);
    while (pair != nullptr) {
        cached_pair* const next = pair->next;
        if (pair->error == 0) unload_module(&pair->module);
        std::free(pair->module_path);
        std::free(pair);
        pair = next;
    }
    remembered_misses = 0;
}

}  // namespace libicv
