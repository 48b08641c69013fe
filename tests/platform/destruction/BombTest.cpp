#include "DestructionTestSupport.h"
