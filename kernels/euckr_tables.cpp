// SPDX-License-Identifier: LGPL-2.1-or-later
// The run kernels' direct indexes between EUC-KR and ISO-2022-KR (kernels/euckr_tables.h), made
// at compile time.
#include "kernels/euckr_tables.h"

namespace icv::kernels {

constinit const euckr_iso2022kr_run_codes euckr_iso2022kr_run_code =
    make_euckr_iso2022kr_run_codes();
constinit const ksx1001_plain_pairs ksx1001_plain = make_ksx1001_plain_pairs();

}  // namespace icv::kernels
