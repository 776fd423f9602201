// The viewers' state record. Its constructor runs at start-up, when the
// viewers' own code is not loaded, so it is defined in a file of its own
// that stays with the program (tools/groups.txt).
#include "ui/viewer_state.h"

ViewerState viewer;
