#include "app/file_commands.h"

#include <cstring>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/utils.h>

#include "app/command_bar.h"
#include "app/save_dialog.h"
#include "app/tell.h"
#include "game/palette_export.h"
#include "game/unit_check.h"
#include "ops/adjust.h"
#include "ops/unit_size.h"
#include "picture_files/handlers.h"
#include "picture_files/image_files.h"
#include "picture_files/lbm_handler.h"

namespace {

// The file commands look at the fourth character from the end to decide
// whether a name already has a (three-letter) extension.
bool HasThreeLetterExtension(const wxString& path)
{
    return path.length() >= 4 && path[path.length() - 4] == '.';
}

const char* const kRecentFilesGroup = "RecentFiles";
// Where Open and Save As start, remembered between runs.
const char* const kOpenFolderKey = "/Files/OpenFolder";
const char* const kOpenFilterKey = "/Files/OpenFilter";
const char* const kSaveFolderKey = "/Files/SaveFolder";

wxString RememberedFolder(const char* key)
{
    wxString folder;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read(key, &folder);
    return wxDirExists(folder) ? folder : wxString();
}

void Remember(const char* key, const wxString& value)
{
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->Write(key, value);
        config->Flush();
    }
}

// The Save As format of a picture named with type; null for one that Save
// does not write in place.
const SaveFormat* SaveFormatOf(wxBitmapType type)
{
    for (size_t i = 0; i < kSaveFormatCount; ++i)
        if (kSaveFormats[i].type == type)
            return &kSaveFormats[i];
    return nullptr;
}

// Copy gives up beyond what the display system takes in one bitmap.
constexpr int kMaxCopySide = 32767;
constexpr long long kMaxCopyPixels = 1LL << 26;

// Files dropped on the window open as if chosen in the Open dialog. The
// opening waits until the drop is over, since it may ask a question.
class FileDropTarget : public wxFileDropTarget
{
public:
    FileDropTarget(wxWindow& window, FileCommands& files) : window(window), files(files) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        if (names.empty())
            return false;
        const wxString path = names[0];
        window.CallAfter([&files = files, path] { files.OpenFile(path); });
        return true;
    }

private:
    wxWindow& window;
    FileCommands& files;
};

#ifdef __WXGTK__
// A picture on the clipboard, turned into PNG only when something pastes it:
// the toolkit's bitmap object encodes (twice) as soon as it is made, which
// took seconds for a large photograph. The PNG is made with the fastest
// compression, since it only travels to the pasting program.
class ClipboardPicture : public wxDataObjectSimple
{
public:
    explicit ClipboardPicture(const wxImage& picture) : wxDataObjectSimple(wxDataFormat(wxDF_BITMAP)), picture(picture)
    {
    }

    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    using wxDataObjectSimple::SetData;

    size_t GetDataSize() const override
    {
        Encode();
        return png.GetDataLen();
    }

    bool GetDataHere(void* buffer) const override
    {
        Encode();
        memcpy(buffer, png.GetData(), png.GetDataLen());
        return true;
    }

    bool SetData(size_t, const void*) override { return false; }

private:
    void Encode() const
    {
        if (png.GetDataLen() > 0)
            return;
        wxImage image = picture;
        image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 1);
        wxMemoryOutputStream stream;
        if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
            return;
        const size_t size = stream.GetSize();
        stream.CopyTo(png.GetWriteBuf(size), size);
        png.UngetWriteBuf(size);
    }

    wxImage picture;
    mutable wxMemoryBuffer png;
};
#endif

} // namespace

FileCommands::FileCommands(wxFrame& window, PictureState& state, PictureView& view, Game& game,
                           const WindowSettings& settings)
    : window(window), state(state), view(view), game(game), settings(settings),
      fileHistory(std::make_unique<RecentFiles>()), pictureFolder(game.PictureFolder())
{
    const wxString opened = RememberedFolder(kOpenFolderKey);
    if (!opened.empty())
        pictureFolder = opened;
}

void FileCommands::LoadHistory()
{
    // The recently opened files are remembered between runs.
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->SetPath(kRecentFilesGroup);
        fileHistory->Load(*config);
        config->SetPath("/");
    }
    window.SetDropTarget(new FileDropTarget(window, *this));
}

bool FileCommands::AskSaveOnReserved()
{
    const GamePalette& palette = game.Palette();
    if (!palette.IsOk() || palette.reserved.none())
        return true;
    const int onReserved = CountInvalid(state.GetPicture(), palette).onReserved;
    if (onReserved == 0)
        return true;
    wxMessageDialog question(&window,
                             wxString::Format(onReserved == 1 ? "%d pixel stands on a reserved palette entry.\n"
                                                              : "%d pixels stand on reserved palette entries.\n",
                                              onReserved) +
                                 "Continue to save?",
                             "Pictorn", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    return question.ShowModal() == wxID_YES;
}

bool FileCommands::MayDiscardChanges()
{
    return !state.IsModified() || AskDiscardChanges();
}

bool FileCommands::AskDiscardChanges()
{
    wxMessageDialog dialog(&window, "Discard changes to current image?", "Pictorn",
                           wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    // Only Yes discards: Escape or closing the question keeps the picture.
    return dialog.ShowModal() == wxID_YES;
}

void FileCommands::OnOpen(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    const wxString wildcard = OpenDialogWildcard();
    wxFileDialog dialog(&window, "Choose a picture", pictureFolder, wxEmptyString, wildcard, wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    // The filter used last, if the dialog still has it (the readers
    // registered decide how many there are).
    const long filters = static_cast<long>(wildcard.Freq('|') + 1) / 2;
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        const long filter = config->ReadLong(kOpenFilterKey, 0);
        if (filter >= 0 && filter < filters)
            dialog.SetFilterIndex(static_cast<int>(filter));
    }
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Write(kOpenFilterKey, static_cast<long>(dialog.GetFilterIndex()));
    OpenChosenFile(dialog.GetPath(), dialog.GetFilterIndex());
}

void FileCommands::OpenChosenFile(const wxString& chosenPath, int filterIndex)
{
    wxString path = chosenPath;
    pictureFolder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    Remember(kOpenFolderKey, pictureFolder);
    if (filterIndex == 0 && !HasThreeLetterExtension(path))
        path = LbmFileFor(path);
    wxBusyCursor busy(wxHOURGLASS_CURSOR);
    LoadPicture(path);
}

void FileCommands::OpenFile(const wxString& path)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    OpenChosenFile(path, -1);
}

void FileCommands::OnRecentFile(wxCommandEvent& event)
{
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= fileHistory->GetCount())
        return;
    const wxString path = fileHistory->GetHistoryFile(index);
    OpenFile(path);
    // A file that has gone away leaves the list, once the status bar has
    // said so.
    if (!wxFileExists(path))
    {
        fileHistory->RemoveFileFromHistory(index);
        SaveFileHistory();
    }
}

void FileCommands::SaveFileHistory()
{
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        // Save writes only the files it has: clear the old list first.
        config->DeleteGroup(kRecentFilesGroup);
        config->SetPath(kRecentFilesGroup);
        fileHistory->Save(*config);
        config->SetPath("/");
        config->Flush();
    }
}

void FileCommands::LoadPicture(const wxString& path, int frame)
{
    showStatus(StatusText());
    const wxString fileName = wxFileName(path).GetFullName();
    // Loaded into a picture of its own, so that a failed load leaves the
    // current picture, view and history as they were.
    OpenedPicture opened;
    if (!WithinMemory("open the picture", [&] { return opened = OpenPicture(path, frame), true; }))
        return;
    if (frame < 0 && opened.frames > 1)
    {
        wxNumberEntryDialog question(&window,
                                     wxString::Format("%s is an animation of %d frames.", fileName, opened.frames),
                                     "Open frame:", "Open animation", 1, 1, opened.frames);
        if (question.ShowModal() != wxID_OK)
            return;
        frame = static_cast<int>(question.GetValue()) - 1;
        if (frame > 0 && !WithinMemory("open the picture", [&] { return opened = OpenPicture(path, frame), true; }))
            return;
    }
    // The reader's own words, as pictorn-convert gives them; the picture
    // shown stays.
    switch (opened.problem)
    {
    case OpenProblem::None: break;
    case OpenProblem::NotFound: showStatus(path + " not found"); return;
    case OpenProblem::Folder: Tell(wxString::Format("Cannot open %s: it is a folder", path)); return;
    case OpenProblem::NotRegular: Tell(wxString::Format("Cannot open %s: it is not a regular file", path)); return;
    case OpenProblem::CannotOpen: Tell(wxString::Format("Cannot open %s: cannot open the file", path)); return;
    case OpenProblem::UnknownFormat:
        Tell(wxString::Format("Cannot open %s: not a picture format I can read", path));
        return;
    case OpenProblem::NoSuchFrame:
        Tell(wxString::Format("Cannot open %s: there is no frame %d", path, frame + 1));
        return;
    case OpenProblem::Unreadable: Tell(wxString::Format("Cannot open %s: %s", path, opened.reason)); return;
    }
    const wxImage loaded = opened.picture;
    state.Load(loaded);
    // File > Save replaces only a file it writes again as the kind it was
    // read as; any other goes to Save As.
    NameThePicture(path, InPlaceSaveFormat(path, opened.kind) ? opened.kind : wxBITMAP_TYPE_INVALID);
    fileOnDisk = path;
    onOpened();

    // A damaged file opens as far as it could be read, and says so.
    if (!opened.damage.empty())
        Tell(wxString::Format("%s is damaged: %s.\nIt opened as far as it could be read; the part after the damage "
                              "is missing and shows as plain gray or black.",
                              fileName, opened.damage));
}

void FileCommands::NameThePicture(const wxString& path, wxBitmapType type)
{
    picturePath = path;
    pictureType = type;
    fileHistory->AddFileToHistory(path);
    SaveFileHistory();
    const wxString fileName = wxFileName(path).GetFullName();
    baseName = fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.');
    ShowTitle();
}

void FileCommands::ShowTitle()
{
    if (!state.HasPicture())
        return;
    const wxString name = picturePath.empty() ? baseName : wxFileName(picturePath).GetFullName();
    window.SetTitle(wxString::Format("Pictorn: %s%s", name, state.IsModified() ? " *" : ""));
}

void FileCommands::StartPasted(const wxImage& pasted)
{
    // A new picture that is in no file yet: closing it asks first.
    state.Load(pasted);
    state.MarkUnsaved();
    picturePath.clear();
    pictureType = wxBITMAP_TYPE_INVALID;
    fileOnDisk.clear();
    baseName = "pasted";
    onOpened();
}

void FileCommands::OnSave(wxCommandEvent& event)
{
    if (!state.HasPicture())
        return;
    const SaveFormat* format = SaveFormatOf(pictureType);
    if (picturePath.empty() || !format)
    {
        OnSaveAs(event);
        return;
    }
    SaveToFile(picturePath, *format);
}

void FileCommands::OnSaveAs(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    wxString folder = RememberedFolder(kSaveFolderKey);
    if (folder.empty())
        folder = wxFileName(picturePath).GetPath(wxPATH_GET_VOLUME);
    SaveAsDialog dialog(&window, folder, baseName);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SaveChosenFile(dialog.GetPath(), dialog.GetFilterIndex());
}

void FileCommands::SaveChosenFile(const wxString& chosenPath, int filterIndex)
{
    if (!state.HasPicture())
        return;
    if (filterIndex < 0 || filterIndex >= static_cast<int>(kSaveFormatCount))
    {
        Tell("Unknown file type!");
        return;
    }
    // A name typed with one of the extensions gets that format, so that the
    // data always matches the name; the filter decides for other names.
    const SaveFormat& format = kSaveFormats[SaveFilterForName(chosenPath, filterIndex)];
    wxString path = chosenPath;
    if (!HasThreeLetterExtension(path))
        path += format.extension;
    SaveToFile(path, format);
}

bool FileCommands::SaveToFile(const wxString& path, const SaveFormat& format)
{
    if (format.type == wxBITMAP_TYPE_IFF &&
        !IsStandardSize(state.GetPicture().GetWidth(), state.GetPicture().GetHeight()))
    {
        wxMessageDialog question(&window,
                                 "Image size does not match standard Warbrace unit illustration.\n"
                                 "Continue to save?",
                                 "Pictorn", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        // Only Yes saves: Escape or the close box end the question with
        // Cancel.
        if (question.ShowModal() != wxID_YES)
            return false;
    }
    if (format.type == wxBITMAP_TYPE_IFF && !AskSaveOnReserved())
        return false;
    if (format.type == wxBITMAP_TYPE_JPEG)
        state.SetPictureOption(wxIMAGE_OPTION_QUALITY, settings.jpegQuality);

    bool saved = false;
    wxString why;
    if (!WithinMemory("save the picture", [&] {
            // A colour that stands at a free and a reserved entry is stored
            // at the free one.
            wxImage picture = state.GetPicture();
            if (format.type == wxBITMAP_TYPE_IFF)
                SetReservedEntries(picture, game.Palette().reserved);
            return saved = SafeSaveImage(picture, path, format.type, &why), true;
        }))
        return false;
    if (!saved)
    {
        // The most common reason comes with what to do about it.
        const wxImage& picture = state.GetPicture();
        if (format.type == wxBITMAP_TYPE_IFF && !picture.HasPalette() && picture.CountColours(256) > 256)
            why += ": use Tools > Reduce colors first";
        Tell(why);
        return false;
    }
    // The history stays: a step back from here is a change again.
    state.MarkSaved();
    onSaved();
    NameThePicture(path, format.type);
    fileOnDisk = path;
    Remember(kSaveFolderKey, wxFileName(path).GetPath(wxPATH_GET_VOLUME));
    showStatus("Saved as " + path);
    return true;
}

void FileCommands::OnCopy(wxCommandEvent&)
{
    // The selection, or else the whole picture, at its own pixels.
    const wxImage& picture = state.GetPicture();
    const wxRect whole = picture.IsOk() ? wxRect(picture.GetSize()) : wxRect();
    const wxRect area = view.HasSelection() ? view.GetSelection() : whole;
    if (area.IsEmpty() || area.width > kMaxCopySide || area.height > kMaxCopySide ||
        static_cast<long long>(area.width) * area.height > kMaxCopyPixels)
    {
        showStatus("Image not copied");
        return;
    }
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->Clear();
    bool copied = false;
    WithinMemory("copy the picture", [&] {
        // The whole picture shares its pixels with the clipboard until one
        // of them changes.
        const wxImage copy = area == whole ? picture : picture.GetSubImage(area);
#ifdef __WXGTK__
        copied = wxTheClipboard->SetData(new ClipboardPicture(copy));
#else
        copied = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(copy)));
#endif
        return copied;
    });
    showStatus(copied ? "Image copied to clipboard" : "Image not copied");
    wxTheClipboard->Close();
}

wxString FileCommands::CheckUnit() const
{
    const GamePalette& palette = game.Palette();
    if (!palette.IsOk())
        return "No game palette: choose the game folder with File > Game folder...";
    if (!state.HasPicture())
        return "There is no picture to check: open one with File > Open";
    UnitFile file;
    wxString name;
    if (!fileOnDisk.empty() && !state.IsModified() && wxFileExists(fileOnDisk))
    {
        // The file itself, as the game will read it.
        name = wxFileName(fileOnDisk).GetFullName();
        wxString error;
        if (!ReadUnitFile(fileOnDisk, file, error))
            return name + ":\n" + error;
    }
    else
    {
        // Not saved as it stands: only what the picture itself decides,
        // its size and its pixels; the file that Save writes gets the
        // palette as its colour map.
        name = "The picture as it stands (not saved)";
        file.picture = state.GetPicture();
        file.hasColorMap = true;
        for (int i = 0; i < palette.Count(); ++i)
            file.colorMap.insert(file.colorMap.end(),
                                 {palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]});
    }
    const std::vector<wxString> findings = UnitFindings(file, palette);
    if (findings.empty())
        return name + ": ok";
    wxString text = name + ":";
    for (const wxString& finding : findings)
        text += "\n" + finding;
    return text;
}

void FileCommands::OnCheckUnit(wxCommandEvent&)
{
    const wxString text = CheckUnit();
    wxMessageBox(text, "Pictorn", wxOK | (text.EndsWith(": ok") ? wxICON_INFORMATION : wxICON_WARNING), &window);
}

void FileCommands::OnExportPalette(wxCommandEvent&)
{
    if (!game.Palette().IsOk())
    {
        showStatus(status::NoPalette());
        return;
    }
    wxString wildcard;
    for (const PaletteFormatInfo& info : PaletteFormats())
        wildcard += wxString::Format("%s%s (*.%s)|*.%s", wildcard.empty() ? "" : "|", info.description, info.extension,
                                     info.extension);
    wxFileDialog dialog(&window, "Export palette", pictureFolder, "warbrace." + wxString(PaletteFormats()[0].extension),
                        wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ExportChosenPalette(dialog.GetPath(), dialog.GetFilterIndex());
}

void FileCommands::ExportChosenPalette(const wxString& chosenPath, int filterIndex)
{
    const std::vector<PaletteFormatInfo>& formats = PaletteFormats();
    wxString path = chosenPath;
    // A typed extension of one of the formats chooses it; else the filter
    // does, and its extension is added.
    PaletteFormat format;
    if (!PaletteFormatForName(path, format))
    {
        const PaletteFormatInfo& info = formats[filterIndex >= 0 && filterIndex < static_cast<int>(formats.size())
                                                    ? static_cast<size_t>(filterIndex)
                                                    : 0];
        format = info.format;
        path += "." + wxString(info.extension);
    }
    wxString error;
    if (!ExportPalette(game.Palette(), format, path, error))
    {
        wxMessageBox(error, "Pictorn", wxOK | wxICON_ERROR, &window);
        return;
    }
    showStatus("Palette exported to " + path);
}
