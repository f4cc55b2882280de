#include "sound/settings.h"

namespace skarnvale {

bool MouseSupport = false;

}  // namespace skarnvale
