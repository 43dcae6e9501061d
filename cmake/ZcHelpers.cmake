# Small helpers shared by every folder's CMakeLists.txt.
include(GoogleTest OPTIONAL)

# zc_add_library(<name> SOURCES ... [LINKS ...] [QT])
# One static library per source folder. QT turns on the precompiled Qt headers: the first
# such library makes them and the others reuse that one file, which needs the same compiler
# flags in all of them (GCC refuses a precompiled header made with other flags, and
# -Werror makes that an error). The Qt module macros that differ between the libraries
# (QT_WIDGETS_LIB, ...) do not reach these headers.
function(zc_add_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_QT)
    get_property(pch_owner GLOBAL PROPERTY ZC_QT_PCH_OWNER)
    if(pch_owner)
      target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QList> <QtCore/QObject>)
      set_property(GLOBAL PROPERTY ZC_QT_PCH_OWNER ${name})
    endif()
  endif()
endfunction()

set(ZC_TEST_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/tests/support)
# Enough shards per test program to keep a few cores busy; a higher count only adds
# start-ups.
set(ZC_TEST_SHARDS 4 CACHE STRING "CTest shards per GoogleTest program")

# zc_quick_test_code(<target>)
# With ZC_QUICK_TEST_CODE the target's own sources compile with -O0 (after the build type's
# flags, so it wins); the libraries it links keep theirs.
function(zc_quick_test_code name)
  if(ZC_QUICK_TEST_CODE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# zc_add_gtest(<name> LABEL <label> SOURCES ... [LINKS ...] [MODE core|guiapp|gui|xvfb]
#              [PER_TEST] [OPTIMISED] [GROUPS <group> <filter> ...] [PROPERTIES ...])
# One GoogleTest program, run by CTest in ZC_TEST_SHARDS shards (<name>.0, <name>.1, ...;
# GoogleTest's own sharding): starting a Qt program, and an X server for xvfb, costs more
# than most tests, so a process runs its share of the cases one after the other. PER_TEST
# makes each case its own CTest test, for programs whose cases need a fresh process (full
# start-ups). GROUPS makes one CTest test per named GoogleTest filter instead
# (<name>.<group>), for programs whose cases share what one process builds per group.
# OPTIMISED keeps the build type's optimisation despite ZC_QUICK_TEST_CODE, for a program
# whose own code computes much (checks over every sample or every pixel).
# Each process has its own temporary HOME/XDG/data folders, set by the shared
# test main. One case alone: <program> --gtest_filter=Suite.Case.
#   core: QCoreApplication; guiapp: QGuiApplication (no widgets) on the offscreen
#   platform with a 1920x1080 screen; gui: QApplication there; xvfb: QApplication under
#   an X server of its own (OpenGL, full start-up). gui and xvfb programs link the
#   widget test support (real dialogs through the UI kit's window, modal watchdog).
function(zc_add_gtest name)
  cmake_parse_arguments(ARG "PER_TEST;OPTIMISED" "LABEL;MODE" "SOURCES;LINKS;GROUPS;PROPERTIES" ${ARGN})
  if(NOT ARG_MODE)
    set(ARG_MODE core)
  endif()
  # The shared main is compiled into each program so that it sees the program's mode.
  add_executable(${name} ${ARG_SOURCES} ${ZC_TEST_SUPPORT_DIR}/zc_test_main.cpp)
  target_link_libraries(${name} PRIVATE zc_test_support ${ARG_LINKS} GTest::gtest GTest::gmock)
  if(NOT ARG_OPTIMISED)
    zc_quick_test_code(${name})
  endif()
  target_compile_definitions(${name} PRIVATE ZC_TEST_MODE_${ARG_MODE}=1
    ZC_OFFSCREEN_CONFIG="${ZC_TEST_SUPPORT_DIR}/offscreen-1920x1080.json")
  if(ARG_MODE STREQUAL "gui" OR ARG_MODE STREQUAL "xvfb")
    target_link_libraries(${name} PRIVATE zc_test_support_widgets)
    target_compile_definitions(${name} PRIVATE ZC_TEST_WIDGETS=1)
  endif()
  if(ARG_MODE STREQUAL "xvfb")
    # Each test process gets an X server of its own (see run-under-xvfb).
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${ZC_TEST_SUPPORT_DIR}/run-under-xvfb)
  endif()
  set(environment)
  if(ZC_SANITIZE)
    # Leaks of system libraries are not ours; child processes inherit the setting.
    list(APPEND environment LSAN_OPTIONS=suppressions=${ZC_TEST_SUPPORT_DIR}/lsan.supp)
  endif()
  if(ARG_PER_TEST)
    set(sanitizer_env)
    if(environment)
      set(sanitizer_env ENVIRONMENT ${environment})
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300 ${sanitizer_env} ${ARG_PROPERTIES})
    return()
  endif()
  if(ARG_GROUPS)
    while(ARG_GROUPS)
      list(POP_FRONT ARG_GROUPS group filter)
      add_test(NAME ${name}.${group} COMMAND ${name} --gtest_filter=${filter})
      set_tests_properties(${name}.${group} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 900
        ENVIRONMENT "${environment}" ${ARG_PROPERTIES})
    endwhile()
    return()
  endif()
  math(EXPR last "${ZC_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ZC_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};${environment}"
      ${ARG_PROPERTIES})
  endforeach()
endfunction()

# zc_add_bench(<name> SOURCES ... [LINKS ...])
# One benchmark program, built by the test command (not run) beside the tests it shares
# the libraries with, so a change that breaks a benchmark fails the build. No bench
# declares a Qt object of its own: no moc step per program.
function(zc_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  zc_quick_test_code(${name})
endfunction()

# zc_unity_build()
# Called once at the end of the top-level CMakeLists.txt: joins the C++ sources of every
# target into a few unity files, so a cold build parses the Qt and GoogleTest headers a
# few times per target instead of once per source. Which sources may share a unity file is
# decided by scripts/lib/unity_groups.py when CMake configures (only those whose
# namespace-scope names cannot meet); the others compile alone. A source edited since
# then so that it clashes with another one of its unity file fails to compile there:
# configuring again (cmake --preset ...) regroups.
function(zc_unity_build)
  if(NOT ZC_UNITY_BUILD)
    return()
  endif()
  set(grouper ${CMAKE_SOURCE_DIR}/scripts/lib/unity_groups.py)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${grouper})
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${own})
  endwhile()
  set(listing "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} in_sources)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
      if(in_sources AND NOT generated)
        string(APPEND listing "${target}\t${path}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/unity-sources.txt "${listing}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${grouper} ${CMAKE_BINARY_DIR}/unity-sources.txt
    OUTPUT_VARIABLE groups RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "unity_groups.py failed (${result}); -DZC_UNITY_BUILD=OFF builds without")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/unity-groups.txt "${groups}")
  string(REPLACE "\n" ";" lines "${groups}")
  set(unity_targets)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 group)
    list(GET fields 2 path)
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    list(APPEND unity_targets ${target})
  endforeach()
  list(REMOVE_DUPLICATES unity_targets)
  foreach(target IN LISTS unity_targets)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # In a unity file every source is an included file to GCC, so its anonymous-namespace
    # types "leak" into the next one; they do not, the grouping keeps them apart.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endforeach()
endfunction()
