#pragma once
// The key store of the current user on this host: the registry on Windows,
// a per-user file under $XDG_CONFIG_HOME (default ~/.config) elsewhere.

#include <memory>

#include "settings/key_store.h"

namespace settings {

std::unique_ptr<KeyStore> makeUserKeyStore();

}  // namespace settings
