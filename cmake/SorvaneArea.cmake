# One static library per subsystem folder, made of every .cpp in it, so that
# adding a file never means editing another folder's build script.
function(sorvane_area name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(_sources)
        add_library(sorvane_${name} STATIC ${_sources})
        target_include_directories(sorvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(sorvane_${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(sorvane_${name} INTERFACE)
        target_include_directories(sorvane_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(sorvane_${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# One GoogleTest executable per test folder, registered with CTest. Each test carries its
# folder's label and one of three kinds, so that a run can pick what it has time for:
#   unit     no X server, no sound server, well under a second: runs with neither reachable,
#            so a test that quietly starts needing one fails instead of slowing the fast loop;
#   program  the real program or a real server, in the test environment (tests/env/run);
#   slow     program tests that take minutes: tables over many runs, kill rounds.
# PROGRAM and SLOW name test suites (parameterized ones by their suite name); every other
# suite of the folder is a unit suite.
function(sorvane_test area)
    cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;PROGRAM;SLOW" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _sources)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(_unit_timeout 60)
    # The sanitizer build runs the same tests several times slower (a table walking every
    # option through the dialog: 2 s plain, 87 s instrumented, alone on the machine).
    if(CMAKE_BUILD_TYPE STREQUAL "Asan")
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
        math(EXPR _unit_timeout "${_unit_timeout} * 3")
    endif()
    add_executable(test_${area} ${_sources})
    target_include_directories(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_${area} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(test_${area} PRIVATE
        SORVANE_BINARY="${PROJECT_BINARY_DIR}/sorvane"
        SORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        SORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}")
    # Every test command starts through the launcher that moves it into the environment CTest
    # gave it; this is the discovery's only hook for a launcher.
    set_target_properties(test_${area} PROPERTIES
        CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/env/slot)

    _sorvane_suite_filter(_program ${ARG_PROGRAM})
    _sorvane_suite_filter(_slow ${ARG_SLOW})
    set(_unit "")
    if(_program OR _slow)
        string(JOIN ":" _unit ${_program} ${_slow})
        set(_unit "-${_unit}")
    endif()
    _sorvane_discover(${area} unit "${_unit}" ${_unit_timeout}
        [=[ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;PULSE_SERVER=set:unix:/nonexistent"]=])
    if(_program)
        _sorvane_discover(${area} program "${_program}" ${ARG_TIMEOUT} "RESOURCE_GROUPS environment:1")
    endif()
    if(_slow)
        _sorvane_discover(${area} slow "${_slow}" ${ARG_TIMEOUT} "RESOURCE_GROUPS environment:1")
    endif()
endfunction()

# The gtest filter for whole suites, plain or parameterized (Instance/Suite.Test/N).
function(_sorvane_suite_filter out)
    set(_patterns "")
    foreach(_suite ${ARGN})
        list(APPEND _patterns "${_suite}.*" "*/${_suite}.*")
    endforeach()
    string(JOIN ":" _filter ${_patterns})
    set(${out} "${_filter}" PARENT_SCOPE)
endfunction()

# The discovered tests get their labels from a file CTest reads after them, because the
# discovery flattens list-valued properties.
function(_sorvane_discover area kind filter timeout extra)
    set(_list test_${area}_${kind})
    gtest_discover_tests(test_${area} DISCOVERY_MODE PRE_TEST TEST_FILTER "${filter}"
        TEST_LIST ${_list} PROPERTIES TIMEOUT ${timeout})
    set(_labels ${CMAKE_CURRENT_BINARY_DIR}/${_list}_labels.cmake)
    file(WRITE ${_labels} "if(${_list})\n"
        "    set_tests_properties(\${${_list}} PROPERTIES LABELS \"${area};${kind}\" ${extra})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels})
endfunction()
