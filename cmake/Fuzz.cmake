# libFuzzer targets (clang only, preset "fuzz"). Every source of the build is
# instrumented for coverage and checked by AddressSanitizer and UBSan; each
# target runs for a bounded time from its seed corpus as a ctest entry, and a
# crash, a sanitizer report, a hang or a leak fails the test. libFuzzer
# leaves the failing input in build/fuzz/artifacts/.
set(LAUNCHER_FUZZ_SECONDS 8 CACHE STRING "How long each fuzz target runs in the tests")

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)

# launcher_fuzz_target(<name> SOURCES <file>... [LIBRARIES <target>...] CORPUS <seed folder>)
function(launcher_fuzz_target name)
    cmake_parse_arguments(FUZZ "" "CORPUS" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${FUZZ_SOURCES})
    target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # New inputs go to a folder of the build tree; the seeds stay as
    # committed.
    set(work ${CMAKE_BINARY_DIR}/corpus/${name})
    set(artifacts ${CMAKE_BINARY_DIR}/artifacts)
    file(MAKE_DIRECTORY ${work} ${artifacts})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${LAUNCHER_FUZZ_SECONDS} -timeout=10
                     -rss_limit_mb=2048 -print_final_stats=1
                     -artifact_prefix=${artifacts}/${name}- ${work} ${FUZZ_CORPUS})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1"
        TIMEOUT 120)
endfunction()
