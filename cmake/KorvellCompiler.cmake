# Compiler settings shared by every target: warnings, ccache, sanitizers.

find_program(KORVELL_CCACHE ccache)
if(KORVELL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KORVELL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVELL_CCACHE})
endif()

add_library(korvell_warnings INTERFACE)
target_compile_options(korvell_warnings INTERFACE -Wall -Wextra)

if(KORVELL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
