# Helpers shared by every folder of the tree.
#
# kavro_library(<name> [LIBS <targets...>])
#   One static library per folder from every .cpp directly in it; the folder's
#   parent is on the include path, so code includes "platform/db/Query.h".
# kavro_test(<area> <source> [LIBS <targets...>] [QT])
#   One GoogleTest executable per test file, its tests labelled <area>.
#   QT marks the tests that need Qt Widgets (all tests run offscreen).

function(kavro_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources} ${headers} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${KAVRO_WARNINGS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

function(kavro_test area source)
  cmake_parse_arguments(ARG "QT" "FILTER" "LIBS" ${ARGN})
  get_filename_component(stem "${source}" NAME_WE)
  set(target "test_${area}_${stem}")
  add_executable(${target} "${source}")
  target_compile_options(${target} PRIVATE ${KAVRO_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock test_support_main)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  # Each test program links most of the tree statically: with its debug information it weighs
  # about 100 MB, and 150 of them fill a small disk. The libraries keep theirs.
  if(NOT KAVRO_TEST_DEBUG_INFO)
    target_link_options(${target} PRIVATE LINKER:--strip-debug)
  endif()
  target_compile_definitions(${target} PRIVATE
    KAVRO_SHARED_DIR="${KAVRO_SHARED_DIR}"
    KAVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KAVRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Only one variable: gtest_discover_tests flattens lists into separate property arguments.
  # Offscreen for every test (harmless without Qt). Each program takes the C library's locale from
  # the environment at its start (tests/support/TestMain.cpp); tests that need another set it.
  # FILTER leaves out of CTest what a program runs only for its own tests (a second process's part).
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER "${ARG_FILTER}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES LABELS ${area} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
