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
#                [TRANSLIT_LIBRARY <path>] [NO_INSTALL])
#
# Builds one loadable module <dir>/<FROM%TO>.so from its source, the engine and the codecs.
# Installed, the module finds the transliteration library installed beside it; elsewhere it
# uses the path given (default: ICV_TRANSLIT_LIBRARY), so tests can build the same module
# against libraries of their own. Only the entry points are exported.
function(icv_add_module target)
  cmake_parse_arguments(ARG "NO_INSTALL" "NAME;SOURCE;OUTPUT_DIRECTORY;TRANSLIT_LIBRARY" "" ${ARGN})
  if(NOT ARG_TRANSLIT_LIBRARY)
    set(ARG_TRANSLIT_LIBRARY "${ICV_TRANSLIT_LIBRARY}")
  endif()
  add_library(${target} MODULE
    "${ARG_SOURCE}"
    "${PROJECT_SOURCE_DIR}/generic_iconv/translit_library.cpp"
    $<TARGET_OBJECTS:icv_engine>
    $<TARGET_OBJECTS:icv_encodings>)
  target_link_libraries(${target} PRIVATE icv_module_options ${CMAKE_DL_LIBS})
  set(install_directory "${ICV_MODULE_INSTALL_DIR}")
  if(ARG_NO_INSTALL)
    set(install_directory "")
  endif()
  icv_translit_library_definitions(${target} TRANSLIT_LIBRARY "${ARG_TRANSLIT_LIBRARY}"
                                   INSTALL_DIRECTORY "${install_directory}")
  set(map "${PROJECT_SOURCE_DIR}/modules/module.map")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${ARG_NAME}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}"
    LINK_DEPENDS "${map}")
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION "${ICV_MODULE_INSTALL_DIR}")
  endif()
endfunction()
