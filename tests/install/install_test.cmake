# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the build into a staging directory (DESTDIR, prefix /opt/icv) and builds and runs an
# application outside the project against the installed files, once through pkg-config and
# once through find_package; the installed icvconv converts a sample as the build's does, and
# the installed modules (the tool's and the gconv bridge's) transliterate with the library
# installed beside them.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=... [-DSYSTEM_ICONV=...]
#         -P install_test.cmake

set(expected "41 1B 24 29 43 0E 30 21 0F")
set(prefix "/opt/icv")
set(stage "${WORK_DIR}/stage")
set(installed "${stage}${prefix}")

function(run)
  cmake_parse_arguments(RUN "" "OUTPUT;ERROR;WHAT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${RUN_WHAT} failed (${status}):\n${out}\n${err}")
  endif()
  if(RUN_OUTPUT)
    string(STRIP "${out}" out)
    set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
  if(RUN_ERROR)
    set(${RUN_ERROR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

# Fails unless the dynamic loader's account (LD_DEBUG=files) shows that the transliteration
# library loaded at run time is the one installed into the staging directory.
function(expect_staged_translit_library what loader_account)
  if(NOT loader_account MATCHES "file=([^ ]*glimvar\\.so\\.1) \\[0\\]; +dynamically loaded")
    message(FATAL_ERROR "${what} loaded no transliteration library:\n${loader_account}")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" loaded)
  file(REAL_PATH "${installed}/lib/iconv/64/glimvar.so.1" staged)
  if(NOT loaded STREQUAL staged)
    message(FATAL_ERROR "${what} loaded ${loaded}, not the installed ${staged}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{DESTDIR} "${stage}")
run(WHAT "cmake --install" COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
unset(ENV{DESTDIR})

file(GLOB pc_files "${installed}/lib*/pkgconfig/icv.pc" "${installed}/lib/*/pkgconfig/icv.pc")
list(LENGTH pc_files count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one installed icv.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
get_filename_component(installed_libdir "${pc_dir}" DIRECTORY)

# pkg-config, as a Makefile would use it.
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run(WHAT "pkg-config" OUTPUT flags COMMAND pkg-config --cflags --libs icv)
run(WHAT "pkg-config libdir" OUTPUT libdir COMMAND pkg-config --variable=libdir icv)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(WHAT "compiling with pkg-config's flags"
    COMMAND "${C_COMPILER}" "${SOURCE_DIR}/tests/install/app.c" ${flags} "-Wl,-rpath,${libdir}"
            -o "${WORK_DIR}/app_pkg_config")
run(WHAT "the pkg-config application" OUTPUT got COMMAND "${WORK_DIR}/app_pkg_config")
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "pkg-config application wrote '${got}', expected '${expected}'")
endif()

# find_package, as a CMake project would use it.
run(WHAT "configuring the find_package application"
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install" -B "${WORK_DIR}/app"
            -G Ninja "-DCMAKE_PREFIX_PATH=${installed}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
            "-DCMAKE_BUILD_RPATH=${libdir}")
run(WHAT "building the find_package application" COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/app")
run(WHAT "the find_package application" OUTPUT got COMMAND "${WORK_DIR}/app/outside_app")
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "find_package application wrote '${got}', expected '${expected}'")
endif()

# The installed tool finds the installed library and modules, and no others.
run(WHAT "the installed icvconv" OUTPUT installed_out
    COMMAND "${installed}/bin/icvconv" -f UCS-2LE -t ISO-2022-KR "${SOURCE_DIR}/samples/seoul.ucs2le")
run(WHAT "the build's icvconv" OUTPUT built_out
    COMMAND "${BUILD_DIR}/bin/icvconv" -f UCS-2LE -t ISO-2022-KR "${SOURCE_DIR}/samples/seoul.ucs2le")
if(NOT installed_out STREQUAL built_out)
  message(FATAL_ERROR "the installed icvconv converts otherwise than the build's")
endif()
# Transliteration: the installed tool writes what the build's tool writes with a module built
# against the build's library, and that differs from the plain "?" replacement.
set(sample "${SOURCE_DIR}/samples/seoul.ucs2le")
set(ENV{LD_DEBUG} "files")
run(WHAT "the installed icvconv --unmappable=translit" OUTPUT installed_translit
    ERROR loader_account
    COMMAND "${installed}/bin/icvconv" -f UCS-2LE -t ISO-2022-KR --unmappable=translit "${sample}")
unset(ENV{LD_DEBUG})
expect_staged_translit_library("the installed icvconv" "${loader_account}")
set(ENV{ICV_MODULE_PATH} "${BUILD_DIR}/variants/demo")
run(WHAT "the build's icvconv --unmappable=translit" OUTPUT built_translit
    COMMAND "${BUILD_DIR}/bin/icvconv" -f UCS-2LE -t ISO-2022-KR --unmappable=translit "${sample}")
unset(ENV{ICV_MODULE_PATH})
if(NOT installed_translit STREQUAL built_translit OR installed_translit STREQUAL installed_out)
  message(FATAL_ERROR "the installed icvconv does not transliterate as the build's does")
endif()

# The installed gconv bridge, under the system's iconv, finds the same library.
if(SYSTEM_ICONV)
  file(WRITE "${WORK_DIR}/cafe.txt" "Café\n")
  set(ENV{GCONV_PATH} "${installed_libdir}/icv/gconv")
  set(ENV{LD_DEBUG} "files")
  run(WHAT "the installed bridge with //TRANSLIT" OUTPUT bridge_translit ERROR loader_account
      COMMAND "${SYSTEM_ICONV}" -f UTF-8 -t ICV-ISO-2022-KR//TRANSLIT "${WORK_DIR}/cafe.txt")
  unset(ENV{LD_DEBUG})
  unset(ENV{GCONV_PATH})
  expect_staged_translit_library("the installed bridge" "${loader_account}")
  if(NOT bridge_translit STREQUAL "Cafe")
    message(FATAL_ERROR "the installed bridge wrote '${bridge_translit}', expected 'Cafe'")
  endif()
endif()

run(WHAT "icvconv -l" OUTPUT listed COMMAND "${installed}/bin/icvconv" -l)
if(NOT listed MATCHES "Every ordered pair of these [0-9]+ codesets" OR
   NOT listed MATCHES " ISO2022-KR[ \n]" OR NOT listed MATCHES " UCS-2LE[ \n]")
  message(FATAL_ERROR "the installed icvconv lists: ${listed}")
endif()
foreach(page IN ITEMS man1/icvconv.1 man3/icv.3 man3/icv_open.3 man3/icv_str.3)
  if(NOT EXISTS "${installed}/share/man/${page}")
    message(FATAL_ERROR "the manual page ${page} is not installed")
  endif()
endforeach()
message(STATUS "installed into ${installed}; both applications wrote ${got}")
