// Tools > Compare reductions: the six ways of reducing the picture's colours
// side by side with their figures, computed off the window's thread, in
// views that zoom and scroll together; one of them can be chosen.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "ops/game_palette.h"
#include "ops/picture_commands.h"
#include "ops/reduction_figures.h"

class CompareDialog : public wxDialog
{
public:
    // The picture is shown and reduced as it is (it is never altered), with
    // the margins the reduction leaves out and the window's reduction
    // context; the tile of current is chosen at first.
    CompareDialog(wxWindow* parent, const wxImage& picture, int marginX, int marginY, const CommandContext& context,
                  const ReductionSetting& current);
    ~CompareDialog() override;

    // The setting of the chosen tile, after "Use this" or a double-click.
    const ReductionSetting& GetChosen() const { return kReductionSettings[chosen]; }
    void Choose(size_t index);
    // Ends the dialog with the chosen tile's setting, once its result is there.
    void UseChosen();

    // The results as they arrive, in the order of kReductionSettings.
    bool IsReady(size_t index) const;
    bool AllReady() const;
    // A result whole, as Reduce colors makes it; invalid until it is ready.
    wxImage GetResult(size_t index) const;
    const ReductionFigures& GetFigures(size_t index) const;
    // The result of the lowest perceived error of those that are ready (the
    // first of equals), marked under its tile; the count of results when none is.
    size_t LowestPerceived() const;
    // The tiles: the original first, then the results.
    wxWindow* GetTile(size_t index) const { return tiles[index]; }
    size_t GetTileCount() const { return tiles.size(); }
    // The figures under a tile as they are shown.
    wxString GetFigureText(size_t tile) const;

    // The views' shared zoom (percent) and the picture point, at that zoom,
    // at their top-left corner.
    int GetZoom() const { return zoom; }
    wxPoint GetViewOrigin() const { return origin; }
    // One step in or out; false at the last step.
    bool ZoomBy(int direction);
    // The zoom the views open at: the largest that shows the whole picture
    // in a view of room, in whole multiples of 100 percent up to 800 (every
    // pixel the same square) or in any percent below 100 (at least 1).
    static int FillingZoom(const wxSize& picture, const wxSize& room);
    void ScrollBy(int dx, int dy);

    // The part of a tile's picture (0: the original) covering `area` of
    // picture pixels, for its view.
    wxImage PictureArea(size_t tile, const wxRect& area) const;
    wxSize PictureSize() const { return original.GetSize(); }
    bool IsChosenTile(size_t tile) const { return tile == chosen + 1; }

private:
    struct Reduced;

    void Start();
    void Stop();
    void Arrived(size_t index, std::shared_ptr<Reduced> reduced);
    void ShowZoom();
    void RefreshTiles();
    void OnUse(wxCommandEvent& event);

    wxImage original;
    int marginX, marginY;
    // The worker's own copy: the window's palette may not be read from
    // another thread.
    GamePalette palette;
    CommandContext context;

    std::vector<std::shared_ptr<Reduced>> results;
    std::vector<wxWindow*> tiles;
    std::vector<wxStaticText*> figureTexts;
    wxStaticText* zoomText = nullptr;
    size_t chosen = 0;
    int zoom = 100;
    wxPoint origin;

    // Makes the results; joined before the dialog's members go.
    std::thread worker;
    std::atomic<bool> stop{false};
};
