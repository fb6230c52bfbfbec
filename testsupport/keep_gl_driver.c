/* A stand-in for Mesa's software GL driver (swrast_dri.so) that keeps the real one loaded to the
 * end of the process: Mesa's loader opens this file, asks it for the driver's extensions, and it
 * opens the real driver never to be unloaded (RTLD_NODELETE) and hands over the real answer.
 *
 * The desktop tests built with AddressSanitizer point Mesa's loader at it (LIBGL_DRIVERS_PATH, see
 * desktop_session.h). The real driver keeps a few hundred strings for as long as it is loaded and
 * does not free them when it is unloaded at the program's end; LeakSanitizer's check comes after
 * that and reports them with no module left to name. Kept loaded, the strings stay reachable from
 * the driver and nothing is reported; no suppression is needed, so no leak of ours can hide.
 *
 * Built without the sanitizers: a process that is not instrumented (the web engine's helper) may
 * load it too. */

#include <dlfcn.h>
#include <stddef.h>

__attribute__((visibility("default"))) const void* __driDriverGetExtensions_swrast(void) {
    void* real = dlopen(QB_MESA_SWRAST_DRIVER, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (real == NULL) return NULL;
    const void* (*get)(void) = (const void* (*)(void))dlsym(real, "__driDriverGetExtensions_swrast");
    return get != NULL ? get() : NULL;
}
