#pragma once
// The OpenGL 1.1 entry points the renderer uses, resolved at run time.  A
// program links no GL library: when the system's library cannot be loaded,
// load() reports it and the caller draws nothing while the program goes on.

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#include <string>

namespace render {

#define SAVER_GL_FUNCTIONS(X)                                                                                  \
  X(glBegin) X(glEnd) X(glVertex3f) X(glVertex2f) X(glNormal3f) X(glTexCoord2f) X(glColor4f) X(glEnable)      \
  X(glDisable) X(glIsEnabled) X(glGetIntegerv) X(glGetFloatv) X(glGetString) X(glGetError) X(glHint)          \
  X(glClear) X(glClearColor) X(glClearDepth) X(glViewport) X(glMatrixMode) X(glLoadMatrixf) X(glLoadIdentity) \
  X(glPushMatrix) X(glPopMatrix) X(glDepthFunc) X(glDepthMask) X(glCullFace) X(glFrontFace) X(glShadeModel)    \
  X(glBlendFunc) X(glPolygonMode) X(glMaterialfv) X(glMaterialf) X(glLightfv) X(glLightf) X(glLightModelfv)    \
  X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexParameteri) X(glTexEnvi)        \
  X(glPixelStorei) X(glReadPixels) X(glFinish) X(glFlush) X(glGenLists) X(glNewList) X(glEndList)             \
  X(glCallList) X(glDeleteLists) X(glEnableClientState) X(glDisableClientState) X(glVertexPointer)            \
  X(glNormalPointer) X(glTexCoordPointer) X(glDrawArrays) X(glFogi) X(glFogf) X(glFogfv) X(glPointSize)

struct GlApi {
#define SAVER_GL_MEMBER(name) decltype(&::name) name = nullptr;
  SAVER_GL_FUNCTIONS(SAVER_GL_MEMBER)
#undef SAVER_GL_MEMBER

  using Resolver = void* (*)(const char* name, void* context);

  // Resolves every entry point through resolve; false (and the name of the
  // first one missing in missing()) when one cannot be found.
  bool load(Resolver resolve, void* context);
  // Loads the system's OpenGL library (opengl32.dll; libGL.so.1 or
  // libOpenGL.so.0) and resolves from it.  False when it cannot be loaded.
  bool loadSystemLibrary();
  // An entry point of the library loaded by loadSystemLibrary (for the
  // shells' wgl/glX calls), or nullptr.
  void* systemSymbol(const char* name) const;

  bool loaded() const { return glBegin != nullptr && missing_.empty(); }
  const std::string& missing() const { return missing_; }

  GlApi() = default;
  GlApi(const GlApi&) = delete;
  GlApi& operator=(const GlApi&) = delete;
  ~GlApi();

 private:
  void* library_ = nullptr;
  std::string missing_;
};

}  // namespace render
