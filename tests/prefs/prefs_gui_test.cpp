// The Preferences dialog driven as the user would: controls changed and the
// events they raise sent, then the dialog ended with OK or Cancel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cshelp.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/tooltip.h>

#include "prefs/preferences.h"

// Must come after the dialog's declaration so the specialisation below sees it.
#include <wx/testing.h>

// Lets a test act on the dialog in place of the user; the function's result
// is what ShowModal returns.
template <>
class wxExpectModal<Preferences> : public wxExpectModalBase<Preferences>
{
public:
    using Action = std::function<int(Preferences*)>;
    explicit wxExpectModal(Action action) : action(std::move(action)) {}

protected:
    int OnInvoked(Preferences* dialog) const override { return action(dialog); }

private:
    Action action;
};

namespace {

wxFrame* mainWindow = nullptr;

struct Settings
{
    int jpegQuality;
    int colorMatching;
    int ditherMethod;
    int keepExact = 0;
    int ditherAmount = 100;
};

// The Preferences command on the settings, written as numbers for the tables.
bool RunPreferences(Settings& s)
{
    ReduceSettings reduce;
    reduce.matching = s.colorMatching == 0 ? kMatchRgb : kMatchLuv;
    reduce.dither = static_cast<DitherMethod>(s.ditherMethod);
    reduce.keepExact = s.keepExact != 0;
    reduce.ditherAmount = s.ditherAmount;
    const bool accepted = RunPreferencesDialog(mainWindow, s.jpegQuality, reduce);
    s.colorMatching = reduce.matching;
    s.ditherMethod = reduce.dither;
    s.keepExact = reduce.keepExact;
    s.ditherAmount = reduce.ditherAmount;
    return accepted;
}

template <class T>
T* Control(wxWindow* dialog, int id)
{
    T* control = dynamic_cast<T*>(dialog->FindWindow(id));
    EXPECT_NE(control, nullptr) << "no control with id " << id;
    return control;
}

// Selecting a radio button: it turns on and raises its selection event.
void ClickRadio(Preferences* dialog, int id)
{
    wxRadioButton* button = Control<wxRadioButton>(dialog, id);
    if (!button)
        return;
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(button);
    event.SetInt(1);
    button->ProcessWindowEvent(event);
}

// Changing the spin control: its value changes and it reports the change.
void SpinTo(Preferences* dialog, int value)
{
    wxSpinCtrl* spin = Control<wxSpinCtrl>(dialog, ID_JPEG_QUALITY);
    if (!spin)
        return;
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, ID_JPEG_QUALITY);
    event.SetEventObject(spin);
    event.SetPosition(value);
    spin->ProcessWindowEvent(event);
}

// What the controls show, in the settings' own numbers.
Settings Shown(Preferences* dialog)
{
    Settings shown{-1, -1, -1};
    auto on = [dialog](int id) {
        wxRadioButton* button = Control<wxRadioButton>(dialog, id);
        return button && button->GetValue();
    };
    if (wxSpinCtrl* spin = Control<wxSpinCtrl>(dialog, ID_JPEG_QUALITY))
        shown.jpegQuality = spin->GetValue();
    EXPECT_NE(on(ID_MATCH_RGB), on(ID_MATCH_CIELUV)) << "exactly one matching button must be on";
    shown.colorMatching = on(ID_MATCH_CIELUV) ? 1 : 0;
    EXPECT_EQ(on(ID_DITHER_NONE) + on(ID_DITHER_FLOYD_STEINBERG) + on(ID_DITHER_STUCKI) + on(ID_DITHER_OPTIMIZED), 1)
        << "exactly one diffusion button must be on";
    shown.ditherMethod = on(ID_DITHER_OPTIMIZED)         ? kDitherOptimized
                         : on(ID_DITHER_STUCKI)          ? 3
                         : on(ID_DITHER_FLOYD_STEINBERG) ? 1
                                                         : 0;
    if (wxCheckBox* box = Control<wxCheckBox>(dialog, ID_KEEP_EXACT))
        shown.keepExact = box->GetValue();
    if (wxSpinCtrl* spin = Control<wxSpinCtrl>(dialog, ID_DITHER_AMOUNT))
        shown.ditherAmount = spin->GetValue();
    return shown;
}

// Runs the Preferences command with the given settings; `act` plays the user
// and returns how the dialog ends.
bool RunWith(Settings& s, std::function<int(Preferences*)> act)
{
    bool accepted = false;
    wxTEST_DIALOG(accepted = RunPreferences(s), wxExpectModal<Preferences>(std::move(act)));
    return accepted;
}

void ExpectSettings(const Settings& actual, const Settings& expected)
{
    EXPECT_EQ(actual.jpegQuality, expected.jpegQuality);
    EXPECT_EQ(actual.colorMatching, expected.colorMatching);
    EXPECT_EQ(actual.ditherMethod, expected.ditherMethod);
    EXPECT_EQ(actual.keepExact, expected.keepExact);
    EXPECT_EQ(actual.ditherAmount, expected.ditherAmount);
}

TEST(PreferencesDialog, IsCreatedWithItsControlsAndDefaults)
{
    std::unique_ptr<wxObject> object(wxCreateDynamicObject("Preferences"));
    auto* dialog = dynamic_cast<Preferences*>(object.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Create(mainWindow, ID_PREFERENCES_DIALOG, "Preferences", wxDefaultPosition, wxSize(400, 300),
                               kPreferencesStyle));
    object.release(); // the window now belongs to the toolkit

    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetId(), ID_PREFERENCES_DIALOG);
    EXPECT_TRUE(dialog->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(wxID_OK));
    // Fitted to the controls rather than the 400 by 300 asked for, and no smaller.
    EXPECT_EQ(dialog->GetSize(), dialog->GetMinSize());
    EXPECT_NE(dialog->GetSize(), wxSize(400, 300));

    const Settings shown = Shown(dialog);
    ExpectSettings(shown, {85, 1, 3});
    ExpectSettings({dialog->GetJpegQuality(), dialog->GetColorMatching(), dialog->GetDitherMethod()}, {85, 1, 3});

    wxSpinCtrl* spin = Control<wxSpinCtrl>(dialog, ID_JPEG_QUALITY);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetMin(), 0);
    EXPECT_EQ(spin->GetMax(), 100);

    struct Expected
    {
        int id;
        const char* label;
        const char* tip;
    };
    const Expected controls[] = {
        {ID_JPEG_QUALITY, nullptr, "Image quality (0 = poor, 100 = excellent)"},
        {ID_MATCH_RGB, "RGB", "Use RGB color cube"},
        {ID_MATCH_CIELUV, "CIELUV", "Use CIE L*u*v* color space"},
        {ID_DITHER_NONE, "None", "No error diffusion dithering will be used"},
        {ID_DITHER_FLOYD_STEINBERG, "Floyd-Steinberg", "Use Floyd-Steinberg error diffusion for color dithering"},
        {ID_DITHER_STUCKI, "Stucki", "Use Stucki error diffusion for color dithering"},
        {ID_DITHER_OPTIMIZED, "Optimized",
         "Search for the colors that look nearest from a distance, starting from Floyd-Steinberg (slower)"},
        {ID_DITHER_AMOUNT, nullptr,
         "How much of each pixel's color error the diffusion passes on (0 = none, 100 = all)"},
        {ID_KEEP_EXACT, "Keep exact colors",
         "Pixels that already have a free palette color keep it, and pass no error on"},
        {wxID_OK, "&OK", nullptr},
        {wxID_CANCEL, "&Cancel", nullptr},
    };
    for (const Expected& e : controls)
    {
        SCOPED_TRACE(e.id);
        wxWindow* control = dialog->FindWindow(e.id);
        ASSERT_NE(control, nullptr);
        if (e.label)
        {
            EXPECT_EQ(control->GetLabel(), e.label);
        }
        wxToolTip* tip = control->GetToolTip();
        if (e.tip)
        {
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(tip->GetTip(), e.tip);
            EXPECT_EQ(control->GetHelpText(), e.tip);
        }
        else
        {
            EXPECT_EQ(tip, nullptr);
        }
    }
    // The radio buttons form two groups: the diffusion group starts anew.
    EXPECT_TRUE(dialog->FindWindow(ID_MATCH_RGB)->HasFlag(wxRB_GROUP));
    EXPECT_TRUE(dialog->FindWindow(ID_DITHER_NONE)->HasFlag(wxRB_GROUP));

    // The three headings, in order.
    std::vector<wxString> headings;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            headings.push_back(text->GetLabel());
    EXPECT_EQ(headings,
              (std::vector<wxString>{"JPEG quality", "Color matching:", "Error diffusion:", "Diffusion amount", "%"}));
    wxSpinCtrl* amount = Control<wxSpinCtrl>(dialog, ID_DITHER_AMOUNT);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetMin(), 0);
    EXPECT_EQ(amount->GetMax(), 100);

    dialog->Destroy();
}

TEST(PreferencesDialog, OpensWithTheSettingsAndOkWithoutChangesKeepsThem)
{
    const Settings cases[] = {{85, 1, 3}, {0, 0, 0}, {100, 0, 1}, {40, 1, 0}, {85, 1, 3, 1, 0}, {85, 1, 1, 0, 37}};
    for (const Settings& start : cases)
    {
        SCOPED_TRACE(start.jpegQuality);
        Settings s = start;
        Settings shown{};
        EXPECT_TRUE(RunWith(s, [&](Preferences* dialog) {
            shown = Shown(dialog);
            return wxID_OK;
        }));
        ExpectSettings(shown, start);
        ExpectSettings(s, start);
    }
}

TEST(PreferencesDialog, CancelKeepsTheSettingsAndTheNextOpeningShowsThem)
{
    Settings s{85, 1, 3};
    EXPECT_FALSE(RunWith(s, [](Preferences* dialog) {
        SpinTo(dialog, 10);
        ClickRadio(dialog, ID_MATCH_RGB);
        ClickRadio(dialog, ID_DITHER_NONE);
        EXPECT_EQ(dialog->GetJpegQuality(), 10);
        EXPECT_EQ(dialog->GetColorMatching(), 0);
        EXPECT_EQ(dialog->GetDitherMethod(), 0);
        return wxID_CANCEL;
    }));
    ExpectSettings(s, {85, 1, 3});

    Settings shown{};
    RunWith(s, [&](Preferences* dialog) {
        shown = Shown(dialog);
        return wxID_CANCEL;
    });
    ExpectSettings(shown, {85, 1, 3});
}

TEST(PreferencesDialog, EachChoiceStoresItsValueOnOk)
{
    struct Case
    {
        int button;
        Settings start;
        Settings expected;
    };
    const Case cases[] = {
        {ID_MATCH_RGB, {85, 1, 3}, {85, 0, 3}},     {ID_MATCH_CIELUV, {85, 0, 3}, {85, 1, 3}},
        {ID_DITHER_NONE, {85, 1, 3}, {85, 1, 0}},   {ID_DITHER_FLOYD_STEINBERG, {85, 1, 3}, {85, 1, 1}},
        {ID_DITHER_STUCKI, {85, 1, 0}, {85, 1, 3}}, {ID_DITHER_OPTIMIZED, {85, 1, 3}, {85, 1, kDitherOptimized}},
        {ID_DITHER_STUCKI, {85, 1, kDitherOptimized}, {85, 1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        Settings s = c.start;
        EXPECT_TRUE(RunWith(s, [&](Preferences* dialog) {
            ClickRadio(dialog, c.button);
            return wxID_OK;
        }));
        ExpectSettings(s, c.expected);
    }
}

TEST(PreferencesDialog, KeepExactAndDiffusionAmountAreStoredOnOkOnly)
{
    for (const int ending : {wxID_OK, wxID_CANCEL})
    {
        SCOPED_TRACE(ending);
        Settings s{85, 1, 3};
        RunWith(s, [&](Preferences* dialog) {
            wxCheckBox* box = Control<wxCheckBox>(dialog, ID_KEEP_EXACT);
            box->SetValue(true);
            wxCommandEvent clicked(wxEVT_CHECKBOX, ID_KEEP_EXACT);
            clicked.SetEventObject(box);
            clicked.SetInt(1);
            box->ProcessWindowEvent(clicked);
            wxSpinCtrl* spin = Control<wxSpinCtrl>(dialog, ID_DITHER_AMOUNT);
            spin->SetValue(55);
            wxSpinEvent spun(wxEVT_SPINCTRL, ID_DITHER_AMOUNT);
            spun.SetEventObject(spin);
            spun.SetPosition(55);
            spin->ProcessWindowEvent(spun);
            return ending;
        });
        ExpectSettings(s, ending == wxID_OK ? Settings{85, 1, 3, 1, 55} : Settings{85, 1, 3});
    }
    // An amount outside 0-100 (a settings file edited by hand) opens as 100.
    for (const int given : {-1, 101})
    {
        Settings s{85, 1, 3, 0, given};
        EXPECT_TRUE(RunWith(s, [](Preferences*) { return wxID_OK; }));
        EXPECT_EQ(s.ditherAmount, 100);
    }
}

TEST(PreferencesDialog, QualityComesFromTheSpinControlsLastReport)
{
    Settings s{85, 1, 3};
    EXPECT_TRUE(RunWith(s, [](Preferences* dialog) {
        SpinTo(dialog, 42);
        // A value the control did not report yet is not read back on OK.
        Control<wxSpinCtrl>(dialog, ID_JPEG_QUALITY)->SetValue(17);
        return wxID_OK;
    }));
    EXPECT_EQ(s.jpegQuality, 42);

    // The control keeps its own range, whatever it is asked to show.
    EXPECT_TRUE(RunWith(s, [](Preferences* dialog) {
        SpinTo(dialog, 250);
        return wxID_OK;
    }));
    EXPECT_EQ(s.jpegQuality, 100);
}

TEST(PreferencesDialog, QualityOutsideItsRangeOpensAsTheDefault)
{
    const struct
    {
        int given;
        int expected;
    } cases[] = {{INT_MIN, 85}, {-1, 85}, {0, 0}, {100, 100}, {101, 85}, {INT_MAX, 85}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        Settings s{c.given, 1, 3};
        int shown = -1;
        EXPECT_TRUE(RunWith(s, [&](Preferences* dialog) {
            shown = Shown(dialog).jpegQuality;
            return wxID_OK;
        }));
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(s.jpegQuality, c.expected);
    }
}

// Plays the user on the shown dialog: once its real modal loop runs, one
// step every 250 ms, so that what a step causes has arrived before the next.
// A dialog still shown 5 s after the last step is ended with wxID_ABORT, so a
// broken button fails the test instead of hanging it.
class WhileShown : public wxTimer
{
public:
    using Step = std::function<void(Preferences*)>;
    explicit WhileShown(std::vector<Step> steps) : steps(std::move(steps)) { Start(250); }

    void Notify() override
    {
        auto* dialog = wxDynamicCast(wxWindow::FindWindowById(ID_PREFERENCES_DIALOG), Preferences);
        if (!dialog || !dialog->IsModal())
            return;
        // Give the display server a moment to map and place the window
        // before the first click.
        if (++ticksShown < 2)
            return;
        if (next < steps.size())
        {
            steps[next++](dialog);
            if (next == steps.size())
                sinceLastStep.Start();
        }
        else if (sinceLastStep.Time() > 5000)
        {
            ADD_FAILURE() << "the dialog did not end";
            dialog->EndModal(wxID_ABORT);
        }
    }

private:
    std::vector<Step> steps;
    size_t next = 0;
    int ticksShown = 0;
    wxStopWatch sinceLastStep;
};

void PressButton(Preferences* dialog, int id)
{
    wxButton* button = Control<wxButton>(dialog, id);
    if (!button)
        return;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

TEST(PreferencesDialog, ButtonsAndCloseBoxEndTheShownDialog)
{
    // Command events of the dialog must not reach the main window: two of its
    // ids are the main window's own.
    int reachedParent = 0;
    auto count = [&](wxCommandEvent&) { ++reachedParent; };
    mainWindow->Bind(wxEVT_RADIOBUTTON, count);
    mainWindow->Bind(wxEVT_BUTTON, count);
    mainWindow->Bind(wxEVT_SPINCTRL, count);

    struct Case
    {
        const char* name;
        std::function<void(Preferences*)> end;
        bool accepted;
    };
    const Case cases[] = {
        {"OK", [](Preferences* d) { PressButton(d, wxID_OK); }, true},
        {"Cancel", [](Preferences* d) { PressButton(d, wxID_CANCEL); }, false},
        {"close box", [](Preferences* d) { d->Close(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Settings s{85, 1, 3};
        WhileShown user({[](Preferences* dialog) {
                             SpinTo(dialog, 60);
                             ClickRadio(dialog, ID_MATCH_RGB);
                             ClickRadio(dialog, ID_DITHER_FLOYD_STEINBERG);
                         },
                         c.end});
        EXPECT_EQ(RunPreferences(s), c.accepted);
        ExpectSettings(s, c.accepted ? Settings{60, 0, 1} : Settings{85, 1, 3});
    }
    EXPECT_EQ(reachedParent, 0);

    mainWindow->Unbind(wxEVT_RADIOBUTTON, count);
    mainWindow->Unbind(wxEVT_BUTTON, count);
    mainWindow->Unbind(wxEVT_SPINCTRL, count);
}

void ClickOn(wxWindow* window)
{
    wxUIActionSimulator user;
    user.MouseMove(window->GetScreenPosition() + window->GetSize() / 2);
    user.MouseClick();
}

// Real mouse clicks and keys through the display server, so the events the
// toolkit itself raises are the ones handled.
TEST(PreferencesDialog, RealInputChangesTheSettings)
{
    struct Case
    {
        const char* name;
        WhileShown::Step end;
        bool accepted;
    };
    const Case cases[] = {
        {"OK clicked", [](Preferences* d) { ClickOn(d->FindWindow(wxID_OK)); }, true},
        {"Escape", [](Preferences*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, false},
        // In the quality field, where the last step leaves the focus.
        {"Enter", [](Preferences*) { wxUIActionSimulator().Char(WXK_RETURN); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Settings s{85, 1, 3};
        WhileShown user({
            [](Preferences* d) { ClickOn(d->FindWindow(ID_MATCH_RGB)); },
            [](Preferences* d) { ClickOn(d->FindWindow(ID_DITHER_FLOYD_STEINBERG)); },
            [](Preferences* d) {
                d->FindWindow(ID_JPEG_QUALITY)->SetFocus();
                wxUIActionSimulator().Char(WXK_UP);
            },
            c.end,
        });
        EXPECT_EQ(RunPreferences(s), c.accepted);
        ExpectSettings(s, c.accepted ? Settings{86, 0, 1} : Settings{85, 1, 3});
    }
}

// For looking at the dialog: PICTORN_SHOW_PREFERENCES=N shows it for N
// seconds, with some settings changed from their defaults.
TEST(PreferencesDialog, ShowForALook)
{
    const char* seconds = std::getenv("PICTORN_SHOW_PREFERENCES");
    if (!seconds)
        GTEST_SKIP() << "set PICTORN_SHOW_PREFERENCES=seconds to look at the dialog";
    Settings s{85, 1, 3};
    wxTimer end;
    end.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (auto* dialog = wxDynamicCast(wxWindow::FindWindowById(ID_PREFERENCES_DIALOG), Preferences))
            dialog->EndModal(wxID_CANCEL);
    });
    end.StartOnce(1000 * std::atoi(seconds));
    RunPreferences(s);
}

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    // A toolkit assertion is a test failure, not a message box.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func << ": " << cond << " " << msg;
        });
    // Context help texts are kept only when a help provider is installed.
    delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    mainWindow = new wxFrame(nullptr, wxID_ANY, "Pictorn");

    const int result = RUN_ALL_TESTS();

    mainWindow->Destroy();
    delete wxHelpProvider::Set(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
