# Helpers shared by every subsystem's CMakeLists.

# bellwick_tests(NAME LIBS...): one GoogleTest binary from <dir>/tests/*.cpp and the
# tests of any family sub-folder (<dir>/*/tests/*.cpp), registered with ctest.
# Every <dir>/tests/programs/*.cpp (and */tests/programs/*.cpp) becomes a small
# program of its own that the tests start as a child process; the test binary finds
# them through the BELLWICK_TEST_PROGRAMS compile definition.
function(bellwick_tests name)
  file(GLOB test_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*/tests/*.cpp)
  file(GLOB program_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/programs/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*/tests/programs/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  set(program_dir ${CMAKE_CURRENT_BINARY_DIR}/test-programs)
  add_executable(${name} ${test_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} platform_test_support GTest::gtest GTest::gmock platform_test_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE BELLWICK_TEST_PROGRAMS="${program_dir}"
                             BELLWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  foreach(source ${program_sources})
    get_filename_component(program ${source} NAME_WE)
    set(target ${name}_${program})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARGN} platform_test_support Threads::Threads)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${program}
                          RUNTIME_OUTPUT_DIRECTORY ${program_dir})
    add_dependencies(${name} ${target})
  endforeach()
  bellwick_discover_tests(${name} ${test_sources} ${program_sources})
endfunction()

# bellwick_discover_tests(TARGET SOURCES...): registers the tests of a GoogleTest binary with
# ctest. A binary whose tests start programs on a device (the sources start a child process or
# build a test program) gets the label "process": .ci/run runs those a second time at twice the
# cores' parallelism, where a test that does not wait for the state it checks fails. Each source
# is read again when it changes, so a test that starts starting programs is labelled at once.
function(bellwick_discover_tests name)
  set(labels "")
  foreach(source ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    if(source MATCHES "/programs/[^/]*\\.cpp$")
      set(labels process)
    else()
      file(STRINGS ${source} starts REGEX "ChildProcess|ToolProcess|run_tool|run_for_output|CreateProcessW|ShellExecuteEx")
      if(starts)
        set(labels process)
      endif()
    endif()
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS "${labels}")
endfunction()

# bellwick_sources(OUT) collects <dir>/*.cpp and the sources of its family sub-folders
# (<dir>/<family>/*.cpp; tests, benchmarks, fuzz targets and a program's entry in main/
# excluded). The paths are matched relative to <dir>, so a checkout that lies under a folder
# named tests, bench or fuzz still finds its sources.
function(bellwick_sources out)
  file(GLOB relative_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  list(FILTER relative_sources EXCLUDE REGEX "^(tests|bench|fuzz|main)/")
  list(TRANSFORM relative_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# bellwick_library(NAME DEPENDENCIES...): a static library of one subsystem folder, its
# sources collected by bellwick_sources, linking its dependencies publicly. A folder that
# has no sources yet gives an interface library, so the tree configures at every step.
function(bellwick_library name)
  bellwick_sources(sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
