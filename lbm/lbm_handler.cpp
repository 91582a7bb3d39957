#include "lbm/lbm_handler.h"

wxIMPLEMENT_DYNAMIC_CLASS(LBMHandler, wxImageHandler);

LBMHandler::LBMHandler()
{
    m_name = "LBM file";
    m_extension = "lbm";
    m_type = wxBITMAP_TYPE_IFF;
    m_mime = "image/x-iff";
}

bool LBMHandler::LoadFile(wxImage*, wxInputStream&, bool, int)
{
    return false;
}

bool LBMHandler::DoCanRead(wxInputStream&)
{
    return false;
}
