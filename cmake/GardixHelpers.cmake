# Adds each listed folder (or, without a list, each immediate subfolder)
# that holds a CMakeLists.txt. Folders named in GARDIX_SKIP_DIRS (paths from
# the top of the tree) are left out: a developer can build one part while
# another is being rewritten.
function(gardix_add_subdirectories)
  set(dirs ${ARGN})
  if(NOT dirs)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    set(dirs ${children})
  endif()
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt AND NOT rel IN_LIST GARDIX_SKIP_DIRS)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The property with which a GoogleTest case that skips (GTEST_SKIP) shows as
# skipped in ctest's summary, not as passed; for every gtest_discover_tests.
set(GARDIX_TEST_SKIPS SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# gardix_add_test(<name> SOURCES ... [LIBS ...] [DATABASE] [GUI] [SERIAL])
# One GoogleTest executable; its cases run under ctest without a display.
# The shared test main (tests/support) makes the application object before
# the first case: a QCoreApplication, or with GUI a QApplication on the
# offscreen platform, for cases that show windows.
# DATABASE: the cases need the template database that the run builds once
# (tests/support's TemplateDatabase finds it).
# SERIAL: the cases time a line in milliseconds, so they run while no other test runs.
function(gardix_add_test name)
  cmake_parse_arguments(T "DATABASE;GUI;SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main gardix_testmain_gui)
  else()
    set(main gardix_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${main} GTest::gtest GTest::gmock)
  set(props ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION ${GARDIX_TEST_ENGINE_LOCKS}
      ${GARDIX_TEST_SKIPS})
  if(T_DATABASE)
    list(APPEND props FIXTURES_REQUIRED gardix_template_db)
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ${props})
endfunction()

# gardix_host_library(<target> [STAYS_LOADED])
# A shared library that a host program loads at run time: only its exports
# are its face, and its own copies of the platform code must not clash with
# the host's. STAYS_LOADED: it also stays mapped once loaded (the Qt types
# it registers must outlive the host's unloading it) and may leave no symbol
# unresolved.
function(gardix_host_library target)
  cmake_parse_arguments(H "STAYS_LOADED" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  if(H_STAYS_LOADED)
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,nodelete)
  endif()
endfunction()
