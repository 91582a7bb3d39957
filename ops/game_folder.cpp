#include "ops/game_folder.h"
