// Saving pictures without ever destroying the file being replaced.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

// The JPEG quality a picture is saved with: the Preferences dialog edits it,
// the converter's --quality sets it.
constexpr int kDefaultJpegQuality = 85;
constexpr int kMinJpegQuality = 0;
constexpr int kMaxJpegQuality = 100;

// Writes the picture to a temporary file beside the target, flushes it to
// disk and renames it over the target only when everything succeeded. On
// failure the target is left exactly as it was and no temporary file remains.
// A replaced file keeps its permissions. A target that is there and is not a
// regular file (a folder, a named pipe, a device, or a link to one) is
// refused before anything is written.
//
// A file whose write permissions are all off is read-only and not replaced.
// The first save into a folder removes the temporary files there that
// processes of this machine, since ended, left (killed outright).
//
// A failure is one line, "Cannot save NAME: " and the cause in the user's
// words ("the folder F is not writable", "the disk is full", "the file is
// read-only", "the name is too long"), or the first error the writer gave.
// It goes to *error when error is given, and to the log otherwise; the
// writer's other messages are not passed on.
bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type, wxString* error = nullptr);

// The same for a file of the given bytes (an exported palette), with the
// same refusals and messages.
bool SafeSaveBytes(const void* bytes, size_t size, const wxString& path, wxString* error = nullptr);

// Why nothing can be saved in folder ("the folder F is not writable", "the
// disk is full", ...), found by creating a file there and removing it; empty
// when it can.
wxString FolderWriteProblem(const wxString& folder);

// Many pictures saved with the same promise at the cost of one flush: each
// is written to its temporary file (from any thread), and Commit flushes them
// all to disk at once and only then renames each over its target. A
// temporary file not committed is removed when the batch ends, and on SIGINT,
// SIGTERM or SIGHUP at any moment.
class SaveBatch
{
public:
    SaveBatch();
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Writes the temporary file of the picture to be saved at path, under
    // key; false with the one-line reason in error, as SafeSaveImage says it.
    bool Write(const wxImage& picture, const wxString& path, wxBitmapType type, size_t key, wxString& error);
    // Flushes and renames every file written; returns the key and reason of
    // each that failed.
    std::vector<std::pair<size_t, wxString>> Commit();

private:
    struct Entry;
    std::mutex lock;
    std::vector<std::unique_ptr<Entry>> entries;
};
