// The scalar UTF-8 reader, and which reader goes with which kernel.
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

namespace icv::kernels {

utf8_result read_utf8_scalar(const utf8_job& job) {
    utf8_cursor c(job);
    read_utf8_until(c, c.in_end);
    return c.result(job);
}

utf8_reader utf8_reader_of(const kernel& k) {
    if (&k == &sse2_kernel) return read_utf8_sse2;
    if (&k == &avx2_kernel) return read_utf8_avx2;
    if (&k == &avx512_kernel) return read_utf8_avx512;
    return read_utf8_scalar;
}

}  // namespace icv::kernels
