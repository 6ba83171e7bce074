#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# A user who is not root builds icv from a copy of the source and installs it into a prefix of
# their own (~/.local): every installed file lands below the prefix, and from there the
# installed icvconv and gconv bridge transliterate with the installed library, and an
# application built with pkg-config runs with LD_LIBRARY_PATH or a RUNPATH.
#
#   tests/install/private_prefix.sh
#
# Run by root, it does all of this as the user nobody, in a scratch directory owned by nobody.
set -euo pipefail

user=nobody
expected_app="41 1B 24 29 43 0E 30 21 0F"   # "A" and U+AC00, as tests/install/app.c prints them

fail() {
  echo "private prefix: $*" >&2
  exit 1
}

hex() { od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Everything a user does, in SCRATCH: src/ holds the source, home/ is their home directory.
as_user() {
  local scratch=$1
  export HOME="$scratch/home"
  local prefix="$HOME/.local" build="$scratch/build" log="$scratch/build.log"
  mkdir -p "$HOME"
  cd "$scratch"

  echo "private prefix: building as $(id -un), installing into $prefix"
  if ! { cmake -S src -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DICV_TESTS=OFF &&
         cmake --build "$build" &&
         cmake --install "$build" --prefix "$prefix"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "the build or the install failed"
  fi

  # Every file the install wrote lies below the prefix.
  local count=0 file
  while IFS= read -r file; do
    case $file in
      "$prefix"/*) count=$((count + 1)) ;;
      *) fail "installed outside the prefix: $file" ;;
    esac
  done <"$build/install_manifest.txt"
  [ -f "$prefix/lib/iconv/64/glimvar.so.1" ] || fail "no transliteration library in the prefix"
  [ -f "$prefix/share/man/man1/icvconv.1" ] || fail "no manual page in the prefix"
  echo "private prefix: $count files, all below the prefix"

  # "Café 똠" in UCS-2LE. é becomes e, and 똠, which KS X 1001 lacks, its filler form
  # (HANGUL FILLER, ㄸ, ㅗ, ㅁ); without the library both would be "?".
  local cafe_ucs2le='C\0a\0f\0\xe9\0 \0\x20\xb6'
  local expected="43 61 66 65 20 1b 24 29 43 0e 24 54 24 28 24 47 24 31 0f"
  local got
  got=$(printf "$cafe_ucs2le" |
        "$prefix/bin/icvconv" -s -f UCS-2LE -t ISO-2022-KR --unmappable=translit | hex)
  [ "$got" = "$expected" ] || fail "installed icvconv --unmappable=translit wrote $got, expected $expected"
  echo "private prefix: icvconv --unmappable=translit: $got"

  if command -v iconv >/dev/null; then
    got=$(printf 'Caf\xc3\xa9 \xeb\x98\xa0' |
          GCONV_PATH="$prefix/lib/icv/gconv" iconv -f UTF-8 -t ICV-ISO-2022-KR//TRANSLIT | hex)
    [ "$got" = "$expected" ] || fail "the installed bridge with //TRANSLIT wrote $got, expected $expected"
    echo "private prefix: iconv -t ICV-ISO-2022-KR//TRANSLIT through the bridge: $got"
  fi

  # An application built with pkg-config: the library is not on the loader's default path, so
  # the program runs with LD_LIBRARY_PATH or with a RUNPATH.
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  local libdir
  libdir=$(pkg-config --variable=libdir icv)
  # shellcheck disable=SC2046  # the flags are words
  "${CC:-cc}" src/tests/install/app.c $(pkg-config --cflags --libs icv) -o app
  # shellcheck disable=SC2046
  "${CC:-cc}" src/tests/install/app.c $(pkg-config --cflags --libs icv) -Wl,-rpath,"$libdir" \
      -o app_runpath
  # (Unless a system install of the library is present, say from the Debian package.)
  if ! /sbin/ldconfig -p | grep -q 'libicv\.so\.0 ' && ./app >/dev/null 2>&1; then
    fail "the application ran without LD_LIBRARY_PATH or RUNPATH"
  fi
  got=$(LD_LIBRARY_PATH="$libdir" ./app)
  [ "$got" = "$expected_app" ] || fail "the application with LD_LIBRARY_PATH wrote $got"
  got=$(./app_runpath)
  [ "$got" = "$expected_app" ] || fail "the application with a RUNPATH wrote $got"
  echo "private prefix: the pkg-config application runs with LD_LIBRARY_PATH and with a RUNPATH"
}

here=$(cd "$(dirname "$0")" && pwd)
if [ "${1-}" = "--as-user" ]; then
  as_user "$2"
  exit 0
fi

source_dir=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/icv-private-prefix.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The user works on a copy of the tracked files, as on a clone of their own.
mkdir "$scratch/src"
git -C "$source_dir" ls-files -z | tar -C "$source_dir" --null -T - -cf - | tar -C "$scratch/src" -xf -
if [ "$(id -u)" -ne 0 ]; then
  as_user "$scratch"
else
  chown -R "$user:$(id -gn "$user")" "$scratch"
  runuser -u "$user" -- env -i PATH="$PATH" TMPDIR="$scratch" ${CC:+CC="$CC"} \
      bash "$scratch/src/tests/install/private_prefix.sh" --as-user "$scratch"
fi
echo "private prefix: passed"
