#include "lbm/image_files.h"

#include <sys/stat.h>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace {

// Removes the temporary file unless the save went through.
class TempFileGuard
{
public:
    explicit TempFileGuard(const wxString& path) : path(path) {}
    ~TempFileGuard()
    {
        if (!kept && !path.empty() && wxFileExists(path))
            wxRemoveFile(path);
    }
    void Keep() { kept = true; }

private:
    wxString path;
    bool kept = false;
};

} // namespace

bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type)
{
    if (!picture.IsOk() || path.empty())
        return false;

    wxFileName target(path);
    target.MakeAbsolute();
    const wxString targetPath = target.GetFullPath();

    // The temporary file must live in the target's folder so that the final
    // rename stays on one file system and is atomic.
    wxFile file;
    const wxString tempPath =
        wxFileName::CreateTempFileName(target.GetPathWithSep() + "." + target.GetFullName(), &file);
    if (tempPath.empty() || !file.IsOpened())
        return false;
    TempFileGuard guard(tempPath);

    bool ok;
    {
        wxFileOutputStream stream(file);
        // The toolkit's handlers report their own errors through the log.
        ok = picture.SaveFile(stream, type);
        ok = ok && stream.IsOk() && stream.GetLastError() == wxSTREAM_NO_ERROR;
    }
    ok = ok && file.Flush();
    ok = file.Close() && ok;
    if (!ok)
        return false;

#ifndef __WXMSW__
    // Keep the permissions of the file we replace; a new file gets the usual
    // ones (the temporary file was created private to the user).
    struct stat st;
    mode_t mode;
    if (stat(targetPath.fn_str(), &st) == 0)
    {
        mode = st.st_mode & 07777;
    }
    else
    {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (chmod(tempPath.fn_str(), mode) != 0)
        return false;

    if (rename(tempPath.fn_str(), targetPath.fn_str()) != 0)
        return false;
#else
    if (!wxRenameFile(tempPath, targetPath, true))
        return false;
#endif
    guard.Keep();
    return true;
}
