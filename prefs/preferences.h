// The Preferences dialog: edits working copies of the settings; the
// main window copies them back only when the dialog ends with OK.
#pragma once

#include <wx/dialog.h>
#include <wx/intl.h>

#include <vector>

#include "ops/reduce_settings.h"
#include "picture_files/image_files.h"

class wxCheckBox;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;

// Window ids of the dialog and its controls. 10000 and 10001 are also ids of
// the main window; the dialog blocks its command events from propagating, so
// they never meet.
enum
{
    ID_DITHER_NONE = 10000,
    ID_DITHER_FLOYD_STEINBERG = 10001,
    ID_PREFERENCES_DIALOG = 10032,
    ID_JPEG_QUALITY = 10033,
    ID_MATCH_RGB = 10034,
    ID_MATCH_CIELUV = 10035,
    ID_DITHER_STUCKI = 10036,
    ID_KEEP_EXACT = 10037,
    ID_DITHER_AMOUNT = 10038,
    ID_MATCH_CIELAB = 10039,
    ID_DITHER_FINE = 10040,
    ID_DITHER_ORDERED = 10041,
    ID_DITHER_OPTIMIZED = 10042,
};

// The radio button of each mode. A mode without an id of its own above gets
// one from 10100 on (matching) or 10200 on (diffusion), by its value.
wxWindowID ChoiceId(ColorMatching matching);
wxWindowID ChoiceId(DitherMethod dither);

constexpr long kPreferencesStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

class Preferences : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(Preferences);
    wxDECLARE_EVENT_TABLE();

public:
    Preferences();
    Preferences(wxWindow* parent, wxWindowID id = ID_PREFERENCES_DIALOG, const wxString& caption = _("Preferences"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kPreferencesStyle);
    ~Preferences() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_PREFERENCES_DIALOG, const wxString& caption = _("Preferences"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kPreferencesStyle);

    void CreateControls();

    // The setters update the working copy and what the controls show; they
    // raise no events.
    void SetJpegQuality(int quality);
    void SetColorMatching(ColorMatching mode);
    void SetDitherMethod(DitherMethod method);
    void SetKeepExact(bool keep);
    void SetDitherAmount(int percent);

    int GetJpegQuality() const { return quality; }
    ColorMatching GetColorMatching() const { return matching; }
    DitherMethod GetDitherMethod() const { return dither; }
    bool GetKeepExact() const { return keepExact; }
    int GetDitherAmount() const { return amount; }

    void OnJpegQualityUpdated(wxSpinEvent& event);
    void OnNumberEntered(wxCommandEvent& event);
    void OnKeepExactClicked(wxCommandEvent& event);
    void OnDitherAmountUpdated(wxSpinEvent& event);
    void OnOkClick(wxCommandEvent& event);
    void OnCancelClick(wxCommandEvent& event);

private:
    wxSpinCtrl* qualitySpin = nullptr;
    // The buttons of the modes, in the order of their tables.
    std::vector<wxRadioButton*> matchButtons;
    std::vector<wxRadioButton*> ditherButtons;
    wxCheckBox* keepExactBox = nullptr;
    wxSpinCtrl* amountSpin = nullptr;

    // Match what the controls show at creation until the setters run.
    int quality = kDefaultJpegQuality;
    ColorMatching matching = kDefaultColorMatching;
    DitherMethod dither = kDefaultDitherMethod;
    bool keepExact = false;
    int amount = kDefaultDitherAmount;
};

// The Preferences command: shows the dialog modally with the given settings
// and writes the edited values back only when the user pressed OK. Returns
// whether it did.
bool RunPreferencesDialog(wxWindow* parent, int& jpegQuality, ReduceSettings& reduce);
