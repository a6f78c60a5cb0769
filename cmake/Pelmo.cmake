# pelmo_module(NAME <target> [DEPS ...] [PKG ...])
# One static library per folder: every .cpp in the folder (not in subfolders) is a source,
# the project root is the include root, so headers are included as "platform/foundation/Value.h".
function(pelmo_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;PKG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${M_NAME} STATIC ${srcs})
  target_include_directories(${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(pkg IN LISTS M_PKG)
    string(MAKE_C_IDENTIFIER ${pkg} id)
    string(TOUPPER ${id} id)
    pkg_check_modules(PKG_${id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${M_NAME} PUBLIC PkgConfig::PKG_${id})
  endforeach()
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
endfunction()

# pelmo_test(NAME <exe> SOURCES ... DEPS ... [LABELS ...])
# A GoogleTest binary whose cases CTest lists one by one.
function(pelmo_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TestEnvironment.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    PELMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELMO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PELMO_SHARED_TESTDATA="${PELMO_SHARED_TESTDATA}"
    PELMO_RESOURCES_DIR="${PELMO_RESOURCES_DIR}")
  # Tests read the assembled bundle.
  if(TARGET pelmo_bundle)
    add_dependencies(${T_NAME} pelmo_bundle)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Binaries whose tests cross threads also run under ThreadSanitizer (label "threads").
  if(T_NAME IN_LIST PELMO_THREAD_TESTS)
    list(APPEND T_LABELS threads)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
