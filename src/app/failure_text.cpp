/*
 * Turns a caught exception into a sentence for the user: the program's own error types supply
 * their text, while memory shortage and the rest get set sentences.
 */
#include "app/failure_text.h"

#include <cstdio>
#include <new>

#include "app/host.h"
#include "render/renderer.h"
#include "scene/loader.h"
#include "settings/settings.h"

namespace app {

std::string failureMessage(const std::exception& e, std::string_view during) {
  if (dynamic_cast<const settings::SettingsError*>(&e) || dynamic_cast<const scene::SceneError*>(&e) ||
      dynamic_cast<const render::GlVersionError*>(&e) || dynamic_cast<const HostError*>(&e))
    return e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "There was not enough memory while " + std::string(during) + ".";
  // The exception's own text goes to stderr only. The precision bounds the output because a
  // string_view need not end in a null.
  std::fprintf(stderr, "Internal error while %.*s: %s\n", int(during.size()), during.data(), e.what());
  return unknownFailureMessage(during);
}

std::string unknownFailureMessage(std::string_view during) {
  return "The saver met an internal error while " + std::string(during) + ".";
}

}  // namespace app
