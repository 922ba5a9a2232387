// The desktop: the work has a thread of its own or the window waits; nothing to do.
#include "platform/breath/breath.h"

namespace fw::breath {

void LetPageBreathe() {}
void TurnBegun() {}

}  // namespace fw::breath
