# Shared build settings for every target of our own.

set(DV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(DV_WERROR)
  list(APPEND DV_WARNINGS -Werror)
endif()

set(DV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# Warnings and, when asked for, sanitizers.
function(dv_target_defaults target)
  target_compile_options(${target} PRIVATE ${DV_WARNINGS})
  if(DV_SANITIZE)
    target_compile_options(${target} PRIVATE ${DV_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${DV_SANITIZER_FLAGS})
  endif()
endfunction()

function(dv_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  dv_target_defaults(${target})
  if(DV_SANITIZE)
    target_compile_options(${target} PUBLIC ${DV_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${DV_SANITIZER_FLAGS})
  endif()
endfunction()

function(dv_add_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  dv_target_defaults(${target})
  add_dependencies(${target} dv_data)
endfunction()

# One GoogleTest executable; MAIN is "core" (QCoreApplication) or "gui" (QApplication).
# Each test case becomes its own CTest entry, listed when the tests run.
# RESOURCE_LOCK names something the tests hold alone (e.g. the game port).
# The test mains set QT_QPA_PLATFORM, DV_BIN_DIR and DV_SOURCE_DIR (see
# tests/support), since CTest properties cannot carry a list of variables here.
function(dv_add_test target)
  cmake_parse_arguments(ARG "" "MAIN;TIMEOUT;RESOURCE_LOCK" "SOURCES;LINKS;LABELS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN core)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} dv_test_main_${ARG_MAIN} GTest::gtest GTest::gmock)
  dv_target_defaults(${target})
  add_dependencies(${target} dv_data)
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES ${properties})
  if("core" IN_LIST ARG_LABELS OR "net" IN_LIST ARG_LABELS)
    dv_add_sanitized_test(${target})
  endif()
endfunction()

# The sanitizer pass runs the tests labelled "core" or "net" and builds only
# them, through this target.
function(dv_add_sanitized_test target)
  if(NOT TARGET dv_sanitized_tests)
    add_custom_target(dv_sanitized_tests)
  endif()
  add_dependencies(dv_sanitized_tests ${target})
endfunction()

# The protocol library and the cores must stay free of widgets and sockets.
set_property(GLOBAL PROPERTY DV_PURE_TARGETS "")
function(dv_mark_pure target)
  set_property(GLOBAL APPEND PROPERTY DV_PURE_TARGETS ${target})
endfunction()

# Shells that run without a display may use sockets but no widgets or Gui.
set_property(GLOBAL PROPERTY DV_WINDOWLESS_TARGETS "")
function(dv_mark_windowless target)
  set_property(GLOBAL APPEND PROPERTY DV_WINDOWLESS_TARGETS ${target})
endfunction()

# Fails the configure step when one of the targets reaches, through its own
# libraries, a library whose name matches the pattern (Qt modules as
# "Qt6::Widgets", ours as "dv_shell").
function(dv_check_links targets forbidden)
  foreach(target IN LISTS targets)
    set(seen "")
    set(queue ${target})
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(links ${current} LINK_LIBRARIES)
      get_target_property(ilinks ${current} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS links ilinks)
        if(lib MATCHES "${forbidden}")
          message(FATAL_ERROR "${target} must not link ${lib} (through ${current})")
        endif()
        if(lib MATCHES "^dv_")
          list(APPEND queue ${lib})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# Fails the configure step when a source of one of the targets includes one
# of the headers (a pattern such as "QTimer|QElapsedTimer").
function(dv_check_includes targets forbidden)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      if(NOT EXISTS ${source})
        continue()
      endif()
      file(STRINGS ${source} hits REGEX "^#include <(${forbidden})>")
      if(hits)
        message(FATAL_ERROR "${target} must not have \"${hits}\" (in ${source})")
      endif()
    endforeach()
  endforeach()
endfunction()

# The cores get their timers and clock handed in (Timer.h), so neither the
# timer shell nor QTimer may reach them, though QTimer is Qt Core.
function(dv_check_layering)
  get_property(pure GLOBAL PROPERTY DV_PURE_TARGETS)
  dv_check_links("${pure}" "^Qt6?::(Widgets|Network|Multimedia)$|^dv_shell$")
  dv_check_includes("${pure}" "QTimer|QElapsedTimer")
  get_property(windowless GLOBAL PROPERTY DV_WINDOWLESS_TARGETS)
  dv_check_links("${windowless}" "^Qt6?::(Widgets|Gui|Multimedia)$")
endfunction()
