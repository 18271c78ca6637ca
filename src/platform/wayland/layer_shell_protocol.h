#pragma once
// The wlr layer shell's generated client header names a parameter
// "namespace", a C++ keyword.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
