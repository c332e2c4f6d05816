# korvell_add_library(<name> SOURCES ... [DEPS ...])
#   A static library of one source folder; includes resolve from the repository root
#   ("core/Error.h"), so a reader always sees where a header lives.
function(korvell_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE korvell_warnings)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# korvell_add_test(<name> SOURCES ... [DEPS ...] [KERNELS | BOTH_TEXTURE_STORAGES])
#   One GoogleTest program per source folder; each test case becomes a CTest test, run in its own
#   process and logging to its own file under build/test-logs/. Programs that run the kernel
#   program pass KERNELS: their tests start once the kernel_programs fixture has built it into the
#   tests' kernel cache. Programs that run kernels on textures pass BOTH_TEXTURE_STORAGES (which
#   implies KERNELS): their test cases run a second time with every texture an OpenCL image
#   (KORVELL_TEXTURE_STORAGE=image, names prefixed "image_storage."), so that the buffer storage of
#   CPU devices, the only devices CI has, and the image storage of graphics cards are both tested.
#   Every program carries the ThreadSanitizer suppressions of other libraries.
function(korvell_add_test name)
    cmake_parse_arguments(ARG "KERNELS;BOTH_TEXTURE_STORAGES" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/PerTestLog.cpp
                           ${PROJECT_SOURCE_DIR}/tests/support/ThreadSanitizerSuppressions.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main korvell_warnings)
    # Processes that compile one program into one emptied PoCL cache at once can abort inside
    # PoCL's compiler: they wait for the fixture, which builds it first.
    set(fixture "")
    if(ARG_KERNELS OR ARG_BOTH_TEXTURE_STORAGES)
        set(fixture FIXTURES_REQUIRED kernel_programs)
    endif()
    # One variable per property: a list value would lose its second element on the way through
    # the discovery script.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "KORVELL_LOGFILE=${CMAKE_BINARY_DIR}/test-logs/${name}.log" ${fixture})
    if(ARG_BOTH_TEXTURE_STORAGES)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "image_storage."
                             PROPERTIES
                             ENVIRONMENT "KORVELL_LOGFILE=${CMAKE_BINARY_DIR}/test-logs/${name}.image_storage.log"
                             ENVIRONMENT_MODIFICATION "KORVELL_TEXTURE_STORAGE=set:image"
                             ${fixture})
    endif()
endfunction()

# korvell_add_benchmark(<name> SOURCES ... [DEPS ...])
function(korvell_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main korvell_warnings)
endfunction()
