// The input-colour LUTs, assembled into the module as one read-only block: the generator's
// output (eight containers back to back, each a 16-byte header and 65^3 RGBA floats) starting on
// a 16-byte boundary, then its end label. KORVELL_INPUT_LUTS_FILE is the absolute path of the
// generated file (framework/processor/CMakeLists.txt), a dependency of this object. ccache never
// caches a file with .incbin, so regenerated LUTs always reach the module.

#ifndef KORVELL_INPUT_LUTS_FILE
#error "KORVELL_INPUT_LUTS_FILE must name the generated LUT file"
#endif

__asm__(".section .rodata.korvell_input_luts,\"a\",@progbits\n"
        ".balign 16\n"
        ".global korvell_input_luts\n"
        ".hidden korvell_input_luts\n"
        ".global korvell_input_luts_end\n"
        ".hidden korvell_input_luts_end\n"
        "korvell_input_luts:\n"
        ".incbin \"" KORVELL_INPUT_LUTS_FILE "\"\n"
        "korvell_input_luts_end:\n"
        ".previous\n");
