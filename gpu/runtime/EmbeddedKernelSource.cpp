// The preprocessed kernel source, assembled into the module as one read-only container: the text
// without a terminating zero, followed at once by its length as a little-endian 32-bit integer.
// KORVELL_KERNEL_SOURCE_FILE is the absolute path of the preprocessed text (gpu/CMakeLists.txt),
// a dependency of this object. ccache never caches a file with .incbin, so a changed kernel text
// always reaches the module.

#ifndef KORVELL_KERNEL_SOURCE_FILE
#error "KORVELL_KERNEL_SOURCE_FILE must name the preprocessed kernel source"
#endif

__asm__(".section .rodata.korvell_kernel_source,\"a\",@progbits\n"
        ".global korvell_kernel_source\n"
        ".hidden korvell_kernel_source\n"
        ".global korvell_kernel_source_length\n"
        ".hidden korvell_kernel_source_length\n"
        "korvell_kernel_source:\n"
        ".incbin \"" KORVELL_KERNEL_SOURCE_FILE "\"\n"
        "korvell_kernel_source_length:\n"
        ".4byte korvell_kernel_source_length - korvell_kernel_source\n"
        ".previous\n");
