#include "lbm/image_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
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

#include "lbm/held_log.h"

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
// The process's umask, read once while the program starts, before any
// thread: the system only tells it by setting another, which a save in
// another thread could otherwise catch.
mode_t ReadUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
const mode_t kUmask = ReadUmask();

// The temporary files of the saves in progress (pictorn-convert saves from
// several threads at once), for the signal handler: a SIGINT or SIGTERM
// during a save removes them before the program ends. The handler does only
// async-signal-safe things: lock-free atomics, unlink, sigaction, raise.
constexpr int kSlots = 256;
char pendingTemp[kSlots][4096];
std::atomic<int> slotState[kSlots]; // kFree, kClaimed, kPending
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
constexpr int kFree = 0, kClaimed = 1, kPending = 2;
struct sigaction originalInt, originalTerm;

extern "C" void RemoveTempsAndReraise(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (slotState[i].load() == kPending)
            ::unlink(pendingTemp[i]);
    // What the signal did before (end the program) follows.
    ::sigaction(sig, sig == SIGINT ? &originalInt : &originalTerm, nullptr);
    ::raise(sig);
}

// Installed once, for the signals whose default is to end the program; a
// program that ignores or handles a signal itself keeps it that way, and
// its saves end, and clean up, as usual.
void InstallTempRemoval()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = RemoveTempsAndReraise;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        for (auto [sig, original] : {std::pair{SIGINT, &originalInt}, std::pair{SIGTERM, &originalTerm}})
            if (::sigaction(sig, nullptr, original) == 0 && original->sa_handler == SIG_DFL &&
                !(original->sa_flags & SA_SIGINFO))
                ::sigaction(sig, &action, nullptr);
    });
}

// Marks one temporary file for removal on SIGINT or SIGTERM while it lives.
class PendingTempFile
{
public:
    explicit PendingTempFile(const wxString& path)
    {
        const wxCharBuffer name = path.fn_str();
        if (!name || std::strlen(name) >= sizeof pendingTemp[0])
            return;
        InstallTempRemoval();
        for (int i = 0; i < kSlots; ++i)
        {
            int expected = kFree;
            if (slotState[i].compare_exchange_strong(expected, kClaimed))
            {
                std::strcpy(pendingTemp[i], name);
                slotState[i].store(kPending);
                slot = i;
                return;
            }
        }
    }
    ~PendingTempFile()
    {
        if (slot >= 0)
            slotState[slot].store(kFree);
    }
    PendingTempFile(const PendingTempFile&) = delete;
    PendingTempFile& operator=(const PendingTempFile&) = delete;

private:
    int slot = -1;
};
#endif

// A file stream that tries no more writes after the first one failed, and
// says so once: a handler writing row by row onto a full disk would
// otherwise get, and log, one failure per row.
class StopAtFirstFailureStream : public wxFileOutputStream
{
public:
    StopAtFirstFailureStream(wxFile& file, const wxString& shownPath) : wxFileOutputStream(file), shownPath(shownPath)
    {
    }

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
                const size_t n =
                    wxFileOutputStream::OnSysWrite(static_cast<const char*>(buffer) + written, size - written);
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
#ifdef __WXMSW__
    fs::path p(path.ToStdWstring()); // Windows file names are wide strings
#else
    fs::path p(path.fn_str().data());
#endif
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

#ifndef __WXMSW__
// What a file that is not a regular file is, for the message.
const char* KindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}
#endif

// The save itself: the reason it failed, or nothing.
wxString SaveThroughTemporaryFile(const wxImage& picture, const wxString& path, wxBitmapType type)
{
    wxFileName target(path);
    target.MakeAbsolute();
    const wxString givenPath = target.GetFullPath();
    target.Assign(FinalTarget(givenPath));
    const wxString targetPath = target.GetFullPath();

#ifndef __WXMSW__
    // The rename would put a regular file in the place of a named pipe or a
    // device (even one in /dev that a link leads to), and a device or pipe
    // is never a picture file: it is refused, and nothing is written.
    struct stat st;
    const bool exists = stat(targetPath.fn_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
    {
        const wxString kind = KindOfFile(st.st_mode);
        return targetPath == givenPath
                   ? wxString::Format("cannot save to \"%s\": it is %s, not a regular file", path, kind)
                   : wxString::Format("cannot save to \"%s\": it leads to %s, %s, not a regular file", path, targetPath,
                                      kind);
    }
#endif

    // The temporary file must live in the target's folder so that the final
    // rename stays on one file system and is atomic. Its name has a fixed
    // length, so it fits wherever the target's name fits.
    wxFile file;
    wxString tempPath;
    {
        wxLogNull quiet; // said below, with the folder's name
        tempPath = wxFileName::CreateTempFileName(target.GetPathWithSep() + ".pictorn-", &file);
    }
    if (tempPath.empty() || !file.IsOpened())
        return wxString::Format("cannot create a file in \"%s\": %s", target.GetPath(), wxSysErrorMsgStr());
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
        return wxString::Format("cannot write \"%s\"", targetPath);

#ifndef __WXMSW__
    // Keep the permissions of the file we replace; a new file gets the usual
    // ones (the temporary file was created private to the user).
    const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~kUmask;
    if (chmod(tempPath.fn_str(), mode) != 0)
        return wxString::Format("cannot set the permissions of \"%s\": %s", tempPath, wxSysErrorMsgStr());
    if (rename(tempPath.fn_str(), targetPath.fn_str()) != 0)
        return wxString::Format("cannot replace \"%s\": %s", targetPath, wxSysErrorMsgStr());
#else
    if (!wxRenameFile(tempPath, targetPath, true))
        return wxString::Format("cannot replace \"%s\"", targetPath);
#endif
    guard.Keep();
    return wxString();
}

} // namespace

bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type, wxString* error)
{
    if (!picture.IsOk() || path.empty())
        return false;
    wxString reason;
    {
        // What the writer said first is why the save failed; what it adds
        // after (the line it was writing) is the same failure again.
        HeldLog held;
        reason = SaveThroughTemporaryFile(picture, path, type);
        if (!reason.empty() && !held.Reason(true).empty())
            reason = held.Reason(true);
    }
    if (error)
        *error = reason;
    else if (!reason.empty())
        wxLogError("%s", reason);
    return reason.empty();
}
