# Build helpers shared by every folder of the project.
#
#   qb_add_library(name [STATIC] SOURCES ... [LINKS ...] [PRIVATE_LINKS ...] [INCLUDES ...])
#   qb_add_program(name SOURCES ... [LINKS ...])
#   qb_add_test(name SOURCES ... [LINKS ...] [HELPERS target...] [NO_DISCOVER]
#               [ENVIRONMENT_MODIFICATION op...])
#
# Libraries and programs land in the install tree build/dist/trade; tests in build/tests.

set(QB_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)

function(qb_apply_warnings target)
    target_compile_options(${target} PRIVATE ${QB_WARNINGS})
    if(QB_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A shared library also gets an OBJECT library `<name>_objects` with the same sources: a
# unit test that must reach hidden internals links `<name>_objects` instead of `<name>`
# (never both in one executable).
function(qb_add_library name)
    cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LINKS;PRIVATE_LINKS;INCLUDES" ${ARGN})
    if(ARG_STATIC)
        add_library(${name} STATIC ${ARG_SOURCES})
        qb_apply_warnings(${name})
        if(ARG_INCLUDES)
            target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
        endif()
        target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
        return()
    endif()
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    qb_apply_warnings(${name}_objects)
    if(ARG_INCLUDES)
        target_include_directories(${name}_objects PUBLIC ${ARG_INCLUDES})
    endif()
    target_link_libraries(${name}_objects PUBLIC ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
    if(ARG_INCLUDES)
        target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    install(TARGETS ${name} LIBRARY DESTINATION trade)
endfunction()

function(qb_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    qb_apply_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    install(TARGETS ${name} RUNTIME DESTINATION trade)
endfunction()

# The tests' own code at -O0 where QB_OPTIMIZE_TESTS is off.
function(qb_apply_test_optimization target)
    if(NOT QB_OPTIMIZE_TESTS)
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()

# The limit of one test case, in seconds; the sanitizer builds give more (their checks make some
# road tests many times slower).
set(QB_TEST_TIMEOUT 120 CACHE STRING "Time limit of one test case in seconds")

# For tests whose process, or a program they start, runs Qt WebEngine: its Chromium frees some
# objects with a sized delete of another type's size, inside the library (not built with the
# sanitizer), which AddressSanitizer takes for a fault of the program. Only these processes leave
# that one check out; every other check stays on in them.
set(QB_WEBENGINE_ASAN_OPTIONS "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")

# When the test cases of a test executable are listed for ctest: POST_BUILD right after its link,
# as a step of the build (in parallel with the rest of it); PRE_TEST when ctest starts, one
# executable after another (minutes for the sanitizer builds, whose programs start slowly).
set(QB_TEST_DISCOVERY POST_BUILD CACHE STRING "When test cases are listed: POST_BUILD or PRE_TEST")
set_property(CACHE QB_TEST_DISCOVERY PROPERTY STRINGS POST_BUILD PRE_TEST)

# A test executable; every TEST of it runs as its own ctest case (own process, own
# session, registry and temporary root, see testsupport), so `ctest -j` is safe. TIMEOUT gives
# its cases a longer limit than QB_TEST_TIMEOUT (the cases are found only when listed, so a
# limit set on them afterwards would not hold). ENVIRONMENT_MODIFICATION reaches every case of
# the test the same way (ctest's property of that name), and so does RESOURCE_LOCK: cases that
# name the same lock never run at the same time (for a file of the build's shared installation
# folders that a case's own process writes and no folder of its own can stand in for).
function(qb_add_test name)
    cmake_parse_arguments(ARG "NO_DISCOVER" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LINKS;HELPERS;ENVIRONMENT_MODIFICATION"
        ${ARGN})
    if(NOT QB_BUILD_TESTS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    qb_apply_warnings(${name})
    qb_apply_test_optimization(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} qb_testmain GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        BUILD_WITH_INSTALL_RPATH OFF
        BUILD_RPATH "${QB_TRADE_DIR}")
    if(ARG_HELPERS)
        add_dependencies(${name} ${ARG_HELPERS})
    endif()
    # ctest starts each case through qbtest_launch (testsupport), which sets up the case's isolated
    # world before the program loads; a program started by hand sets it up itself and starts again.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/tests/qbtest_launch)
    add_dependencies(${name} qbtest_launch)
    set(timeout ${QB_TEST_TIMEOUT})
    if(ARG_TIMEOUT AND ARG_TIMEOUT GREATER timeout)
        set(timeout ${ARG_TIMEOUT})
    endif()
    set(properties)
    if(ARG_ENVIRONMENT_MODIFICATION)
        set(properties ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    if(ARG_NO_DISCOVER)
        add_test(NAME ${name} COMMAND ${name})
        if(ARG_TIMEOUT)
            set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
        endif()
        if(properties)
            set_tests_properties(${name} PROPERTIES ${properties})
        endif()
    else()
        # The cases are listed as the program is linked; in the CI's background builds, at the
        # lowest priority beside the tests, a sanitizer program waited over a minute for a
        # processor to list them, which failed the build.
        gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE ${QB_TEST_DISCOVERY}
            DISCOVERY_TIMEOUT 900
            PROPERTIES TIMEOUT ${timeout} ${properties})
    endif()
endfunction()

# A small program that tests start as a child process; it lives beside the tests.
function(qb_add_test_helper name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT QB_BUILD_TESTS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    qb_apply_warnings(${name})
    qb_apply_test_optimization(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        BUILD_WITH_INSTALL_RPATH OFF
        BUILD_RPATH "${QB_TRADE_DIR}")
endfunction()
