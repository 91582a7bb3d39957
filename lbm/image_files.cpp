#include "lbm/image_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#ifndef __WXMSW__
#include <unistd.h>
#endif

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

#ifndef __WXMSW__
// The temporary file of the save in progress, for the signal handler: a
// SIGINT or SIGTERM during a save removes it before the program ends.
// Only async-signal-safe things happen in the handler: unlink, sigaction,
// raise.
char pendingTemp[4096];
volatile std::sig_atomic_t havePendingTemp = 0;
struct sigaction previousInt, previousTerm;

extern "C" void RemoveTempAndReraise(int sig)
{
    if (havePendingTemp)
        ::unlink(pendingTemp);
    havePendingTemp = 0;
    // The program's own disposition of the signal (usually: end) follows.
    ::sigaction(sig, sig == SIGINT ? &previousInt : &previousTerm, nullptr);
    ::raise(sig);
}

// Watches for SIGINT and SIGTERM while one save is under way.
class PendingTempFile
{
public:
    explicit PendingTempFile(const wxString& path)
    {
        const wxCharBuffer name = path.fn_str();
        if (!name || std::strlen(name) >= sizeof pendingTemp)
            return;
        std::strcpy(pendingTemp, name);
        struct sigaction action = {};
        action.sa_handler = RemoveTempAndReraise;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        havePendingTemp = 1;
        ::sigaction(SIGINT, &action, &previousInt);
        ::sigaction(SIGTERM, &action, &previousTerm);
        installed = true;
    }
    ~PendingTempFile()
    {
        if (!installed)
            return;
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        havePendingTemp = 0;
    }

private:
    bool installed = false;
};
#endif

// A file stream that tries no more writes after the first one failed, and
// says so once: a handler writing row by row onto a full disk would
// otherwise get, and log, one failure per row.
class StopAtFirstFailureStream : public wxFileOutputStream
{
public:
    StopAtFirstFailureStream(wxFile& file, const wxString& shownPath) : wxFileOutputStream(file), shownPath(shownPath) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (failed)
        {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        size_t written = 0;
        int error = 0;
        {
            // The toolkit's own message names only the file descriptor.
            wxLogNull quiet;
            while (written < size)
            {
                const size_t n = wxFileOutputStream::OnSysWrite(static_cast<const char*>(buffer) + written,
                                                                size - written);
                error = wxSysErrorCode();
                if (n == 0 || m_lasterror != wxSTREAM_NO_ERROR)
                    break;
                written += n;
            }
        }
        if (written != size)
        {
            failed = true;
            m_lasterror = wxSTREAM_WRITE_ERROR;
            wxLogError("cannot write \"%s\": %s", shownPath, wxSysErrorMsgStr(error));
        }
        return written;
    }

private:
    wxString shownPath;
    bool failed = false;
};

// The file that a save to path replaces: path itself, or where its chain of
// symbolic links ends, so that the links stay links.
wxString FinalTarget(const wxString& path)
{
    namespace fs = std::filesystem;
    fs::path p(path.fn_str().data());
    std::error_code error;
    // The same bound as the system's own on links followed in one lookup.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, error)); ++hops)
    {
        const fs::path next = fs::read_symlink(p, error);
        if (error)
            break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return wxString(p.c_str(), *wxConvFileName);
}

} // namespace

bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type)
{
    if (!picture.IsOk() || path.empty())
        return false;

    wxFileName target(path);
    target.MakeAbsolute();
    target.Assign(FinalTarget(target.GetFullPath()));
    const wxString targetPath = target.GetFullPath();

    // The temporary file must live in the target's folder so that the final
    // rename stays on one file system and is atomic. Its name has a fixed
    // length, so it fits wherever the target's name fits.
    wxFile file;
    const wxString tempPath = wxFileName::CreateTempFileName(target.GetPathWithSep() + ".pictorn-", &file);
    if (tempPath.empty() || !file.IsOpened())
        return false;
    TempFileGuard guard(tempPath);
#ifndef __WXMSW__
    PendingTempFile pending(tempPath);
#endif

    bool ok;
    {
        StopAtFirstFailureStream stream(file, targetPath);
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
