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

# One GoogleTest executable per test folder, registered with CTest.
function(sorvane_test area)
    cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _sources)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(test_${area} ${_sources})
    target_include_directories(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_${area} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(test_${area} PRIVATE
        SORVANE_BINARY="${PROJECT_BINARY_DIR}/sorvane"
        SORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        SORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(test_${area} DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${area})
endfunction()
