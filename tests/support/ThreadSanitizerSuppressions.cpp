// ThreadSanitizer builds (KORVELL_TSAN) report what happens inside other libraries that are not
// built with it, and these reports are not ours to mend:
// - GDAL, which OpenCV's image codecs load, takes two of its own mutexes in both orders while it
//   initialises its drivers on one thread;
// - TBB, the thread pool behind OpenCV's parallel loops (picture decoding), hands work between its
//   threads with atomics ThreadSanitizer does not see, so its own task memory looks raced.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\nrace:libtbb.so\n"; }
