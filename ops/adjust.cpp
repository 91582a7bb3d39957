#include "ops/adjust.h"
