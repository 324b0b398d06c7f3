# SPDX-License-Identifier: GPL-3.0-or-later
# Registers each GoogleTest suite of a test binary as one CTest test that runs the whole suite in
# one process, the way a Qt test class runs. Starting a process costs far more than most of our
# tests (a window test process alone takes ~60 ms before its first line), so one process per
# suite keeps the suite fast while every name stays the suite's own: short, the same in every run,
# and usable both as `ctest -R Name` and as `--gtest_filter='Name.*'`.
#
# The suites are listed when CTest starts (and again only after the binary was rebuilt), so a new
# suite is picked up without touching CMake. A cross-built binary is listed and run through its
# target's CROSSCOMPILING_EMULATOR, as add_test would run it.
set(_tarvelio_suites_script "${CMAKE_CURRENT_LIST_DIR}/register_test_suites.cmake")

# tarvelio_test_suites(TARGET [ENVIRONMENT VAR=VALUE...])
function(tarvelio_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(suites_cmake [==[${CMAKE_COMMAND}]==])
set(suites_executable [==[$<TARGET_FILE:${target}>]==])
set(suites_emulator [==[$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>]==])
set(suites_target [==[${target}]==])
set(suites_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(suites_environment [==[${arg_ENVIRONMENT}]==])
include([==[${_tarvelio_suites_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
