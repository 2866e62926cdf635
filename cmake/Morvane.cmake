# Helpers shared by every folder.

# morvane_library(<name> SOURCES ... [DEPS ...]): one static library per folder.
function(morvane_library name)
  cmake_parse_arguments(ML "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ML_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(ML_DEPS)
    target_link_libraries(${name} PUBLIC ${ML_DEPS})
  endif()
endfunction()

# morvane_maker_library(<name> SOURCES ... [DEPS ...]): one of the maker's shared libraries.
# Only symbols marked MO_EXPORT leave the library, and calls inside it bind to its own
# definitions, so a program routine of the same name can never stand in for an export.
function(morvane_maker_library name)
  cmake_parse_arguments(ML "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ML_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  if(ML_DEPS)
    target_link_libraries(${name} PUBLIC ${ML_DEPS})
  endif()
endfunction()

# morvane_test(<name> SOURCES ... DEPS ...): a GoogleTest program registered with ctest.
function(morvane_test name)
  cmake_parse_arguments(MT "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${MT_SOURCES})
  target_link_libraries(${name} PRIVATE ${MT_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MORVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    MORVANE_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    MORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS "${MT_LABELS}")
endfunction()

# morvane_soname(<var> <library-file>): the soname of a shared library, for code that loads it
# with dlopen when first needed instead of linking it (base/dynlib.h).
function(morvane_soname var library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^ \r\n]+)" found "${dump}")
  if(NOT rc EQUAL 0 OR NOT found)
    message(FATAL_ERROR "cannot read the soname of ${library}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
