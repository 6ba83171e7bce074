# SPDX-License-Identifier: LGPL-2.1-or-later
# icv_translit_library_definitions(<target> TRANSLIT_LIBRARY <path> [INSTALL_DIRECTORY <dir>]
#                                  [BUILD_DIRECTORY <dir>])
#
# Tells the copy of generic_iconv/translit_library.cpp in <target> where the transliteration
# library is. Installed in <dir> (relative to the prefix), the target opens the library
# installed in the same prefix, ICV_TRANSLIT_INSTALL_PATH; loaded from BUILD_DIRECTORY, a
# directory of the build tree, it opens the library built in that tree, ICV_TRANSLIT_BUILD_PATH;
# anywhere else it opens <path>.
function(icv_translit_library_definitions target)
  cmake_parse_arguments(ARG "" "TRANSLIT_LIBRARY;INSTALL_DIRECTORY;BUILD_DIRECTORY" "" ${ARGN})
  target_compile_definitions(${target} PRIVATE ICV_TRANSLIT_LIBRARY="${ARG_TRANSLIT_LIBRARY}")
  if(ARG_INSTALL_DIRECTORY)
    target_compile_definitions(${target} PRIVATE
      ICV_MODULE_DIR_IN_PREFIX="${ARG_INSTALL_DIRECTORY}"
      ICV_TRANSLIT_LIBRARY_IN_PREFIX="${ICV_TRANSLIT_INSTALL_PATH}")
  endif()
  if(ARG_BUILD_DIRECTORY)
    file(RELATIVE_PATH in_build "${CMAKE_BINARY_DIR}" "${ARG_BUILD_DIRECTORY}")
    target_compile_definitions(${target} PRIVATE
      ICV_MODULE_DIR_IN_BUILD="${in_build}"
      ICV_TRANSLIT_LIBRARY_IN_BUILD="${ICV_TRANSLIT_BUILD_PATH}")
  endif()
endfunction()

# icv_find_codec_library_beside(<target>)
#
# Gives <target>, a module file installed one directory below the codec library
# (modules/codec_library.h), the RUNPATH $ORIGIN/.. that finds it there; in the build tree CMake
# adds the build's own directory after it. A link flag rather than INSTALL_RPATH, so that the
# private path stays in a build that leaves the public ones out (CMAKE_SKIP_INSTALL_RPATH, as
# the Debian packages are built).
function(icv_find_codec_library_beside target)
  set_property(TARGET ${target} APPEND_STRING PROPERTY LINK_FLAGS " -Wl,-rpath,\\$ORIGIN/..")
endfunction()

# icv_add_module(<target> NAME <FROM%TO> SOURCE <file> OUTPUT_DIRECTORY <dir>
#                DESCRIPTORS <from_desc> <to_desc>
#                [TRANSLIT_LIBRARY <path>] [NO_INSTALL] [KERNEL_SELECTION])
#
# Builds one loadable module <dir>/<FROM%TO>.so from its source and the engine's entry points,
# linked with the codec library (modules/codec_library.h), which holds the codecs, the kernels
# and the pair's conversion: a module is small, and its copies are cheap. Installed, the module
# finds the codec library in the parent of its directory (RUNPATH $ORIGIN/..) and the
# transliteration library installed beside it, and in the build tree the one built there;
# elsewhere it finds the build's codec library and uses the transliteration library given
# (default: ICV_TRANSLIT_LIBRARY), so tests can build
# the same module against libraries of their own. Only the entry points and the descriptors
# named by DESCRIPTORS (one for a pair of a codec with itself) are exported
# (modules/module.map.in); KERNEL_SELECTION (copies for the tests and the benchmark, never
# installed) adds _icv_kernels and _icv_select_kernel, which list the run kernels and put a
# named one in use.
function(icv_add_module target)
  cmake_parse_arguments(ARG "NO_INSTALL;KERNEL_SELECTION"
                        "NAME;SOURCE;OUTPUT_DIRECTORY;TRANSLIT_LIBRARY" "DESCRIPTORS" ${ARGN})
  if(NOT ARG_TRANSLIT_LIBRARY)
    set(ARG_TRANSLIT_LIBRARY "${ICV_TRANSLIT_LIBRARY}")
  endif()
  list(LENGTH ARG_DESCRIPTORS descriptor_count)
  if(NOT descriptor_count EQUAL 2)
    message(FATAL_ERROR "icv_add_module(${target}): DESCRIPTORS takes the two descriptor names")
  endif()
  add_library(${target} MODULE
    "${ARG_SOURCE}"
    "${PROJECT_SOURCE_DIR}/generic_iconv/translit_library.cpp"
    $<TARGET_OBJECTS:icv_engine>)
  target_link_libraries(${target} PRIVATE icv_module_options icv_codecs ${CMAKE_DL_LIBS})
  set(install_directory "${ICV_MODULE_INSTALL_DIR}")
  if(ARG_NO_INSTALL OR ARG_KERNEL_SELECTION)
    set(install_directory "")
  endif()
  # The build's own modules, the ones that are installed, open the library of the tree they
  # were loaded from, the build tree included.
  set(build_directory "")
  if(install_directory)
    set(build_directory "${ARG_OUTPUT_DIRECTORY}")
  endif()
  icv_translit_library_definitions(${target} TRANSLIT_LIBRARY "${ARG_TRANSLIT_LIBRARY}"
                                   INSTALL_DIRECTORY "${install_directory}"
                                   BUILD_DIRECTORY "${build_directory}")
  list(REMOVE_DUPLICATES ARG_DESCRIPTORS)
  list(JOIN ARG_DESCRIPTORS ";\n    " ICV_MODULE_DESCRIPTORS)
  set(ICV_MODULE_EXTRA_SYMBOLS "")
  if(ARG_KERNEL_SELECTION)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/kernels/selection_entry.cpp")
    set(ICV_MODULE_EXTRA_SYMBOLS "_icv_select_kernel;\n    _icv_kernels;")
  endif()
  set(map "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.map")
  configure_file("${PROJECT_SOURCE_DIR}/modules/module.map.in" "${map}" @ONLY)
  # -Bsymbolic: the module's own descriptors are the ones its entry points use, whatever else
  # of that name the process holds (the codec library has descriptors of the same names).
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--no-undefined"
                      "LINKER:--gc-sections" "LINKER:-Bsymbolic")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${ARG_NAME}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}"
    LINK_DEPENDS "${map}")
  icv_find_codec_library_beside(${target})
  if(NOT ARG_NO_INSTALL AND NOT ARG_KERNEL_SELECTION)
    install(TARGETS ${target} LIBRARY DESTINATION "${ICV_MODULE_INSTALL_DIR}")
  endif()
endfunction()

# The source of the module of a pair, written from modules/pair_module.cpp.in into
# <build>/modules/generated/FROM%TO.cpp: the pair's names, and the definitions of the
# descriptors it exports, one for each of its codecs (the registry's ICV_CODEC_<name>_PREFIX).
# Sets <source_var> to the file, <descriptors_var> to the two descriptor names.
function(icv_pair_module_source from to source_var descriptors_var)
  foreach(side IN ITEMS from to)
    if(NOT DEFINED ICV_CODEC_${${side}}_PREFIX)
      message(FATAL_ERROR "no codec of encodings/codecs.def is named ${${side}}")
    endif()
  endforeach()
  set(ICV_PAIR_FROM "${from}")
  set(ICV_PAIR_TO "${to}")
  set(ICV_PAIR_FROM_CODEC "${ICV_CODEC_${from}_PREFIX}")
  set(ICV_PAIR_TO_CODEC "${ICV_CODEC_${to}_PREFIX}")
  set(definition "extern \"C\" ICV_EXPORT const encoding_desc")
  set(ICV_PAIR_DESCRIPTORS "${definition} ${ICV_PAIR_FROM_CODEC}_desc = *own_pair.from;\n")
  if(NOT from STREQUAL to)
    string(APPEND ICV_PAIR_DESCRIPTORS "${definition} ${ICV_PAIR_TO_CODEC}_desc = *own_pair.to;\n")
  endif()
  set(source "${ICV_BUILD_MODULE_DIR}/generated/${from}%${to}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/modules/pair_module.cpp.in" "${source}" @ONLY)
  set(${source_var} "${source}" PARENT_SCOPE)
  set(${descriptors_var} "${ICV_PAIR_FROM_CODEC}_desc" "${ICV_PAIR_TO_CODEC}_desc" PARENT_SCOPE)
endfunction()

# icv_pair_runs(<FROM> <TO> <runs_var>): the run converter of the pair's fast path, the struct
# <from>_<to>_runs of modules/<from>_<to>_runs.h (after the descriptor prefixes), when that file
# exists; empty when the pair has none.
function(icv_pair_runs from to runs_var)
  set(runs "${ICV_CODEC_${from}_PREFIX}_${ICV_CODEC_${to}_PREFIX}_runs")
  if(EXISTS "${PROJECT_SOURCE_DIR}/modules/${runs}.h")
    set(${runs_var} "${runs}" PARENT_SCOPE)
  else()
    set(${runs_var} "" PARENT_SCOPE)
  endif()
endfunction()

# icv_pairs_with_fast_paths(<out_var>)
#
# The pairs of ICV_PAIRS (FROM%TO) that have a fast path of their own, a header
# modules/<from>_<to>_runs.h, in the registry's order.
function(icv_pairs_with_fast_paths out_var)
  set(found "")
  foreach(pair IN LISTS ICV_PAIRS)
    icv_pair_codecs("${pair}" from to)
    icv_pair_runs("${from}" "${to}" runs)
    if(NOT runs STREQUAL "")
      list(APPEND found "${pair}")
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# icv_add_pair_module(<FROM> <TO> [TARGET <name>]
#                     [OUTPUT_DIRECTORY <dir>] [TRANSLIT_LIBRARY <path>] [NO_INSTALL]
#                     [KERNEL_SELECTION])
#
# The module FROM%TO.so of two codecs of the registry, from the source icv_pair_module_source
# writes. The build's own module of the pair is the target <from>_to_<to>, after the
# descriptor prefixes (utf8_to_iso2022kr), in build/modules; a copy elsewhere (with
# TRANSLIT_LIBRARY or KERNEL_SELECTION, as for icv_add_module) names its own TARGET.
function(icv_add_pair_module from to)
  cmake_parse_arguments(ARG "NO_INSTALL;KERNEL_SELECTION" "TARGET;OUTPUT_DIRECTORY;TRANSLIT_LIBRARY"
                        "" ${ARGN})
  icv_pair_module_source("${from}" "${to}" source descriptors)
  set(target "${ICV_CODEC_${from}_PREFIX}_to_${ICV_CODEC_${to}_PREFIX}")
  if(ARG_TARGET)
    set(target "${ARG_TARGET}")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${ICV_BUILD_MODULE_DIR}")
  endif()
  set(passed "")
  if(ARG_TRANSLIT_LIBRARY)
    list(APPEND passed TRANSLIT_LIBRARY "${ARG_TRANSLIT_LIBRARY}")
  endif()
  if(ARG_NO_INSTALL)
    list(APPEND passed NO_INSTALL)
  endif()
  if(ARG_KERNEL_SELECTION)
    list(APPEND passed KERNEL_SELECTION)
  endif()
  icv_add_module(${target}
    NAME "${from}%${to}"
    SOURCE "${source}"
    OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}"
    DESCRIPTORS ${descriptors}
    ${passed})
  if(NOT ARG_TARGET)
    set_property(GLOBAL APPEND PROPERTY ICV_PAIR_MODULES ${target})
  endif()
endfunction()

# icv_add_module_variant(<variant> PAIRS <FROM%TO>... [TRANSLIT_LIBRARY <path>]
#                        [KERNEL_SELECTION] [DEPENDS <target>...])
#
# A variant of the modules of the pairs named, built as they are but for the tests, the demo
# and the fuzzers: build/variants/<variant>/FROM%TO.so each, against the transliteration
# library given (default: ICV_TRANSLIT_LIBRARY), with kernel selection if asked, never
# installed. Programs find a variant by that path; its targets join the global property
# ICV_VARIANT_MODULES.
function(icv_add_module_variant variant)
  cmake_parse_arguments(ARG "KERNEL_SELECTION" "TRANSLIT_LIBRARY" "PAIRS;DEPENDS" ${ARGN})
  set(passed NO_INSTALL)
  if(ARG_TRANSLIT_LIBRARY)
    list(APPEND passed TRANSLIT_LIBRARY "${ARG_TRANSLIT_LIBRARY}")
  endif()
  if(ARG_KERNEL_SELECTION)
    list(APPEND passed KERNEL_SELECTION)
  endif()
  foreach(pair IN LISTS ARG_PAIRS)
    icv_pair_codecs("${pair}" from to)
    set(target "${variant}.${ICV_CODEC_${from}_PREFIX}_to_${ICV_CODEC_${to}_PREFIX}")
    icv_add_pair_module("${from}" "${to}" TARGET "${target}"
      OUTPUT_DIRECTORY "${ICV_VARIANT_MODULE_DIR}/${variant}" ${passed})
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY ICV_VARIANT_MODULES ${target})
  endforeach()
endfunction()
