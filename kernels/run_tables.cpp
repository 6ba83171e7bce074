// SPDX-License-Identifier: LGPL-2.1-or-later
// The run kernels' direct indexes (kernels/run_tables.h), made at compile time.
#include "kernels/run_tables.h"

namespace icv::kernels {

constinit const ucs2le_iso2022kr_run_codes ucs2le_iso2022kr_run_code =
    make_ucs2le_iso2022kr_run_codes();
constinit const iso2022kr_ucs2le_pair_table iso2022kr_ucs2le_pair =
    make_iso2022kr_ucs2le_pair_table();

}  // namespace icv::kernels
