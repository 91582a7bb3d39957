// The toolkit set-up shared by the GUI and pictorn-convert: registration of
// the image handlers, so that both read and write exactly the same formats,
// and how the toolkit's failed internal checks are reported.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

class wxInputStream;

// The handlers the application adds first: XPM, PNG, JPEG and GIF.
void AddStartupImageHandlers();

// All the toolkit's other handlers, with the toolkit's own IFF reader
// replaced by LBMHandler at the front of the list.
//
// Every toolkit handler in the list is put behind a guard that reads the
// file's header first and refuses, through wxLogError, a picture of more
// than 2^26 pixels or a structure its decoder would mishandle; the load then
// fails and the caller keeps what it had. Formats without a guard (the
// animated cursor) are not offered.
void RegisterAllImageHandlers();

// The format of the picture in stream, by its contents, as the toolkit's
// loading finds it (the stream is where it was); wxBITMAP_TYPE_INVALID when
// no reader knows it.
wxBitmapType FindPictureType(wxInputStream& stream);

// What a load came to.
struct PictureLoad
{
    bool ok = false; // a picture was read, whole or in part
    // When the load failed, why: the error that made it fail (the guard's
    // one line for a refused file), or the first warning when there was no
    // error. When it succeeded, why the picture is incomplete (the file is
    // damaged and the reader went on): the first error; empty for a clean
    // load.
    wxString reason;
    // What else the reader of a loaded picture warned of, each once.
    std::vector<wxString> warnings;
    // The format the file was read as; wxBITMAP_TYPE_INVALID when no reader
    // knows it.
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
};

// Loads the picture of that format from stream into picture, which a failed
// load leaves as it was. Nothing is logged: the reader's messages, and the
// toolkit's follow-ups, are held and the one that matters is the reason.
// index chooses the frame of an animation, from 0 (-1: the first).
PictureLoad LoadPicture(wxInputStream& stream, wxBitmapType type, wxImage& picture, int index = -1);

// Why a picture file did not open.
enum class OpenProblem
{
    None,
    NotFound,
    Folder,
    NotRegular,
    CannotOpen,    // the file is there but cannot be read
    UnknownFormat, // no reader knows it
    NoSuchFrame,   // the frame asked for is past the last
    Unreadable     // its reader failed: reason says why
};

// What opening a picture file came to, for the window and the converter
// alike; each words the problem in its own way.
struct OpenedPicture
{
    OpenProblem problem = OpenProblem::None;
    wxImage picture; // whole, or as far as a damaged file could be read
    // The format it was read as (also when its reader failed or the frame
    // was not there); wxBITMAP_TYPE_INVALID when no reader knows it.
    wxBitmapType kind = wxBITMAP_TYPE_INVALID;
    // The frames to choose between: an animation's frames, 1 for any other
    // picture. Only the program's own reader gives frames to choose from
    // unasked; when a frame is asked for, the format's reader counts them
    // (a TIFF file's pages, an icon file's pictures). 0 when not known.
    int frames = 0;
    // For Unreadable, the reader's reason (the error that made it fail).
    wxString reason;
    // Why an opened picture is incomplete (the file is damaged and the reader
    // went on): the first error; empty for a clean load.
    wxString damage;
    // What else the reader of an opened picture warned of, each once.
    std::vector<wxString> warnings;

    bool Ok() const { return problem == OpenProblem::None; }
};

// Opens the picture file at path with whichever registered reader reads it.
// frame chooses the frame of an animation, from 0 (-1: the first); a frame
// past the last is not read. Nothing is logged.
OpenedPicture OpenPicture(const wxString& path, int frame = -1);

// Lowers the guard's bound below 2^26 pixels, so that the fuzzer explores
// the decoders instead of filling large pictures.
void LimitToolkitPictures(uint64_t maxPixels);

// In a release build, a failed toolkit assertion is one line on standard
// error instead of a dialog with a call stack; a debug build keeps the
// toolkit's own report. Called once at start-up.
void QuietToolkitAssertsInRelease();
