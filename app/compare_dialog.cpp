#include "app/compare_dialog.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <unordered_map>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

const int kZooms[] = {25, 50, 100, 200, 400, 800};
// How far an arrow key or a notch of the wheel moves the views.
constexpr int kScrollStep = 40;

wxString SettingTitle(const ReductionSetting& setting)
{
    const wxString matching = wxGetTranslation(SettingLabel(setting.matching));
    if (setting.dither == kDitherNone)
        return matching + ", " + _("no diffusion");
    return matching + ", " + wxGetTranslation(SettingLabel(setting.dither));
}

} // namespace

// A result as the dialog keeps it. A reduction holds at most the palette's
// 256 colours (and perhaps its border colour): one byte a pixel with a table
// of its colours, a third of the picture itself. A result of more colours
// stays as it is.
struct CompareDialog::Reduced
{
    CommandOutcome outcome = CommandOutcome::Unchanged;
    ReductionFigures figures;
    wxSize size;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colours; // red, green, blue of each index
    wxImage picture;                    // when it does not fit in indices

    void Keep(const wxImage& result)
    {
        size = result.GetSize();
        const size_t count = static_cast<size_t>(size.x) * size.y;
        const unsigned char* rgb = result.GetData();
        indices.resize(count);
        std::unordered_map<unsigned long, unsigned char> index;
        unsigned long last = ~0ul;
        unsigned char lastIndex = 0;
        for (size_t i = 0; i < count; ++i, rgb += 3)
        {
            const unsigned long colour = static_cast<unsigned long>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
            if (colour != last)
            {
                auto found = index.find(colour);
                if (found == index.end())
                {
                    if (index.size() == 256)
                    {
                        indices.clear();
                        indices.shrink_to_fit();
                        colours.clear();
                        picture = result;
                        return;
                    }
                    found = index.emplace(colour, static_cast<unsigned char>(index.size())).first;
                    colours.insert(colours.end(), rgb, rgb + 3);
                }
                last = colour;
                lastIndex = found->second;
            }
            indices[i] = lastIndex;
        }
    }

    wxImage Area(const wxRect& area) const
    {
        if (picture.IsOk())
            return picture.GetSubImage(area);
        wxImage part(area.width, area.height, false);
        unsigned char* out = part.GetData();
        for (int y = area.y; y < area.GetBottom() + 1; ++y)
        {
            const unsigned char* in = indices.data() + static_cast<size_t>(y) * size.x + area.x;
            for (int x = 0; x < area.width; ++x, out += 3)
                std::copy_n(colours.data() + 3 * in[x], 3, out);
        }
        return part;
    }
};

// One view of the dialog: the original (index 0) or a result. It shows the
// part at the dialog's zoom and position; the wheel, the keys and a drag
// move all views at once.
class CompareTile : public wxWindow
{
public:
    CompareTile(CompareDialog* dialog, size_t index)
        : wxWindow(dialog, wxID_ANY, wxDefaultPosition, wxSize(180, 110), wxBORDER_SUNKEN), dialog(dialog), index(index)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetMinSize(wxSize(120, 70));
        Bind(wxEVT_PAINT, &CompareTile::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &CompareTile::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
            if (HasCapture())
                ReleaseMouse();
        });
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
        Bind(wxEVT_MOTION, &CompareTile::OnMotion, this);
        Bind(wxEVT_LEFT_DCLICK, &CompareTile::OnDoubleClick, this);
        Bind(wxEVT_MOUSEWHEEL, &CompareTile::OnWheel, this);
        Bind(wxEVT_KEY_DOWN, &CompareTile::OnKey, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            Refresh();
            event.Skip();
        });
    }

    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        // A neutral grey, so that a white or black border shows where it ends.
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        const wxSize client = GetClientSize();
        const wxSize picture = dialog->PictureSize();
        const int zoom = dialog->GetZoom();
        const wxSize shown(static_cast<int>(static_cast<long long>(picture.x) * zoom / 100),
                           static_cast<int>(static_cast<long long>(picture.y) * zoom / 100));
        // A picture smaller than the view sits in its middle.
        const wxPoint origin = dialog->GetViewOrigin();
        const wxPoint offset(shown.x < client.x ? (client.x - shown.x) / 2 : -origin.x,
                             shown.y < client.y ? (client.y - shown.y) / 2 : -origin.y);
        // The picture pixels that cover the view.
        const auto toPicture = [&](int at, bool up) {
            const long long p = static_cast<long long>(at) * 100;
            return static_cast<int>(up ? (p + zoom - 1) / zoom : p / zoom);
        };
        const int x0 = toPicture(std::max(0, -offset.x), false), y0 = toPicture(std::max(0, -offset.y), false);
        const int x1 = std::min(picture.x, toPicture(std::min(shown.x, client.x - offset.x), true));
        const int y1 = std::min(picture.y, toPicture(std::min(shown.y, client.y - offset.y), true));
        if (x1 > x0 && y1 > y0)
        {
            const wxImage part = dialog->PictureArea(index, wxRect(x0, y0, x1 - x0, y1 - y0));
            const int w = std::max(1, (x1 - x0) * zoom / 100), h = std::max(1, (y1 - y0) * zoom / 100);
            if (part.IsOk())
                dc.DrawBitmap(
                    wxBitmap(part.Scale(w, h, zoom >= 100 ? wxIMAGE_QUALITY_NORMAL : wxIMAGE_QUALITY_BOX_AVERAGE)),
                    offset.x + x0 * zoom / 100, offset.y + y0 * zoom / 100);
        }
        if (dialog->IsChosenTile(index))
        {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 3));
            dc.DrawRectangle(wxRect(client).Deflate(1));
        }
    }

    void OnLeftDown(wxMouseEvent& event)
    {
        SetFocus();
        if (index > 0)
            dialog->Choose(index - 1);
        dragFrom = event.GetPosition();
        if (!HasCapture())
            CaptureMouse();
    }

    void OnMotion(wxMouseEvent& event)
    {
        if (!HasCapture() || !event.Dragging())
            return;
        const wxPoint moved = event.GetPosition() - dragFrom;
        dragFrom = event.GetPosition();
        dialog->ScrollBy(-moved.x, -moved.y);
    }

    void OnDoubleClick(wxMouseEvent&)
    {
        if (index == 0)
            return;
        dialog->Choose(index - 1);
        dialog->UseChosen();
    }

    void OnWheel(wxMouseEvent& event)
    {
        const int notches = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
        if (notches == 0)
            return;
        if (event.ControlDown())
            dialog->ZoomBy(notches > 0 ? 1 : -1);
        else if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || event.ShiftDown())
            dialog->ScrollBy(notches * kScrollStep, 0);
        else
            dialog->ScrollBy(0, -notches * kScrollStep);
    }

    void OnKey(wxKeyEvent& event)
    {
        switch (event.GetKeyCode())
        {
        case WXK_LEFT: dialog->ScrollBy(-kScrollStep, 0); break;
        case WXK_RIGHT: dialog->ScrollBy(kScrollStep, 0); break;
        case WXK_UP: dialog->ScrollBy(0, -kScrollStep); break;
        case WXK_DOWN: dialog->ScrollBy(0, kScrollStep); break;
        case '+':
        case '=':
        case WXK_NUMPAD_ADD: dialog->ZoomBy(1); break;
        case '-':
        case WXK_NUMPAD_SUBTRACT: dialog->ZoomBy(-1); break;
        default: event.Skip();
        }
    }

    CompareDialog* dialog;
    size_t index;
    wxPoint dragFrom;
};

CompareDialog::CompareDialog(wxWindow* parent, const wxImage& picture, int marginX, int marginY,
                             const CommandContext& context, const ReductionSetting& current)
    : wxDialog(parent, wxID_ANY, _("Compare reductions"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "compareReductions"),
      original(picture), marginX(marginX), marginY(marginY), context(context), results(kReductionSettingCount)
{
    if (context.palette)
        palette = *context.palette;
    this->context.palette = &palette;
    for (size_t i = 0; i < kReductionSettingCount; ++i)
        if (kReductionSettings[i].matching == current.matching && kReductionSettings[i].dither == current.dither)
            chosen = i;

    // A row for each matching with a column for each diffusion, beside a
    // column of the original and a few lines of help. Cells of one size
    // make views of one size: one zoom and position show the same part in
    // each.
    const size_t columns = kDitherModeCount;
    const size_t rows = (kReductionSettingCount + columns - 1) / columns;
    auto* grid = new wxGridSizer(static_cast<int>(std::max<size_t>(rows, 2)), static_cast<int>(columns + 1), 8, 8);
    auto addTile = [&](size_t index, const wxString& title) {
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(new wxStaticText(this, wxID_ANY, title), 0, wxBOTTOM, 2);
        auto* tile = new CompareTile(this, index);
        tiles.push_back(tile);
        cell->Add(tile, 1, wxEXPAND);
        // Four lines, from the start, so that the figures do not change the
        // layout; none wider than a tile of 18.
        auto* figures = new wxStaticText(
            this, wxID_ANY,
            (index == 0 ? wxString::Format("%d x %d", picture.GetWidth(), picture.GetHeight()) : _("Computing...")) +
                "\n\n\n");
        figureTexts.push_back(figures);
        cell->Add(figures, 0, wxTOP, 2);
        grid->Add(cell, 1, wxEXPAND);
    };
    for (size_t row = 0; row < std::max<size_t>(rows, 2); ++row)
    {
        if (row == 0)
            addTile(0, _("Original"));
        else if (row == 1)
        {
            auto* help =
                new wxStaticText(this, wxID_ANY,
                                 _("Figures: the mean and largest color error in CIE L*u*v* over the reduced part, "
                                   "the error the eye sees with each pixel drawn 2 x 2 (perceived), "
                                   "and the palette entries used.\n\nDrag, the wheel or the arrow keys move all "
                                   "views; Ctrl+wheel or + and - zoom.\n\nDouble-click a result to use it."));
            help->Wrap(165);
            grid->Add(help, 0, wxALL, 2);
        }
        else
            grid->AddSpacer(0);
        for (size_t i = row * columns; i < (row + 1) * columns; ++i)
        {
            if (i < kReductionSettingCount)
                addTile(i + 1, SettingTitle(kReductionSettings[i]));
            else
                grid->AddSpacer(0);
        }
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    zoomText = new wxStaticText(this, wxID_ANY, wxString());
    buttons->Add(zoomText, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    auto* use = new wxButton(this, wxID_OK, _("Use this"));
    use->Bind(wxEVT_BUTTON, &CompareDialog::OnUse, this);
    buttons->Add(use, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));
    use->SetDefault();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetSize(wxSize(std::max(GetSize().x, 900), std::max(GetSize().y, 520)));
    Layout();
    CentreOnParent();

    zoom = FillingZoom(picture.GetSize(), tiles[1]->GetClientSize());
    ShowZoom();
    FindWindow(wxID_OK)->Enable(false);
    Start();
}

CompareDialog::~CompareDialog()
{
    Stop();
}

void CompareDialog::Start()
{
    stop = false;
    // The results are made side by side, one a core, off the window's
    // thread; the dialog holds the picture until they have ended. What a
    // result keeps is made on its worker's thread too, so that the window's
    // thread only shows it.
    auto work = [this] {
        CompareReductions(original, marginX, marginY, context, 0, stop, [this](size_t i, ComparedReduction& compared) {
            auto reduced = std::make_shared<Reduced>();
            reduced->outcome = compared.result.outcome;
            reduced->figures = compared.figures;
            try
            {
                if (reduced->outcome == CommandOutcome::Changed)
                    reduced->Keep(compared.result.picture);
            }
            catch (const std::bad_alloc&)
            {
                reduced = std::make_shared<Reduced>();
                reduced->outcome = CommandOutcome::OutOfMemory;
            }
            // The result's own image goes with this thread.
            compared.result.picture = wxImage();
            if (!stop)
                CallAfter([this, i, reduced] { Arrived(i, reduced); });
        });
    };
    try
    {
        worker = std::thread(work);
    }
    catch (const std::system_error&)
    {
        work(); // no thread to be had: the results come before the dialog shows
    }
}

void CompareDialog::Stop()
{
    if (!worker.joinable())
        return;
    // The reductions under way end before the workers look again.
    stop = true;
    worker.join();
}

void CompareDialog::Arrived(size_t index, std::shared_ptr<Reduced> reduced)
{
    results[index] = std::move(reduced);
    const Reduced& result = *results[index];
    if (result.outcome == CommandOutcome::Changed)
    {
        // The mark of the lowest perceived error may move to this one.
        const size_t lowest = LowestPerceived();
        for (size_t i = 0; i < results.size(); ++i)
            if (IsReady(i))
            {
                const ReductionFigures& f = results[i]->figures;
                figureTexts[i + 1]->SetLabel(wxString::Format(
                    _("Mean error %.1f,\nlargest %.1f\nPerceived %.2f%s\n%d entries used"), f.meanError, f.largestError,
                    f.perceivedError, i == lowest ? _(", lowest") : wxString(), f.entriesUsed));
            }
    }
    else
        figureTexts[index + 1]->SetLabel(result.outcome == CommandOutcome::OutOfMemory
                                             ? _("Not enough memory\n\n\n")
                                             : _("Nothing to reduce\ninside the border\n\n"));
    tiles[index + 1]->Refresh();
    if (index == chosen)
        FindWindow(wxID_OK)->Enable(IsReady(index));
}

wxString CompareDialog::GetFigureText(size_t tile) const
{
    return figureTexts[tile]->GetLabel();
}

size_t CompareDialog::LowestPerceived() const
{
    size_t lowest = results.size();
    for (size_t i = 0; i < results.size(); ++i)
        if (IsReady(i) &&
            (lowest == results.size() || results[i]->figures.perceivedError < results[lowest]->figures.perceivedError))
            lowest = i;
    return lowest;
}

bool CompareDialog::IsReady(size_t index) const
{
    return results[index] && results[index]->outcome == CommandOutcome::Changed;
}

bool CompareDialog::AllReady() const
{
    return std::all_of(results.begin(), results.end(), [](const std::shared_ptr<Reduced>& r) { return r != nullptr; });
}

wxImage CompareDialog::GetResult(size_t index) const
{
    if (!IsReady(index))
        return wxImage();
    const Reduced& result = *results[index];
    wxImage whole = result.Area(wxRect(result.size));
    whole.SetPalette(palette.ToPalette());
    return whole;
}

const ReductionFigures& CompareDialog::GetFigures(size_t index) const
{
    static const ReductionFigures none;
    return results[index] ? results[index]->figures : none;
}

wxImage CompareDialog::PictureArea(size_t tile, const wxRect& area) const
{
    if (tile == 0)
        return original.GetSubImage(area);
    if (!IsReady(tile - 1))
        return wxImage();
    const Reduced& result = *results[tile - 1];
    // A picture not of the standard size loses its border: its result is
    // the reduced part, shown where that part is in the original.
    if (result.size != original.GetSize())
    {
        const wxRect inner = wxRect(wxPoint(marginX, marginY), result.size).Intersect(area);
        wxImage part(area.width, area.height, true);
        if (!inner.IsEmpty())
            part.Paste(result.Area(wxRect(inner.GetPosition() - wxPoint(marginX, marginY), inner.GetSize())),
                       inner.x - area.x, inner.y - area.y);
        return part;
    }
    return result.Area(area);
}

void CompareDialog::Choose(size_t index)
{
    if (index >= kReductionSettingCount)
        return;
    chosen = index;
    FindWindow(wxID_OK)->Enable(IsReady(index));
    RefreshTiles();
}

void CompareDialog::UseChosen()
{
    if (IsReady(chosen))
        EndModal(wxID_OK);
}

void CompareDialog::OnUse(wxCommandEvent&)
{
    UseChosen();
}

int CompareDialog::FillingZoom(const wxSize& picture, const wxSize& room)
{
    if (picture.x <= 0 || picture.y <= 0 || room.x <= 0 || room.y <= 0)
        return 100;
    const long long across = static_cast<long long>(room.x) * 100 / picture.x;
    const long long down = static_cast<long long>(room.y) * 100 / picture.y;
    const long long fits = std::min(across, down);
    if (fits >= 100)
        return static_cast<int>(std::min<long long>(fits / 100 * 100, kZooms[std::size(kZooms) - 1]));
    return static_cast<int>(std::max(1LL, fits));
}

bool CompareDialog::ZoomBy(int direction)
{
    // From a zoom between the steps (the one that fills the views), the
    // next step up or down.
    const int* next = nullptr;
    if (direction > 0)
        next = std::upper_bound(std::begin(kZooms), std::end(kZooms), zoom);
    else
    {
        const int* below = std::lower_bound(std::begin(kZooms), std::end(kZooms), zoom);
        next = below == std::begin(kZooms) ? std::end(kZooms) : below - 1;
    }
    if (next == std::end(kZooms))
        return false;
    // The picture point in the middle of the views stays there.
    const wxSize room = tiles[1]->GetClientSize();
    const wxPoint middle = origin + wxPoint(room.x / 2, room.y / 2);
    const int old = zoom;
    zoom = *next;
    origin = wxPoint(static_cast<int>(static_cast<long long>(middle.x) * zoom / old) - room.x / 2,
                     static_cast<int>(static_cast<long long>(middle.y) * zoom / old) - room.y / 2);
    ShowZoom();
    ScrollBy(0, 0);
    return true;
}

void CompareDialog::ScrollBy(int dx, int dy)
{
    // The views are all of one size (the grid makes them so): the first
    // result's tells how far they can go.
    const wxSize room = tiles[1]->GetClientSize();
    const long long w = static_cast<long long>(original.GetWidth()) * zoom / 100;
    const long long h = static_cast<long long>(original.GetHeight()) * zoom / 100;
    origin.x = static_cast<int>(std::max(0LL, std::min<long long>(origin.x + dx, w - room.x)));
    origin.y = static_cast<int>(std::max(0LL, std::min<long long>(origin.y + dy, h - room.y)));
    RefreshTiles();
}

void CompareDialog::ShowZoom()
{
    zoomText->SetLabel(wxString::Format("Zoom: %d%%", zoom));
}

void CompareDialog::RefreshTiles()
{
    for (wxWindow* tile : tiles)
        tile->Refresh();
}
