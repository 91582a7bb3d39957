#include "ops/game_palette.h"
