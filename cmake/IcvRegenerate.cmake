# cmake --build --preset dev --target regenerate: every generated file of the source tree
# written again from its inputs, in dependency order. The inputs in data/ are checked against
# data/SHA256SUMS first, so nothing is generated from a changed input by accident. The tests
# *_up_to_date (tests/CMakeLists.txt) check that the committed files are what this writes.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_target(regenerate
    COMMAND "${CMAKE_COMMAND}" -DDIRECTORY=data -P cmake/check_sha256sums.cmake
    # The KS X 1001 tables, from the EUC-KR charmap.
    COMMAND "${Python3_EXECUTABLE}" tools/gen_ksx1001_tables.py
            data/EUC-KR.charmap encodings/ksx1001_tables.h
    # The CP949 extension tables, from the CP949 charmap checked against the EUC-KR one.
    COMMAND "${Python3_EXECUTABLE}" tools/gen_cp949_tables.py
            data/CP949.charmap data/EUC-KR.charmap encodings/cp949_tables.h
    # The JOHAB jamo table, from the JOHAB charmap checked against the EUC-KR one.
    COMMAND "${Python3_EXECUTABLE}" tools/gen_johab_tables.py
            data/JOHAB.charmap data/EUC-KR.charmap encodings/johab_tables.h
    # The transliteration tables, from the Unicode data and the KS X 1001 tables above.
    COMMAND "${Python3_EXECUTABLE}" tools/gen_translit_tables.py
            data/UnicodeData.txt encodings/ksx1001_tables.h translit/translit_tables.h
    # The hand-made seeds of the fuzz corpora.
    COMMAND "${Python3_EXECUTABLE}" tests/fuzz/write_seeds.py
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    VERBATIM)
else()
  add_custom_target(regenerate
    COMMAND "${CMAKE_COMMAND}" -E echo "regenerate needs python3, which was not found"
    COMMAND "${CMAKE_COMMAND}" -E false)
endif()
