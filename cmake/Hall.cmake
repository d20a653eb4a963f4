# Shared build settings and helpers for every layer.

add_compile_options(-Wall -Wextra)
if(HALL_WERROR)
  add_compile_options(-Werror)
endif()

if(HALL_SANITIZE)
  string(REPLACE ";" "," _hall_san "${HALL_SANITIZE}")
  add_compile_options(-fsanitize=${_hall_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_hall_san})
endif()

if(HALL_BUILD_FUZZ)
  # coverage instrumentation for every library that a fuzz target links
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake)
if(HALL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# hall_library(<name> [SOURCES ...] DEPS ... [PRIVATE_DEPS ...])
# A layer library with its public headers under include/. Its sources are every src/*.cpp of the
# folder unless SOURCES names them; a folder without sources gives a header-only library.
function(hall_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                                 $<INSTALL_INTERFACE:include>)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:include>
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  # What cmake/Install.cmake installs as the library's public headers.
  hall_public_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR}/include)
endfunction()

# hall_public_headers(<target> <dir>...): folders whose contents go to the installed include/.
function(hall_public_headers name)
  set_property(TARGET ${name} APPEND PROPERTY HALL_PUBLIC_HEADER_DIRS ${ARGN})
endfunction()

# hall_test(<name> [THREADED] [FOLDER <sub>] [SOURCES ...] DEPS ...)
# A GoogleTest executable; every test case becomes one CTest test. Its sources are every
# .cpp of the folder (or of its subfolder FOLDER) unless SOURCES names them.
# THREADED marks suites that exercise threads: they also run under the thread sanitizer.
function(hall_test name)
  if(NOT HALL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "FOLDER" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_FOLDER)
      set(_dir ${_dir}/${ARG_FOLDER})
    endif()
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${_dir}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "hall_test(${name}): no sources")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # One label per suite: a list would not survive the trip through test discovery.
  set(_label unit)
  if(ARG_THREADED)
    set(_label threaded)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${_label} TIMEOUT 120)
endfunction()
