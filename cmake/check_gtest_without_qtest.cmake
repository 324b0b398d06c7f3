# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a GoogleTest file uses one of QtTest's checking macros. Those macros `return` on a
# failure or a time-out without telling GoogleTest, so the test would pass; wait with
# EXPECT_TRUE(QTest::qWaitFor(...)) and check with EXPECT_*/ASSERT_* instead.
# A GoogleTest file is one that includes <gtest/gtest.h> or defines a test, and every header under
# tests/ (they are only included by GoogleTest files). Run by CTest as `gtest_without_qtest`:
#   cmake -DPROJECT_DIR=<project folder> -P check_gtest_without_qtest.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT PROJECT_DIR)
  message(FATAL_ERROR "PROJECT_DIR is not set")
endif()

set(id_char "[A-Za-z0-9_]")
set(qtest_macro
    "(^|[^A-Za-z0-9_])(QTRY_${id_char}+|QVERIFY${id_char}*|QCOMPARE${id_char}*|QFAIL|QSKIP|QEXPECT_FAIL|QTEST)[ \t]*\\(")
set(gtest_mark "#[ \t]*include[ \t]*<gtest/gtest\\.h>|(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")

set(files "")
foreach(folder src tests bench fuzz)
  file(GLOB_RECURSE found "${PROJECT_DIR}/${folder}/*.h" "${PROJECT_DIR}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()

set(problems "")
foreach(path IN LISTS files)
  file(RELATIVE_PATH source "${PROJECT_DIR}" "${path}")
  file(READ "${path}" text)
  # Prose in line comments may name the macros.
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  if(NOT code MATCHES "${gtest_mark}" AND NOT source MATCHES "^tests/.*\\.h$")
    continue()
  endif()
  string(REGEX MATCHALL "${qtest_macro}" uses "${code}")
  if(uses)
    list(TRANSFORM uses REPLACE "^[^Q]*(Q${id_char}+).*$" "\\1")
    list(REMOVE_DUPLICATES uses)
    list(JOIN uses ", " named)
    list(APPEND problems "${source}: ${named}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "QtTest macros in GoogleTest files (they return without failing the test):\n  ${listed}")
endif()
list(LENGTH files count)
message(STATUS "No QtTest macros in the GoogleTest files among ${count} sources")
