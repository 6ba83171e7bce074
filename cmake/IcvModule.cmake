# icv_translit_library_definitions(<target> TRANSLIT_LIBRARY <path> [INSTALL_DIRECTORY <dir>])
#
# Tells the copy of generic_iconv/translit_library.cpp in <target> where the transliteration
# library is. Installed in <dir> (relative to the prefix), the target opens the library
# installed in the same prefix, ICV_TRANSLIT_INSTALL_PATH; anywhere else, and always without
# INSTALL_DIRECTORY, it opens <path>.
function(icv_translit_library_definitions target)
  cmake_parse_arguments(ARG "" "TRANSLIT_LIBRARY;INSTALL_DIRECTORY" "" ${ARGN})
  target_compile_definitions(${target} PRIVATE ICV_TRANSLIT_LIBRARY="${ARG_TRANSLIT_LIBRARY}")
  if(ARG_INSTALL_DIRECTORY)
    target_compile_definitions(${target} PRIVATE
      ICV_MODULE_DIR_IN_PREFIX="${ARG_INSTALL_DIRECTORY}"
      ICV_TRANSLIT_LIBRARY_IN_PREFIX="${ICV_TRANSLIT_INSTALL_PATH}")
  endif()
endfunction()

# icv_add_module(<target> NAME <FROM%TO> SOURCE <file> OUTPUT_DIRECTORY <dir>
#                DESCRIPTORS <from_desc> <to_desc>
#                [TRANSLIT_LIBRARY <path>] [NO_INSTALL] [KERNEL_SELECTION])
#
# Builds one loadable module <dir>/<FROM%TO>.so from its source, the engine, the codecs and the
# run kernels. Installed, the module finds the transliteration library installed beside it;
# elsewhere it uses the path given (default: ICV_TRANSLIT_LIBRARY), so tests can build the same
# module against libraries of their own. Only the entry points and the two descriptors named by
# DESCRIPTORS are exported (modules/module.map.in); KERNEL_SELECTION (copies for the tests and
# the benchmark, never installed) adds _icv_select_kernel, which puts a named kernel in use.
# Every codec is linked in as an object, and what the pair does not reach is dropped at link
# time (--gc-sections), so a module carries the tables of its own two codecs only.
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
    $<TARGET_OBJECTS:icv_engine>
    $<TARGET_OBJECTS:icv_encodings>
    $<TARGET_OBJECTS:icv_kernels>)
  target_link_libraries(${target} PRIVATE icv_module_options ${CMAKE_DL_LIBS})
  set(install_directory "${ICV_MODULE_INSTALL_DIR}")
  if(ARG_NO_INSTALL OR ARG_KERNEL_SELECTION)
    set(install_directory "")
  endif()
  icv_translit_library_definitions(${target} TRANSLIT_LIBRARY "${ARG_TRANSLIT_LIBRARY}"
                                   INSTALL_DIRECTORY "${install_directory}")
  list(GET ARG_DESCRIPTORS 0 ICV_MODULE_FROM_DESC)
  list(GET ARG_DESCRIPTORS 1 ICV_MODULE_TO_DESC)
  set(ICV_MODULE_EXTRA_SYMBOLS "")
  if(ARG_KERNEL_SELECTION)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/kernels/selection_entry.cpp")
    set(ICV_MODULE_EXTRA_SYMBOLS "_icv_select_kernel;")
  endif()
  set(map "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.map")
  configure_file("${PROJECT_SOURCE_DIR}/modules/module.map.in" "${map}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--no-undefined"
                      "LINKER:--gc-sections")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${ARG_NAME}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}"
    LINK_DEPENDS "${map}")
  if(NOT ARG_NO_INSTALL AND NOT ARG_KERNEL_SELECTION)
    install(TARGETS ${target} LIBRARY DESTINATION "${ICV_MODULE_INSTALL_DIR}")
  endif()
endfunction()

# The codecs a module may pair, by canonical name (the names of encodings/registry.h): the
# prefix of their descriptors (<prefix>_desc, <prefix>_descriptor) and their header.
set(ICV_CODEC_ISO2022-KR iso2022kr ISO2022-KR.h)
set(ICV_CODEC_UCS-2LE ucs2le UCS-2.h)
set(ICV_CODEC_UCS-2BE ucs2be UCS-2.h)
set(ICV_CODEC_UTF-8 utf8 UTF-8.h)
set(ICV_CODEC_UTF-16 utf16 UTF-16.h)
set(ICV_CODEC_UTF-16LE utf16le UTF-16.h)
set(ICV_CODEC_UTF-16BE utf16be UTF-16.h)
set(ICV_CODEC_EUC-KR euckr EUC-KR.h)
set(ICV_CODEC_CP949 cp949 CP949.h)

# The pairs that bring a fast path (modules/<header>, a type satisfying icv::run_converter),
# and the object library it needs beyond the kernels, if any: every module of the pair has it,
# the build's and the tests' copies alike.
set(ICV_RUNS_UTF-8%ISO2022-KR utf8_iso2022kr_runs utf8_iso2022kr_runs.h icv_utf8_readers)
set(ICV_RUNS_EUC-KR%ISO2022-KR euckr_iso2022kr_runs euckr_iso2022kr_runs.h)
set(ICV_RUNS_ISO2022-KR%UTF-8 iso2022kr_utf8_runs iso2022kr_utf8_runs.h)

# icv_add_pair_module(<FROM> <TO> [TARGET <name>]
#                     [OUTPUT_DIRECTORY <dir>] [TRANSLIT_LIBRARY <path>] [NO_INSTALL]
#                     [KERNEL_SELECTION])
#
# The module FROM%TO.so of two codecs of the list above, its source written from
# modules/pair_module.cpp.in: the pair's conversion loop, with the run converter of
# ICV_RUNS_<FROM>%<TO> above when the pair has one. The target is <from>_to_<to>, after
# the descriptor prefixes (utf8_to_iso2022kr), and joins the global property ICV_PAIR_MODULES;
# a copy elsewhere (a test's, with TRANSLIT_LIBRARY or KERNEL_SELECTION, as for icv_add_module)
# names its own TARGET.
function(icv_add_pair_module from to)
  cmake_parse_arguments(ARG "NO_INSTALL;KERNEL_SELECTION" "TARGET;OUTPUT_DIRECTORY;TRANSLIT_LIBRARY"
                        "" ${ARGN})
  foreach(side IN ITEMS from to)
    if(NOT DEFINED ICV_CODEC_${${side}})
      message(FATAL_ERROR "icv_add_pair_module: no codec is known as ${${side}}")
    endif()
  endforeach()
  list(GET ICV_CODEC_${from} 0 ICV_PAIR_FROM_CODEC)
  list(GET ICV_CODEC_${from} 1 ICV_PAIR_FROM_HEADER)
  list(GET ICV_CODEC_${to} 0 ICV_PAIR_TO_CODEC)
  list(GET ICV_CODEC_${to} 1 ICV_PAIR_TO_HEADER)
  set(ICV_PAIR_FROM "${from}")
  set(ICV_PAIR_TO "${to}")
  set(runs_objects "")
  if(DEFINED "ICV_RUNS_${from}%${to}")
    list(GET "ICV_RUNS_${from}%${to}" 0 ICV_PAIR_RUNS)
    list(GET "ICV_RUNS_${from}%${to}" 1 runs_header)
    set(ICV_PAIR_RUNS_INCLUDE "#include \"modules/${runs_header}\"")
    list(LENGTH "ICV_RUNS_${from}%${to}" runs_fields)
    if(runs_fields EQUAL 3)
      list(GET "ICV_RUNS_${from}%${to}" 2 runs_objects)
    endif()
  else()
    set(ICV_PAIR_RUNS "icv::no_runs")
    set(ICV_PAIR_RUNS_INCLUDE "")
  endif()
  set(target "${ICV_PAIR_FROM_CODEC}_to_${ICV_PAIR_TO_CODEC}")
  if(ARG_TARGET)
    set(target "${ARG_TARGET}")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/modules/pair_module.cpp.in" "${source}" @ONLY)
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
    DESCRIPTORS "${ICV_PAIR_FROM_CODEC}_desc" "${ICV_PAIR_TO_CODEC}_desc"
    ${passed})
  if(runs_objects)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${runs_objects}>)
  endif()
  if(NOT ARG_TARGET)
    set_property(GLOBAL APPEND PROPERTY ICV_PAIR_MODULES ${target})
  endif()
endfunction()
