#include "Libraries/UI/UIBehaviour.h"
