# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CTest when it starts (see TestSuites.cmake): lists the suites of one test binary and adds
# one test per suite. Expects suites_cmake, suites_executable, suites_emulator (empty for a native
# build), suites_target, suites_directory and suites_environment.
if(NOT EXISTS "${suites_executable}")
  add_test("${suites_target}_NOT_BUILT" "${suites_executable}")
  return()
endif()

# The listing is kept beside the binary and made again only when the binary is newer.
set(listing "${suites_directory}/${suites_target}_suites.txt")
if(NOT EXISTS "${listing}" OR "${suites_executable}" IS_NEWER_THAN "${listing}")
  # A sanitizer build on a busy machine can take several seconds just to list its tests.
  execute_process(
    COMMAND "${suites_cmake}" -E env ${suites_environment}
            ${suites_emulator} "${suites_executable}" --gtest_list_tests
    WORKING_DIRECTORY "${suites_directory}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${suites_executable} failed (${status}):\n${output}${errors}")
  endif()
  # (A Windows binary ends its lines with CR LF.)
  string(REPLACE "\r" "" output "${output}")
  # Suite lines are the ones that start in the first column and end with the suite's dot (a typed
  # suite adds a comment after it); test lines are indented.
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  if(NOT suites)
    message(FATAL_ERROR "${suites_executable} lists no tests:\n${output}")
  endif()
  file(WRITE "${listing}" "${suites}")
endif()

file(READ "${listing}" suites)
foreach(suite IN LISTS suites)
  # CTest would run two tests of one name side by side and report them as one.
  get_property(owner GLOBAL PROPERTY "tarvelio_suite_${suite}")
  if(owner)
    message(FATAL_ERROR "${suites_target} and ${owner} both have a test suite named ${suite}")
  endif()
  set_property(GLOBAL PROPERTY "tarvelio_suite_${suite}" "${suites_target}")
  add_test("${suite}" ${suites_emulator} "${suites_executable}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES
    WORKING_DIRECTORY "${suites_directory}"
    ENVIRONMENT "${suites_environment}")
endforeach()
