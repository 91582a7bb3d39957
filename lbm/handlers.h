// The toolkit set-up shared by the GUI and pictorn-convert: registration of
// the image handlers, so that both read and write exactly the same formats,
// and how the toolkit's failed internal checks are reported.
#pragma once

#include <cstdint>

class wxImage;
class wxString;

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

// Loads the picture file at path, of whichever registered format reads it.
// Unlike the toolkit's loading by name, a failed load is said once: the
// first line the reader logged (the guard's one line for a refused file),
// without the toolkit's follow-ups ("Unknown image data format.", "Failed
// to load image from file ..."); a load that succeeds passes on all it
// logged. False, silently, when no reader knows the file.
// index chooses the frame of an animation, from 0 (-1: the first).
bool LoadPictureFile(const wxString& path, wxImage& picture, int index = -1);
// How many frames the file holds that LoadPictureFile can choose between: an
// animation's frames, 1 for any other picture, 0 when it cannot be read.
int CountPictureFrames(const wxString& path);

// Lowers the guard's bound below 2^26 pixels, so that the fuzzer explores
// the decoders instead of filling large pictures.
void LimitToolkitPictures(uint64_t maxPixels);

// In a release build, a failed toolkit assertion is one line on standard
// error instead of a dialog with a call stack; a debug build keeps the
// toolkit's own report. Called once at start-up.
void QuietToolkitAssertsInRelease();
