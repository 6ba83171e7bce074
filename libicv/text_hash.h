// SPDX-License-Identifier: LGPL-2.1-or-later
// The hashes of the framework's lock-free tables (spelled_names.cpp, module_cache.cpp): keys
// made of a few names and the value of ICV_MODULE_PATH, folded one into the next.
#ifndef ICV_LIBICV_TEXT_HASH_H
#define ICV_LIBICV_TEXT_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace libicv {

// Folds `value` into `hash`; the order of the values counts.
inline std::uint64_t fold_hash(std::uint64_t hash, std::uint64_t value) {
    const std::uint64_t mixed = (hash ^ value) * 0x9E3779B97F4A7C15u;
    return mixed ^ (mixed >> 32);
}

// Spreads the bits of a folded hash over the whole word, so that any of its bits may pick a slot.
inline std::uint64_t finish_hash(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53u;
    return hash ^ (hash >> 33);
}

// Every byte of `text` counts: search paths that differ in one directory's name in the middle
// must not collide.
inline std::uint64_t text_hash(const char* text, std::size_t length) {
    std::uint64_t hash = length;
    for (; length >= 8; text += 8, length -= 8) {
        std::uint64_t word;
        std::memcpy(&word, text, 8);
        hash = fold_hash(hash, word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text, length);
    return fold_hash(hash, tail);
}

}  // namespace libicv

#endif  // ICV_LIBICV_TEXT_HASH_H
