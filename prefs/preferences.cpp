#include "prefs/preferences.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(Preferences, wxDialog);

wxWindowID ChoiceId(ColorMatching matching)
{
    switch (matching)
    {
    case kMatchRgb: return ID_MATCH_RGB;
    case kMatchLuv: return ID_MATCH_CIELUV;
    case kMatchLab: return ID_MATCH_CIELAB;
    }
    return 10100 + static_cast<int>(matching);
}

wxWindowID ChoiceId(DitherMethod dither)
{
    switch (dither)
    {
    case kDitherNone: return ID_DITHER_NONE;
    case kDitherFloydSteinberg: return ID_DITHER_FLOYD_STEINBERG;
    case kDitherStucki: return ID_DITHER_STUCKI;
    case kDitherFine: return ID_DITHER_FINE;
    case kDitherOrdered: return ID_DITHER_ORDERED;
    case kDitherOptimized: return ID_DITHER_OPTIMIZED;
    }
    return 10200 + static_cast<int>(dither);
}

wxBEGIN_EVENT_TABLE(Preferences, wxDialog)
    EVT_SPINCTRL(ID_JPEG_QUALITY, Preferences::OnJpegQualityUpdated)
    EVT_TEXT_ENTER(ID_JPEG_QUALITY, Preferences::OnNumberEntered)
    EVT_TEXT_ENTER(ID_DITHER_AMOUNT, Preferences::OnNumberEntered)
    EVT_CHECKBOX(ID_KEEP_EXACT, Preferences::OnKeepExactClicked)
    EVT_SPINCTRL(ID_DITHER_AMOUNT, Preferences::OnDitherAmountUpdated)
    EVT_BUTTON(wxID_OK, Preferences::OnOkClick)
    EVT_BUTTON(wxID_CANCEL, Preferences::OnCancelClick)
wxEND_EVENT_TABLE()

Preferences::Preferences() = default;

Preferences::Preferences(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

Preferences::~Preferences() = default;

bool Preferences::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Keep the dialog's command events (radio ids 10000/10001 among them)
    // away from the main window's command table.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;

    CreateControls();
    // Open at the size that fits the controls, and never smaller.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void Preferences::CreateControls()
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(dialogSizer);

    // JPEG quality row.
    auto* qualityRow = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(qualityRow, 0, wxALIGN_LEFT | wxALL, 5);

    auto* qualityLabel = new wxStaticText(this, wxID_STATIC, _("JPEG quality"));
    qualityRow->Add(qualityLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

#ifdef __WXGTK3__
    // GTK 3 puts the - and + buttons beside the text; at 50 pixels they are
    // cut off, so let the toolkit fit the control to three digits.
    const wxSize spinSize = wxDefaultSize;
#else
    const wxSize spinSize(50, -1);
#endif
    qualitySpin = new wxSpinCtrl(this, ID_JPEG_QUALITY, "85", wxDefaultPosition, spinSize,
                                 wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 0, 100, 85);
    const wxString qualityTip = _("Image quality (0 = poor, 100 = excellent)");
    qualitySpin->SetToolTip(qualityTip);
    qualitySpin->SetHelpText(qualityTip);
    qualityRow->Add(qualitySpin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Builds a heading with an indented column of choices under it. The
    // choices sizer of the diffusion group sits closer to its heading than
    // the matching group's, hence the border argument.
    auto addGroup = [&](const wxString& heading, int choicesBorder) {
        auto* group = new wxBoxSizer(wxVERTICAL);
        dialogSizer->Add(group, 0, wxALIGN_LEFT | wxALL, 5);

        auto* headingText = new wxStaticText(this, wxID_STATIC, heading);
        group->Add(headingText, 0, wxALIGN_LEFT | wxALL, 2);

        auto* indentRow = new wxBoxSizer(wxHORIZONTAL);
        group->Add(indentRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        indentRow->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        auto* choices = new wxBoxSizer(wxVERTICAL);
        indentRow->Add(choices, 0, wxALIGN_CENTER_VERTICAL | wxALL, choicesBorder);
        return choices;
    };
    auto addChoice = [this](wxBoxSizer* choices, wxWindowID id, const wxString& label, long style, bool selected,
                            const wxString& tip) {
        auto* button = new wxRadioButton(this, id, label, wxDefaultPosition, wxDefaultSize, style);
        button->SetValue(selected);
        button->SetToolTip(tip);
        button->SetHelpText(tip);
        choices->Add(button, 0, wxALIGN_LEFT | wxALL, 2);
        return button;
    };

    // A group's buttons, one for each mode of its table, the default on.
    // Choosing one sets the working copy.
    auto addChoices = [&](wxBoxSizer* choices, const auto* modes, size_t count, auto chosen, auto& value,
                          std::vector<wxRadioButton*>& buttons) {
        for (size_t i = 0; i < count; ++i)
        {
            const auto mode = modes[i].value;
            buttons.push_back(addChoice(choices, ChoiceId(mode), wxGetTranslation(modes[i].label),
                                        i == 0 ? wxRB_GROUP : 0, mode == chosen, wxGetTranslation(modes[i].help)));
            buttons.back()->Bind(wxEVT_RADIOBUTTON, [&value, mode](wxCommandEvent&) { value = mode; });
        }
    };
    addChoices(addGroup(_("Color matching:"), 5), kMatchingModes, kMatchingModeCount, kDefaultColorMatching, matching,
               matchButtons);
    // Error diffusion: a second group, so its buttons do not switch the
    // matching buttons off.
    addChoices(addGroup(_("Error diffusion:"), 2), kDitherModes, kDitherModeCount, kDefaultDitherMethod, dither,
               ditherButtons);

    // How much of the error the diffusion passes on.
    auto* amountRow = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(amountRow, 0, wxALIGN_LEFT | wxALL, 5);
    amountRow->Add(new wxStaticText(this, wxID_STATIC, _("Diffusion amount")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    amountSpin = new wxSpinCtrl(this, ID_DITHER_AMOUNT, wxString::Format("%d", kDefaultDitherAmount), wxDefaultPosition,
                                spinSize, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, ReduceSettings::kMinDitherAmount,
                                ReduceSettings::kMaxDitherAmount, kDefaultDitherAmount);
    const wxString amountTip = _("How much of each pixel's color error the diffusion passes on (0 = none, 100 = all)");
    amountSpin->SetToolTip(amountTip);
    amountSpin->SetHelpText(amountTip);
    amountRow->Add(amountSpin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    amountRow->Add(new wxStaticText(this, wxID_STATIC, "%"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    keepExactBox = new wxCheckBox(this, ID_KEEP_EXACT, _("Keep exact colors"));
    const wxString keepTip = _("Pixels that already have a free palette color keep it, and pass no error on");
    keepExactBox->SetToolTip(keepTip);
    keepExactBox->SetHelpText(keepTip);
    dialogSizer->Add(keepExactBox, 0, wxALIGN_LEFT | wxALL, 10);

    // OK and Cancel in the platform's order.
    auto* buttons = new wxStdDialogButtonSizer;
    dialogSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
}

void Preferences::SetJpegQuality(int value)
{
    if (value < kMinJpegQuality || value > kMaxJpegQuality)
        value = kDefaultJpegQuality;
    quality = value;
    if (qualitySpin)
        qualitySpin->SetValue(wxString::Format("%d", value));
}

void Preferences::SetColorMatching(ColorMatching mode)
{
    matching = mode;
    for (size_t i = 0; i < matchButtons.size(); ++i)
        matchButtons[i]->SetValue(kMatchingModes[i].value == mode);
}

void Preferences::SetDitherMethod(DitherMethod method)
{
    dither = method;
    for (size_t i = 0; i < ditherButtons.size(); ++i)
        ditherButtons[i]->SetValue(kDitherModes[i].value == method);
}

void Preferences::SetKeepExact(bool keep)
{
    keepExact = keep;
    if (keepExactBox)
        keepExactBox->SetValue(keep);
}

void Preferences::SetDitherAmount(int percent)
{
    if (!ReduceSettings::IsDitherAmount(percent))
        percent = kDefaultDitherAmount;
    amount = percent;
    if (amountSpin)
        amountSpin->SetValue(percent);
}

void Preferences::OnKeepExactClicked(wxCommandEvent&)
{
    keepExact = keepExactBox->GetValue();
}

void Preferences::OnDitherAmountUpdated(wxSpinEvent&)
{
    amount = amountSpin->GetValue();
}

void Preferences::OnNumberEntered(wxCommandEvent&)
{
    // Enter in a number field presses the default button, OK, with the
    // number as it stands (Windows' spin fields would otherwise keep it).
    quality = qualitySpin->GetValue();
    amount = amountSpin->GetValue();
    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
    press.SetEventObject(FindWindow(wxID_OK));
    ProcessWindowEvent(press);
}

void Preferences::OnJpegQualityUpdated(wxSpinEvent&)
{
    quality = qualitySpin->GetValue();
}

// The dialog's own button handling ends the modal loop with the button's id.
void Preferences::OnOkClick(wxCommandEvent& event)
{
    event.Skip();
}

void Preferences::OnCancelClick(wxCommandEvent& event)
{
    event.Skip();
}

bool RunPreferencesDialog(wxWindow* parent, int& jpegQuality, ReduceSettings& reduce)
{
    Preferences dialog(parent, ID_PREFERENCES_DIALOG, _("Preferences"), wxDefaultPosition, wxSize(400, 300),
                       kPreferencesStyle);
    dialog.SetJpegQuality(jpegQuality);
    dialog.SetColorMatching(reduce.matching);
    dialog.SetDitherMethod(reduce.dither);
    dialog.SetKeepExact(reduce.keepExact);
    dialog.SetDitherAmount(reduce.ditherAmount);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    jpegQuality = dialog.GetJpegQuality();
    reduce.matching = dialog.GetColorMatching();
    reduce.dither = dialog.GetDitherMethod();
    reduce.keepExact = dialog.GetKeepExact();
    reduce.ditherAmount = dialog.GetDitherAmount();
    return true;
}
