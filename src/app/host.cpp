#include "app/host.h"
