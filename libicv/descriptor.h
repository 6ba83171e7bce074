// SPDX-License-Identifier: LGPL-2.1-or-later
// What an icv_t points to: the module's entry points, and the module's own descriptor.
#ifndef ICV_LIBICV_DESCRIPTOR_H
#define ICV_LIBICV_DESCRIPTOR_H

#include "exported_api.h"
#include "module_loader.h"

struct icv_descriptor {
    libicv::loaded_module module;  // kept loaded by the module cache, or by this descriptor
    bool owns_module;              // loaded for this descriptor alone: unloaded at its close
    void* module_cd;
};

namespace libicv {

// Null and (icv_t)-1, what a failed icv_open returns, are the descriptors that can be told
// apart from open ones; anything else is trusted as icv_open gave it.
inline bool is_usable_descriptor(icv_t cd) {
    return cd != nullptr && cd != reinterpret_cast<icv_t>(-1);
}

}  // namespace libicv

#endif  // ICV_LIBICV_DESCRIPTOR_H
