// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/module_files.h"

#include <sys/stat.h>

#include "icv.h"

namespace bench {

std::string module_directory(module_copy copy) {
    switch (copy) {
        case module_copy::build:
            return ICV_BENCH_MODULE_DIR;
        case module_copy::kernel_selection:
            return ICV_BENCH_KERNEL_MODULE_DIR;
        case module_copy::transliteration:
            return ICV_BENCH_TRANSLIT_MODULE_DIR;
    }
    return {};
}

std::string module_file(module_copy copy, const std::string& from, const std::string& to) {
    const std::string directory = module_directory(copy);
    char from_name[64];
    char to_name[64];
    if (directory.empty() || icv_canonical_name(from.c_str(), from_name, sizeof from_name) != 0 ||
        icv_canonical_name(to.c_str(), to_name, sizeof to_name) != 0) {
        return {};
    }
    const std::string path = directory + "/" + from_name + "%" + to_name + ".so";
    struct stat file;
    return stat(path.c_str(), &file) == 0 ? path : std::string();
}

loaded_module::~loaded_module() {
    if (handle_ != nullptr) dlclose(handle_);
}

namespace {

// The kernel the modules choose for this CPU, as the first copy with kernel selection loaded
// finds it (make_module_endpoint selects none before that).
const std::string& own_kernel(int (*select_kernel)(const char*, const char**)) {
    static const std::string name = [select_kernel] {
        const char* in_use = nullptr;
        select_kernel(nullptr, &in_use);
        return std::string(in_use != nullptr ? in_use : "");
    }();
    return name;
}

}  // namespace

void loaded_module::select_own_kernel() const {
    if (select_kernel_ != nullptr) select_kernel_(own_kernel(select_kernel_).c_str(), nullptr);
}

bool loaded_module::load(const std::string& path, std::string* error) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        *error = std::string("dlopen: ") + dlerror();
        return false;
    }
    icv_module_bind(handle_, &entries_);
    select_kernel_ = reinterpret_cast<int (*)(const char*, const char**)>(
        dlsym(handle_, "_icv_select_kernel"));
    if (select_kernel_ != nullptr) own_kernel(select_kernel_);
    if (entries_.open == nullptr || entries_.iconv == nullptr || entries_.close == nullptr ||
        entries_.iconvctl == nullptr || entries_.iconvstr == nullptr) {
        *error = path + ": an entry point is missing";
        return false;
    }
    return true;
}

}  // namespace bench
