// SPDX-License-Identifier: LGPL-2.1-or-later
// The pool grows to as many descriptors as calls ever ran at once; they stay until the bridge
// is unloaded.
#include "gconv/descriptor_pool.h"

#include <pthread.h>

#include <cstdlib>

#include "generic_iconv/iconv_common_impl.h"

namespace icv_gconv {
namespace {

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

}  // namespace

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

}  // namespace icv_gconv
