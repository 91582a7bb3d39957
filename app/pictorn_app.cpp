#include "app/pictorn_app.h"
bool PictornApp::OnInit() { return true; }
