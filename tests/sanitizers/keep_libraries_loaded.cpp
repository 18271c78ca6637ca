// Linked into every program of the asan tree only.  Mesa unloads its
// driver when the last display closes; what the driver still holds then is
// reported as leaked from an "<unknown module>", which no suppression can
// name.  Keeping every library mapped until exit lets each report name its
// library, so the suppressions stay scoped to Mesa's driver and the
// program's own leaks are still reported.
#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }
