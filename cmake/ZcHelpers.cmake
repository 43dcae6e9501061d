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

# zc_add_gtest(<name> LABEL <label> SOURCES ... [LINKS ...] [MODE core|guiapp|gui|xvfb] [PROPERTIES ...])
# One GoogleTest program; each test case becomes its own CTest test (own process,
# own temporary HOME/XDG/data folders, set by the shared test main).
#   core: QCoreApplication; guiapp: QGuiApplication (no widgets) on the offscreen
#   platform with a 1920x1080 screen; gui: QApplication there; xvfb: QApplication under
#   an X server of its own (OpenGL, full start-up). gui and xvfb programs link the
#   widget test support (real dialogs through the UI kit's window, modal watchdog).
function(zc_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL;MODE" "SOURCES;LINKS;PROPERTIES" ${ARGN})
  if(NOT ARG_MODE)
    set(ARG_MODE core)
  endif()
  # The shared main is compiled into each program so that it sees the program's mode.
  add_executable(${name} ${ARG_SOURCES} ${ZC_TEST_SUPPORT_DIR}/zc_test_main.cpp)
  target_link_libraries(${name} PRIVATE zc_test_support ${ARG_LINKS} GTest::gtest GTest::gmock)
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
  set(sanitizer_env)
  if(ZC_SANITIZE)
    # Leaks of system libraries are not ours; child processes inherit the setting.
    set(sanitizer_env ENVIRONMENT LSAN_OPTIONS=suppressions=${ZC_TEST_SUPPORT_DIR}/lsan.supp)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300 ${sanitizer_env} ${ARG_PROPERTIES})
endfunction()

# zc_add_bench(<name> SOURCES ... [LINKS ...])
function(zc_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
endfunction()
