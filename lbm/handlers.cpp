#include "lbm/handlers.h"

#include <wx/image.h>
#include <wx/log.h>

#include "lbm/lbm_handler.h"

void AddStartupImageHandlers()
{
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
}

void RegisterAllImageHandlers()
{
    {
        // Handlers already in the list are dropped as duplicates by the
        // toolkit, which says so in debug messages nobody needs to see.
        wxLogNull quiet;
        wxInitAllImageHandlers();
    }
    // Our handler has the same type as the toolkit's IFF reader, so that one
    // must go first or ours would be discarded as a duplicate.
    wxImage::RemoveHandler("IFF file");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_IFF))
        wxImage::InsertHandler(new LBMHandler);
}
