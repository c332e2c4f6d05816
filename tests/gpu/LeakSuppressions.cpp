// LeakSanitizer builds: PoCL's compiler (LLVM) keeps allocations for the life of the process when
// it compiles a program; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:libclang-cpp\nleak:libpocl\n";
}
