# Precompiled headers: the heavy third-party and standard headers that most files include are
# parsed once per build instead of once per file. The code built without GoogleTest shares one
# set and the code built with it another that adds it, as the targets of each use the same flags. Shared libraries build with flags of their own (position-independent code, hidden
# symbols) and go without.
# Only unoptimised builds use them by default: with the headers precompiled, GCC 12 no longer
# treats standard-library code inlined into our own as system code and reports its false
# -Warray-bounds and -Wstringop-overflow findings, warnings that need optimisation to run.
# WRECKROOM_PCH=OFF builds without them, which shows a file that leans on them for an include.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(pch_by_default ON)
else()
  set(pch_by_default OFF)
endif()
option(WRECKROOM_PCH "Precompile the heavy headers that most files include" ${pch_by_default})

set(WRECKROOM_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <span> <sstream> <stdexcept> <string> <string_view> <vector>
  <nlohmann/json.hpp>)
set(WRECKROOM_TEST_PCH_HEADERS ${WRECKROOM_PCH_HEADERS} <gtest/gtest.h>)
# C++ headers only: a C file, should one come, gets none.
list(TRANSFORM WRECKROOM_PCH_HEADERS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
list(TRANSFORM WRECKROOM_TEST_PCH_HEADERS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")

# The targets defined in a folder and all folders below it.
function(wreckroom_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    wreckroom_targets_below("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target is built with GoogleTest's usage requirements (its macros), which it gets from
# linking GoogleTest directly or through the project's interface libraries.
function(wreckroom_uses_gtest target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(libs ${target} LINK_LIBRARIES)
  endif()
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^GTest::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET "${lib}")
      get_target_property(imported ${lib} IMPORTED)
      get_target_property(lib_type ${lib} TYPE)
      if(NOT imported AND lib_type STREQUAL "INTERFACE_LIBRARY")
        wreckroom_uses_gtest(${lib} uses)
        if(uses)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Gives every static library, object library and executable below dir that compiles C++ a shared
# precompiled header: test_donor's to those built with GoogleTest, game_donor's to the others.
function(wreckroom_share_pch dir game_donor test_donor)
  wreckroom_targets_below("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    wreckroom_uses_gtest(${target} uses_gtest)
    if(uses_gtest)
      target_precompile_headers(${target} REUSE_FROM ${test_donor})
    else()
      target_precompile_headers(${target} REUSE_FROM ${game_donor})
    endif()
  endforeach()
endfunction()

# A target that only builds a precompiled header for others to share.
function(wreckroom_pch_donor name headers)
  set(empty "${PROJECT_BINARY_DIR}/pch/empty.cpp")
  file(WRITE "${empty}" "")
  add_library(${name} OBJECT "${empty}")
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
  wreckroom_warnings(${name})
endfunction()

# Call after every folder is added, with the folders to give precompiled headers.
function(wreckroom_precompile_headers)
  if(NOT WRECKROOM_PCH)
    return()
  endif()
  find_package(nlohmann_json REQUIRED)
  wreckroom_pch_donor(wr_pch_game "${WRECKROOM_PCH_HEADERS}" nlohmann_json::nlohmann_json)
  wreckroom_pch_donor(wr_pch_tests "${WRECKROOM_TEST_PCH_HEADERS}" nlohmann_json::nlohmann_json GTest::gtest)
  foreach(dir IN LISTS ARGN)
    wreckroom_share_pch("${dir}" wr_pch_game wr_pch_tests)
  endforeach()
endfunction()
