// The module from ISO-2022-KR to UCS-2 little-endian: it names the codec pair. Everything else
// comes from the engine (generic_iconv/) and the codecs (encodings/); the conversion loop is
// instantiated here for this pair, with the run converter for its common case.
#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "generic_iconv/codec_access.h"
#include "generic_iconv/conversion.h"
#include "generic_iconv/iconv_common_impl.h"
#include "generic_iconv/icv_export.h"
#include "modules/iso2022kr_ucs2le_runs.h"

namespace {

using own_pair = icv::codec_access<
    icv::fixed_descriptors<iso2022kr_descriptor, ucs2le_descriptor, iso2022kr_ucs2le_runs>>;

}  // namespace

const icv::module_definition icv::this_module = {&iso2022kr_desc, &ucs2le_desc,
                                                 &icv::convert<own_pair>};

extern "C" ICV_EXPORT void* _icv_open(void) {
    return icv::open_descriptor(icv::this_module.from, icv::this_module.to);
}
