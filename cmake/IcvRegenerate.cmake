# SPDX-License-Identifier: LGPL-2.1-or-later
# Every generated file of the source tree, written again from its inputs:
#
#   cmake --build --preset dev --target regenerate
#
# writes them all in the order they were declared (after checking the inputs in data/ against
# data/SHA256SUMS, so that nothing is generated from a changed input by accident), and the
# target <name>_tables writes one table alone. The tests of tests/tables check that each
# committed table is what its generator writes, and that the generator refuses a wrong input.
find_package(Python3 COMPONENTS Interpreter)

# icv_generated_table(<name> GENERATOR <tools/x.py> OUTPUT <file> INPUTS <file>...
#                     WRONG_INPUTS <file>... REFUSAL <message>)
#
# A table written by a generator of tools/ from inputs in the source tree (paths relative to
# it): the step of the target regenerate, the target <name>_tables, and the tests
# <name>_generator_checks_pass (the generator's own checks pass on the committed inputs),
# <name>_tables_up_to_date (the committed table is what it writes) and
# <name>_generator_refuses_wrong_input (given WRONG_INPUTS it fails, saying REFUSAL).
function(icv_generated_table name)
  cmake_parse_arguments(ARG "" "GENERATOR;OUTPUT;REFUSAL" "INPUTS;WRONG_INPUTS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ICV_GENERATED_TABLES ${name})
  foreach(field IN ITEMS GENERATOR OUTPUT REFUSAL INPUTS WRONG_INPUTS)
    set_property(GLOBAL PROPERTY ICV_GENERATED_TABLE_${name}_${field} "${ARG_${field}}")
  endforeach()
  if(Python3_Interpreter_FOUND)
    add_custom_target(${name}_tables
      COMMAND "${Python3_EXECUTABLE}" ${ARG_GENERATOR} ${ARG_INPUTS} ${ARG_OUTPUT}
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      COMMENT "Generating ${ARG_OUTPUT}"
      VERBATIM)
  endif()
endfunction()

# icv_generated_table_field(<var> <name> <field>): a field of a declared table.
function(icv_generated_table_field var name field)
  get_property(value GLOBAL PROPERTY ICV_GENERATED_TABLE_${name}_${field})
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# The target regenerate, once every table is declared: the checksums, the tables in order, the
# pairs' sources kept in modules/ (modules/CMakeLists.txt) and the fuzzers' hand-made seeds.
function(icv_add_regenerate_target)
  if(NOT Python3_Interpreter_FOUND)
    add_custom_target(regenerate
      COMMAND "${CMAKE_COMMAND}" -E echo "regenerate needs python3, which was not found"
      COMMAND "${CMAKE_COMMAND}" -E false)
    return()
  endif()
  set(commands COMMAND "${CMAKE_COMMAND}" -DDIRECTORY=data -P cmake/check_sha256sums.cmake)
  get_property(tables GLOBAL PROPERTY ICV_GENERATED_TABLES)
  foreach(table IN LISTS tables)
    icv_generated_table_field(generator ${table} GENERATOR)
    icv_generated_table_field(inputs ${table} INPUTS)
    icv_generated_table_field(output ${table} OUTPUT)
    list(APPEND commands COMMAND "${Python3_EXECUTABLE}" ${generator} ${inputs} ${output})
  endforeach()
  foreach(kept IN LISTS ICV_KEPT_PAIR_SOURCES)
    get_filename_component(pair "${kept}" NAME_WE)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E copy_if_different
         "${ICV_BUILD_MODULE_DIR}/generated/${pair}.cpp" "${kept}")
  endforeach()
  list(APPEND commands COMMAND "${Python3_EXECUTABLE}" tests/fuzz/write_seeds.py "${CMAKE_BINARY_DIR}")
  add_custom_target(regenerate ${commands}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    VERBATIM)
endfunction()
