// Linked into every program of the asan tree only, with
// keep_libraries_loaded.cpp.
//
// The runtime's own watch on __tls_get_addr guesses the extent of a
// library's thread-local block from sixteen bytes it expects in front of it.
// Our glibc allocates those blocks with malloc, so when a block happens to
// start 16 bytes into a page those bytes are the allocator's chunk header:
// the leak check at exit then scans a made-up range (its "start" is the
// block's allocation stack id, a small number) and the checker's own thread
// dies with "Tracer caught signal 11 ... LeakSanitizer has encountered a
// fatal error".  Which block lands there depends on the allocation history,
// so it struck about one saver run in a few hundred.  Without the watch the
// blocks are still scanned: the loader allocated them, and the leak check
// counts what the loader allocates as reachable and follows it.
// ASAN_OPTIONS in the environment still overrides this.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
