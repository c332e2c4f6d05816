// LeakSanitizer builds: PoCL's compiler (LLVM) keeps allocations for the life of the process when
// it compiles a program, GDAL (which OpenCV's image codecs load) keeps per-thread buffers, and
// the dynamic loader keeps its scope list of libraries opened at run time; they are not ours to
// free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:libclang-cpp\nleak:libpocl\nleak:libgdal\nleak:add_to_global_resize\n";
}

// LeakSanitizer crashes while walking the dynamic thread-local storage of the LLVM libraries that
// PoCL loads to compile a program (a fault inside the sanitizer's tracer, not a leak). Thread-local
// storage is not scanned in these programs.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
