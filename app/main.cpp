#include "app/pictorn_app.h"

wxIMPLEMENT_APP(PictornApp);
