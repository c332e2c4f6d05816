// LeakSanitizer builds: PoCL's compiler (LLVM) keeps allocations for the life of the process when
// it compiles a program, GDAL and Exiv2 (which OpenCV's image codecs load) keep per-thread
// buffers, GLib, SRT and libusb (which OpenCV's video input loads) keep their per-thread and global
// state, and the dynamic loader keeps its scope list of libraries opened at run time; they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:libclang-cpp\nleak:libpocl\nleak:libgdal\nleak:libexiv2\nleak:libglib-2.0\nleak:libsrt\nleak:libusb\nleak:add_to_global_resize\n";
}

// LeakSanitizer crashes while walking the dynamic thread-local storage of the LLVM libraries that
// PoCL loads to compile a program (a fault inside the sanitizer's tracer, not a leak). Thread-local
// storage is not scanned in these programs, and the list of suppressed leaks is not printed (the
// programs' own error output is checked).
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
