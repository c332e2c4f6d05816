# Compiler settings shared by every target: warnings, ccache, sanitizers.

find_program(KORVELL_CCACHE ccache)
if(KORVELL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KORVELL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVELL_CCACHE})
endif()

add_library(korvell_warnings INTERFACE)
target_compile_options(korvell_warnings INTERFACE -Wall -Wextra)

if(KORVELL_SANITIZE)
    # GCC leaves float-to-integer conversions that overflow out of "undefined"; files and records
    # from other programs reach such conversions, so they are checked too.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
    add_compile_definitions(KORVELL_SANITIZE_BUILD)
endif()

if(KORVELL_TSAN)
    # ThreadSanitizer cannot share a process with AddressSanitizer.
    if(KORVELL_SANITIZE)
        message(FATAL_ERROR "KORVELL_TSAN and KORVELL_SANITIZE cannot be used together")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
