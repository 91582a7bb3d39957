#include "ops/color_space.h"
