/*
 * Fills the table of OpenGL function pointers by name, either through a caller's resolver or from
 * the system library. loadSystemLibrary opens the library once, then passes load a small lambda
 * whose context is this table, so those lookups end in systemSymbol.
 */
#include "render/gl_api.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace render {

bool GlApi::load(Resolver resolve, void* context) {
  missing_.clear();
// The stringised name is both the lookup key and the report; a later miss leaves the first name in
// place.
#define SAVER_GL_RESOLVE(fn)                                                  \
  fn = reinterpret_cast<decltype(fn)>(resolve(#fn, context));                 \
  if (!fn && missing_.empty()) missing_ = #fn;
  SAVER_GL_FUNCTIONS(SAVER_GL_RESOLVE)
#undef SAVER_GL_RESOLVE
  return missing_.empty();
}

void* GlApi::systemSymbol(const char* name) const {
  if (!library_) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name));
#else
  return dlsym(library_, name);
#endif
}

bool GlApi::loadSystemLibrary() {
  if (!library_) {
#if defined(_WIN32)
    library_ = LoadLibraryA("opengl32.dll");
#else
    library_ = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library_) library_ = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
#endif
  }
  if (!library_) {
    missing_ = "the OpenGL library";
    return false;
  }
  return load([](const char* name, void* self) { return static_cast<GlApi*>(self)->systemSymbol(name); }, this);
}

GlApi::~GlApi() {
  // The library stays loaded: a context made from it may outlive this table.
}

}  // namespace render
