// The craft's component is declared in its header; this file gives the
// class its place in the game image's build.
#include "Libraries/Game/player/PlayerBody.h"
