// The one change path of the window: every picture command, the pencil's
// stroke, Compare reductions' choice, undo and redo make or take one step of
// the picture's history, and the window then shows it.
#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/image.h>
#include <wx/window.h>

#include "app/picture_state.h"
#include "app/picture_view.h"
#include "app/remembered.h"
#include "app/status_texts.h"
#include "game/game.h"
#include "ops/picture_commands.h"
#include "ops/reduction_figures.h"

class PictureChanges
{
public:
    PictureChanges(wxWindow& window, PictureState& state, PictureView& view, const Game& game,
                   WindowSettings& settings);

    // After every change, undo and redo included; after a change of size
    // that may make a unit (the zoom then shows it whole); when a choice of
    // the settings changed, to be remembered.
    std::function<void()> onChanged;
    std::function<void()> onRefit;
    std::function<void()> onSettingsChanged;
    std::function<void(const StatusText&)> showStatus;

    void OnPictureCommand(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnStroke(wxCommandEvent& event);
    void OnCompareReductions(wxCommandEvent& event);

    // Runs a picture command on the picture through the change path.
    // Returns whether the picture changed.
    bool RunPictureCommand(PictureCommand command);
    // Makes the picture one undoable step named for the Edit menu ("Undo
    // NAME"), with the margins that describe it, and shows it. Returns
    // false, changing nothing, without a picture to change.
    bool ApplyStep(const wxString& name, const wxImage& changed, int newMarginX, int newMarginY);
    // Makes the setting the current one and reduces the picture with it: one
    // step, as Reduce colors makes it. Returns whether the picture changed.
    bool UseReduction(const ReductionSetting& setting);
    // What the picture commands work with besides the picture.
    CommandContext CurrentContext() const;

private:
    wxWindow& window;
    PictureState& state;
    PictureView& view;
    const Game& game;
    WindowSettings& settings;
};
