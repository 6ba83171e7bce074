// Opens, uses and closes descriptors of a module many times, in every way a caller can: run
// under valgrind, a block left behind by any of them is a leak report and a failed test.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <class F>
F entry(void* module, const char* name) {
    F f = reinterpret_cast<F>(dlsym(module, name));
    if (f == nullptr) {
        std::fprintf(stderr, "module lacks %s\n", name);
        std::exit(2);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using open_fn = void* (*)();
    using open_attr_fn = void* (*)(int, void*);
    using iconv_fn = size_t (*)(void*, const char**, size_t*, char**, size_t*);
    using close_fn = void (*)(void*);
    using iconvstr_fn = size_t (*)(const char*, size_t*, char*, size_t*, int);
    const auto open = entry<open_fn>(module, "_icv_open");
    const auto open_attr = entry<open_attr_fn>(module, "_icv_open_attr");
    const auto iconv = entry<iconv_fn>(module, "_icv_iconv");
    const auto close = entry<close_fn>(module, "_icv_close");
    const auto iconvstr = entry<iconvstr_fn>(module, "_icv_iconvstr");

    static const char text[] = "A\0\x00\xAC" "\xE9\0" "\x00\xD8";  // A, U+AC00, U+00E9, surrogate
    for (int i = 0; i < 50; ++i) {
        close(open());

        void* cd = open_attr(0x0200, nullptr);
        const char* in = text;
        size_t in_left = sizeof text - 1;
        char out[64];
        char* o = out;
        size_t room = sizeof out;
        iconv(cd, &in, &in_left, &o, &room);
        iconv(cd, nullptr, nullptr, &o, &room);
        close(cd);

        size_t src_len = sizeof text - 1;
        size_t dst_len = sizeof out;
        iconvstr(text, &src_len, out, &dst_len, 0);
    }
    dlclose(module);
    return 0;
}
