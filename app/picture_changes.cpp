#include "app/picture_changes.h"

#include <new>

#include <wx/utils.h>

#include "app/command_bar.h"
#include "app/compare_dialog.h"
#include "app/reduce_progress.h"
#include "app/tell.h"

PictureChanges::PictureChanges(wxWindow& window, PictureState& state, PictureView& view, const Game& game,
                               WindowSettings& settings)
    : window(window), state(state), view(view), game(game), settings(settings)
{
}

void PictureChanges::OnPictureCommand(wxCommandEvent& event)
{
    PictureCommand command;
    if (CommandBar::CommandOf(event.GetId(), command))
        RunPictureCommand(command);
}

void PictureChanges::OnUndo(wxCommandEvent&)
{
    if (state.Undo())
        onChanged();
}

void PictureChanges::OnRedo(wxCommandEvent&)
{
    if (state.Redo())
        onChanged();
}

void PictureChanges::OnStroke(wxCommandEvent&)
{
    ApplyStep(_("Pencil"), view.StrokePicture(), state.GetMarginX(), state.GetMarginY());
}

CommandContext PictureChanges::CurrentContext() const
{
    CommandContext context;
    context.palette = &game.Palette();
    context.reduce = settings.reduce;
    context.area = view.GetSelection();
    return context;
}

bool PictureChanges::RunPictureCommand(PictureCommand command)
{
    const PictureCommandInfo& info = CommandInfo(command);
    // What a command cannot work without (a picture, the palette, a
    // selection) the command itself reports.
    const CommandContext context = CurrentContext();
    // The reduction's figures compare the result with the picture before.
    const wxImage before = state.GetPicture();
    const int marginX = state.GetMarginX(), marginY = state.GetMarginY();

    CommandResult result;
    if (command == PictureCommand::Reduce && context.reduce.dither == kDitherOptimized)
        result = ReduceWithProgress(&window, before, marginX, marginY, context);
    else
    {
        wxBusyCursor busy(wxHOURGLASS_CURSOR);
        result = ApplyPictureCommand(command, before, marginX, marginY, context);
    }
    if (result.outcome == CommandOutcome::Cancelled)
        showStatus("Reduce colors cancelled: the picture is unchanged");
    else if (result.outcome == CommandOutcome::OutOfMemory)
        TellOutOfMemory(info.task);
    else if (result.outcome == CommandOutcome::NoPalette)
        showStatus(status::NoPalette());
    else if (result.outcome == CommandOutcome::NoFreeEntry)
        showStatus(status::EveryEntryReserved());
    if (result.outcome != CommandOutcome::Changed ||
        !ApplyStep(wxGetTranslation(info.label), result.picture, result.marginX, result.marginY))
        return false;

    if (info.needsArea)
        view.ClearSelection();
    if (command == PictureCommand::Resize || command == PictureCommand::Crop)
        onRefit();
    if (command == PictureCommand::HighlightInvalid)
        showStatus(status::Invalid(result.invalid));
    else if (command == PictureCommand::Reduce)
    {
        // The picture has changed; without the memory to measure it, it
        // goes without its figures.
        ReductionFigures figures;
        try
        {
            if (MeasureReductionIn(before, result.picture, marginX, marginY, context.area, figures))
                showStatus(status::Reduced(figures));
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return true;
}

bool PictureChanges::ApplyStep(const wxString& name, const wxImage& changed, int newMarginX, int newMarginY)
{
    if (!state.Change(changed, newMarginX, newMarginY, name))
        return false;
    showStatus(StatusText());
    onChanged();
    return true;
}

bool PictureChanges::UseReduction(const ReductionSetting& setting)
{
    settings.reduce.matching = setting.matching;
    settings.reduce.dither = setting.dither;
    // Remembered as a choice in Preferences is.
    onSettingsChanged();
    return RunPictureCommand(PictureCommand::Reduce);
}

void PictureChanges::OnCompareReductions(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    if (!game.Palette().IsOk())
    {
        showStatus(status::NoPalette());
        return;
    }
    CompareDialog dialog(&window, state.GetPicture(), state.GetMarginX(), state.GetMarginY(), CurrentContext(),
                         ReductionSetting{settings.reduce.matching, settings.reduce.dither});
    if (dialog.ShowModal() == wxID_OK)
        UseReduction(dialog.GetChosen());
}
