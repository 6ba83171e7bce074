# SPDX-License-Identifier: LGPL-2.1-or-later
# The build's reading of the registry of codecs, encodings/codecs.def, and the rule that makes
# the pairs from it. After include(), for every codec of the registry, by canonical name:
#
#   ICV_CODECS                     the canonical names, in the registry's order
#   ICV_CODEC_<name>_PREFIX        the prefix of its descriptors (<prefix>_desc)
#   ICV_CODEC_<name>_HEADER        its header in encodings/
#   ICV_CODEC_<name>_PRIVATE_DATA  what the fuzzers compare of its state
#   ICV_CODEC_<name>_FUZZ_MODEL    ucs2le or none
#   ICV_PAIRS                      every pair a module is built for, as FROM%TO: every
#                                  ordered pair of the codecs
#   ICV_TABLES                     the registry's generated tables, by name, and for each
#                                  ICV_TABLE_<name>_GENERATOR, _OUTPUT, _INPUTS, _WRONG_INPUTS,
#                                  _REFUSAL
#
# and <build>/registry/pairs.def, the pairs as the tests read them.

set(ICV_REGISTRY_FILE "${PROJECT_SOURCE_DIR}/encodings/codecs.def")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ICV_REGISTRY_FILE}")

# The fields of every entry `macro`(...) of the registry, each entry one list item whose fields
# are joined by "|" (the registry holds neither "|" nor ";"), strings without their quotes.
function(icv_registry_entries macro out)
  file(READ "${ICV_REGISTRY_FILE}" text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "${macro}\\([^)]*\\)" calls "${text}")
  set(entries "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^${macro}\\(|\\)$" "" body "${call}")
    string(REGEX MATCHALL "\"[^\"]*\"|[^ \t\r\n,\"]+" tokens "${body}")
    set(fields "")
    foreach(token IN LISTS tokens)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" token "${token}")
      string(APPEND fields "${token}|")
    endforeach()
    list(APPEND entries "${fields}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

icv_registry_entries(ICV_CODEC codec_entries)
set(ICV_CODECS "")
foreach(entry IN LISTS codec_entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 ICV_CODEC_${name}_PREFIX)
  list(GET fields 2 ICV_CODEC_${name}_HEADER)
  list(GET fields 6 ICV_CODEC_${name}_PRIVATE_DATA)
  list(GET fields 7 ICV_CODEC_${name}_FUZZ_MODEL)
  list(APPEND ICV_CODECS "${name}")
endforeach()

icv_registry_entries(ICV_TABLE table_entries)
set(ICV_TABLES "")
foreach(entry IN LISTS table_entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 ICV_TABLE_${name}_GENERATOR)
  list(GET fields 2 ICV_TABLE_${name}_OUTPUT)
  list(GET fields 3 inputs)
  list(GET fields 4 wrong_inputs)
  list(GET fields 5 ICV_TABLE_${name}_REFUSAL)
  separate_arguments(ICV_TABLE_${name}_INPUTS UNIX_COMMAND "${inputs}")
  separate_arguments(ICV_TABLE_${name}_WRONG_INPUTS UNIX_COMMAND "${wrong_inputs}")
  list(APPEND ICV_TABLES "${name}")
endforeach()

# The pairs: every ordered pair of the registry's codecs, a codec with itself included. This is
# the one place that says which pairs exist; everything else (the modules, their copies, the
# fuzzers, the tests, the scripts) takes them from ICV_PAIRS or from registry/pairs.def.
set(ICV_PAIRS "")
foreach(from IN LISTS ICV_CODECS)
  foreach(to IN LISTS ICV_CODECS)
    list(APPEND ICV_PAIRS "${from}%${to}")
  endforeach()
endforeach()

# icv_pair_codecs(<FROM%TO> <from_var> <to_var>): the two canonical names of a pair.
function(icv_pair_codecs pair from_var to_var)
  string(REPLACE "%" ";" codecs "${pair}")
  list(GET codecs 0 from)
  list(GET codecs 1 to)
  set(${from_var} "${from}" PARENT_SCOPE)
  set(${to_var} "${to}" PARENT_SCOPE)
endfunction()

set(pairs_def "// Written by cmake/IcvRegistry.cmake from encodings/codecs.def: every pair the build\n")
string(APPEND pairs_def "// makes a module for. ICV_PAIR(from, to, from_prefix, to_prefix)\n")
foreach(pair IN LISTS ICV_PAIRS)
  icv_pair_codecs("${pair}" from to)
  string(APPEND pairs_def "ICV_PAIR(\"${from}\", \"${to}\", ${ICV_CODEC_${from}_PREFIX}, "
                          "${ICV_CODEC_${to}_PREFIX})\n")
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/registry/pairs.def" CONTENT "${pairs_def}" @ONLY)
