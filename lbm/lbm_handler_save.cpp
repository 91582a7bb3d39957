#include "lbm/lbm_handler.h"

bool LBMHandler::SaveFile(wxImage*, wxOutputStream&, bool)
{
    return false;
}
