#include "prefs/preferences.h"
