// The main window's status bar: a message in field 0 that stands whole in a
// 480-pixel window, with the whole message (when it is longer) as the bar's
// tooltip; the picture's size in field 1 and the zoom in field 2.
#pragma once

#include <wx/statusbr.h>

#include "app/status_texts.h"

class StatusBar : public wxStatusBar
{
public:
    explicit StatusBar(wxWindow* parent);

    void ShowMessage(const StatusText& message);
    void ShowSize(const wxSize& size);
    void ShowZoom(int percent);

private:
    // Widens the size and zoom fields to their texts; the rest is field 0's.
    void FitFields();
};
