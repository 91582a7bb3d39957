#include "app/status_bar.h"

#include "app/ids.h"

// Long paths lose their middle, not their end ("... not found"); the bar's
// tooltip holds the message whole.
StatusBar::StatusBar(wxWindow* parent)
    : wxStatusBar(parent, ID_STATUSBAR, wxST_SIZEGRIP | wxNO_BORDER | wxSTB_ELLIPSIZE_MIDDLE, "statusBar")
{
    SetFieldsCount(3);
    FitFields();
}

void StatusBar::ShowMessage(const StatusText& message)
{
    SetStatusText(message.text, 0);
    const wxString tip = message.whole.empty() ? message.text : message.whole;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(tip);
}

void StatusBar::ShowSize(const wxSize& size)
{
    SetStatusText(status::Size(size), 1);
}

void StatusBar::ShowZoom(int percent)
{
    SetStatusText(status::Zoom(percent), 2);
    FitFields();
}

void StatusBar::FitFields()
{
    // Field 0 carries paths and messages: it gets all the room the size and
    // zoom texts leave, which is most of a 480-pixel window.
    const int margin = 16;
    int widths[3] = {-1, 0, 0};
    for (int field = 1; field < 3; ++field)
    {
        const wxString text = GetStatusText(field);
        widths[field] = text.empty() ? margin : GetTextExtent(text).x + margin;
    }
    // The last field also holds the size grip, a square as high as the bar.
    widths[2] += GetSize().y;
    SetStatusWidths(3, widths);
}
