// SPDX-License-Identifier: LGPL-2.1-or-later
// What keeps the loaded modules in use, so that icv_release_modules never unloads code that
// runs or is about to run: every open descriptor, and every call of icv_open or icv_str in
// progress (which read the caches and call into a module).
//
// One atomic count holds both: an open or a one-shot conversion adds to it and takes away
// again, a descriptor keeps its share until icv_close. icv() and icv_ctl() count nothing:
// their descriptor is open, and holds the modules for them.
#ifndef ICV_LIBICV_MODULE_USERS_H
#define ICV_LIBICV_MODULE_USERS_H

namespace libicv {

// One use of the modules for the length of a call, begun when made (waiting while a release
// runs) and ended when destroyed, unless handed to the descriptor the call opened.
class module_use {
public:
    module_use();
    ~module_use();
    module_use(const module_use&) = delete;
    module_use& operator=(const module_use&) = delete;

    // The use outlives the call: end_descriptor_use ends it.
    void hand_to_descriptor() { handed_over_ = true; }

private:
    bool handed_over_ = false;
};

// Ends the use a closed descriptor held, once its module has closed it.
void end_descriptor_use();

// Calls `unload` and returns true when nothing uses the modules; a use begun meanwhile waits
// until it is done. False, with nothing called, while anything uses them.
bool unload_when_unused(void (*unload)());

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_USERS_H
