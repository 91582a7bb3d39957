#include "picture_files/image_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <mutex>
#include <utility>
#include <system_error>
#include <thread>
#include <algorithm>

#include <sys/stat.h>
#ifndef __WXMSW__
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "picture_files/held_log.h"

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
// several threads at once, and a batch keeps all its files until it renames
// them), for the signal handler: a SIGINT, SIGTERM or SIGHUP (the terminal
// closed) removes them before the program ends. The slots come in blocks chained by atomic pointers; a block
// is added when all are taken and never freed, so the handler can walk them
// at any moment. It does only async-signal-safe things: lock-free atomics,
// unlink, sigaction, raise.
constexpr int kSlots = 256;
constexpr int kFree = 0, kClaimed = 1, kPending = 2;
struct SlotBlock
{
    char path[kSlots][4096];
    std::atomic<int> state[kSlots]; // kFree, kClaimed, kPending
    std::atomic<SlotBlock*> next{nullptr};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
static_assert(std::atomic<SlotBlock*>::is_always_lock_free, "the signal handler walks the blocks");
SlotBlock firstBlock;
struct sigaction originalInt, originalTerm, originalHup;

extern "C" void RemoveTempsAndReraise(int sig)
{
    for (SlotBlock* block = &firstBlock; block; block = block->next.load())
        for (int i = 0; i < kSlots; ++i)
            if (block->state[i].load() == kPending)
                ::unlink(block->path[i]);
    // What the signal did before (end the program) follows.
    ::sigaction(sig, sig == SIGINT ? &originalInt : sig == SIGTERM ? &originalTerm : &originalHup, nullptr);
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
        sigaddset(&action.sa_mask, SIGHUP);
        for (auto [sig, original] : {std::pair{SIGINT, &originalInt}, std::pair{SIGTERM, &originalTerm},
                                     std::pair{SIGHUP, &originalHup}})
            if (::sigaction(sig, nullptr, original) == 0 && original->sa_handler == SIG_DFL &&
                !(original->sa_flags & SA_SIGINFO))
                ::sigaction(sig, &action, nullptr);
    });
}

// A process killed outright (kill -9, a power cut) removes nothing: its
// temporary files are named for it, .pictorn-TAG-PID-XXXXXX, so that a later
// save in that folder can tell they are dead and remove them. PID alone
// would not do where two machines (a shared folder) or two containers (a pid
// namespace each) save in the same folder: TAG, of the host's name and the
// pid namespace, says that PID means the same process here. A file whose
// process is alive, whose TAG is another's, or that is named otherwise is
// never touched; a PID since taken by another process only keeps its file
// until that one ends.
const std::string& TempTag()
{
    static const std::string tag = [] {
        std::string identity;
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            identity = host;
        char ns[64] = {};
        if (readlink("/proc/self/ns/pid", ns, sizeof ns - 1) > 0)
            identity += std::string("/") + ns;
        uint32_t hash = 2166136261u; // FNV-1a
        for (unsigned char c : identity)
            hash = (hash ^ c) * 16777619u;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", hash);
        return std::string(text);
    }();
    return tag;
}

std::string TempPrefix()
{
    return ".pictorn-" + TempTag() + "-";
}

// The pattern of a temporary file in folder (given with its separator).
wxCharBuffer TempPattern(const wxString& folderWithSep)
{
    return (folderWithSep + wxString(TempPrefix() + std::to_string(getpid()) + "-XXXXXX")).fn_str();
}

// Removes the temporary files in folder of processes of this host that have
// ended, once a folder for each run: a batch saves many files in one.
void RemoveDeadTemps(const wxString& folder)
{
    static std::mutex lock;
    static std::set<wxString> swept;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!swept.insert(folder).second)
            return;
    }
    const wxCharBuffer name = folder.fn_str();
    DIR* dir = name ? opendir(name) : nullptr;
    if (!dir)
        return;
    const std::string prefix = TempPrefix();
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir))
    {
        const char* file = entry->d_name;
        if (std::strncmp(file, prefix.c_str(), prefix.size()) != 0)
            continue;
        // PID, a '-' and the six characters mkstemp chose.
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(file + prefix.size(), &end, 10);
        if (errno || pid <= 0 || pid == self || *end != '-' || std::strlen(end + 1) != 6)
            continue;
        // EPERM: alive, and another user's.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(dirfd(dir), file, 0);
    }
    closedir(dir);
}

// Marks one temporary file for removal on SIGINT, SIGTERM or SIGHUP while it
// lives.
class PendingTempFile
{
public:
    explicit PendingTempFile(const wxString& path)
    {
        const wxCharBuffer name = path.fn_str();
        if (!name || std::strlen(name) >= sizeof firstBlock.path[0])
            return;
        InstallTempRemoval();
        for (SlotBlock* b = &firstBlock;;)
        {
            for (int i = 0; i < kSlots; ++i)
            {
                int expected = kFree;
                if (b->state[i].compare_exchange_strong(expected, kClaimed))
                {
                    std::strcpy(b->path[i], name);
                    b->state[i].store(kPending);
                    block = b;
                    slot = i;
                    return;
                }
            }
            SlotBlock* next = b->next.load();
            if (!next)
            {
                auto added = std::make_unique<SlotBlock>();
                if (b->next.compare_exchange_strong(next, added.get()))
                    next = added.release();
            }
            b = next;
        }
    }
    ~PendingTempFile()
    {
        if (block)
            block->state[slot].store(kFree);
    }
    PendingTempFile(const PendingTempFile&) = delete;
    PendingTempFile& operator=(const PendingTempFile&) = delete;

private:
    SlotBlock* block = nullptr;
    int slot = -1;
};
#endif

// A file stream that tries no more writes after the first one failed and
// keeps why: a handler writing row by row onto a full disk would otherwise
// fail, and log, once per row.
class StopAtFirstFailureStream : public wxFileOutputStream
{
public:
    explicit StopAtFirstFailureStream(wxFile& file) : wxFileOutputStream(file) {}
    int Error() const { return error; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (error)
        {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        size_t written = 0;
        {
            // The toolkit's own message names only the file descriptor.
            wxLogNull quiet;
            while (written < size)
            {
                const size_t n =
                    wxFileOutputStream::OnSysWrite(static_cast<const char*>(buffer) + written, size - written);
                if (n == 0 || m_lasterror != wxSTREAM_NO_ERROR)
                {
                    error = wxSysErrorCode() ? wxSysErrorCode() : EIO;
                    break;
                }
                written += n;
            }
        }
        if (written != size)
            m_lasterror = wxSTREAM_WRITE_ERROR;
        return written;
    }

private:
    int error = 0;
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

// What a failed system call means to someone saving into folder, in words
// they can act on.
wxString Cause(int error, const wxString& folder)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS: return "the folder " + folder + " is not writable";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    case ENOENT:
    case ENOTDIR: return "the folder " + folder + " does not exist";
    default: return wxSysErrorMsgStr(error);
    }
}

// One picture on its way: written to a temporary file beside its target,
// then renamed over it.
struct Staged
{
    wxString name;       // the name the user gave, for the messages
    wxString folder;     // where the file is written
    wxString targetPath; // what the rename replaces (the end of any links)
    wxString tempPath;
#ifndef __WXMSW__
    // Unmarked only after the guard has removed the file.
    std::unique_ptr<PendingTempFile> pending;
#endif
    std::unique_ptr<TempFileGuard> guard;

    wxString Failure(const wxString& cause) const
    {
        return "Cannot save " + name + ": " + cause;
    }
};

// Writes what a file is to hold onto a stream; false when it cannot, with
// anything the writer logged held for the message.
using Writer = std::function<bool(wxOutputStream& stream)>;

// Writes the temporary file, flushed to disk when flush is set; the reason
// it failed, or nothing.
wxString WriteTemporary(const Writer& write, const wxString& path, bool flush, Staged& staged)
{
    wxFileName target(path);
    target.MakeAbsolute();
    staged.name = target.GetFullName();
    const wxString givenPath = target.GetFullPath();
    target.Assign(FinalTarget(givenPath));
    staged.targetPath = target.GetFullPath();
    staged.folder = target.GetPath();
    if (staged.folder.empty())
        staged.folder = wxString(wxFileName::GetPathSeparator());

#ifndef __WXMSW__
    // The rename would put a regular file in the place of a named pipe or a
    // device (even one in /dev that a link leads to), and a device or pipe
    // is never a picture file: it is refused, and nothing is written.
    struct stat st;
    const bool exists = stat(staged.targetPath.fn_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
    {
        const wxString kind = KindOfFile(st.st_mode);
        return staged.Failure(
            staged.targetPath == givenPath
                ? wxString::Format("it is %s, not a regular file", kind)
                : wxString::Format("it leads to %s, %s, not a regular file", staged.targetPath, kind));
    }
    // The rename would replace a file its owner made read-only (as the
    // administrator, whom the system lets write anything, too).
    if (exists && ((st.st_mode & 0222) == 0 || access(staged.targetPath.fn_str(), W_OK) != 0))
        return staged.Failure("the file is read-only");

    // The temporary file must live in the target's folder so that the final
    // rename stays on one file system and is atomic. Its name has at most 32
    // characters, far below the longest a file's name may have.
    RemoveDeadTemps(staged.folder);
    wxCharBuffer pattern = TempPattern(target.GetPathWithSep());
    const int fd = pattern ? mkstemp(pattern.data()) : -1;
    if (fd < 0)
        return staged.Failure(Cause(pattern ? errno : ENAMETOOLONG, staged.folder));
    wxFile file(fd);
    staged.tempPath = wxString(pattern.data(), *wxConvFileName);
#else
    wxFile file;
    {
        wxLogNull quiet; // said below, with the folder's name
        staged.tempPath = wxFileName::CreateTempFileName(target.GetPathWithSep() + ".pictorn-", &file);
    }
    if (staged.tempPath.empty() || !file.IsOpened())
    {
        // The system's code here is not an errno value; a missing folder,
        // the commonest cause, is told in the same words as elsewhere.
        const unsigned long code = wxSysErrorCode();
        return staged.Failure(wxDirExists(staged.folder) ? wxSysErrorMsgStr(code) : Cause(ENOENT, staged.folder));
    }
#endif
    staged.guard = std::make_unique<TempFileGuard>(staged.tempPath);
#ifndef __WXMSW__
    staged.pending = std::make_unique<PendingTempFile>(staged.tempPath);
#endif

    bool ok;
    int error = 0;
    {
        HeldLog held;
        StopAtFirstFailureStream stream(file);
        // The toolkit's handlers report their own errors through the log.
        ok = write(stream);
        ok = ok && stream.IsOk() && stream.GetLastError() == wxSTREAM_NO_ERROR;
        error = stream.Error();
        // A failed write is the reason; what the writer says after it (the
        // line it was writing) is the same failure again.
        if (!ok && !error)
        {
            const wxString said = held.Reason(true);
            return staged.Failure(said.empty() ? wxString("the picture cannot be written in this format") : said);
        }
    }
#ifdef __linux__
    // A file of a batch starts on its way to the disk at once, so that the
    // batch's one flush at the end has little left to wait for.
    if (!error && !flush)
        sync_file_range(file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    {
        wxLogNull quiet; // said below, in the user's words
        if (!error && flush && !file.Flush())
            error = wxSysErrorCode() ? wxSysErrorCode() : EIO;
        if (!file.Close() && !error)
            error = wxSysErrorCode() ? wxSysErrorCode() : EIO;
    }
    if (error)
        return staged.Failure(Cause(error, staged.folder));

#ifndef __WXMSW__
    // Keep the permissions of the file we replace; a new file gets the usual
    // ones (the temporary file was created private to the user).
    const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~kUmask;
    if (chmod(staged.tempPath.fn_str(), mode) != 0)
        return staged.Failure(Cause(errno, staged.folder));
#endif
    return wxString();
}

// Puts the written file in the target's place.
wxString Replace(Staged& staged)
{
#ifndef __WXMSW__
    if (rename(staged.tempPath.fn_str(), staged.targetPath.fn_str()) != 0)
        return staged.Failure(Cause(errno, staged.folder));
#else
    wxLogNull quiet;
    if (!wxRenameFile(staged.tempPath, staged.targetPath, true))
        return staged.Failure(Cause(wxSysErrorCode(), staged.folder));
#endif
    staged.guard->Keep();
    return wxString();
}

// Flushes a written file to disk; the reason it failed, or nothing.
wxString FlushFile(const Staged& staged)
{
#ifndef __WXMSW__
    const int fd = open(staged.tempPath.fn_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0)
    {
        const wxString reason = staged.Failure(Cause(errno, staged.folder));
        if (fd >= 0)
            close(fd);
        return reason;
    }
    close(fd);
#else
    wxFile file(staged.tempPath, wxFile::read_write);
    if (!file.IsOpened() || !file.Flush())
        return staged.Failure(Cause(wxSysErrorCode(), staged.folder));
#endif
    return wxString();
}

Writer PictureWriter(const wxImage& picture, wxBitmapType type)
{
    return [&picture, type](wxOutputStream& stream) { return picture.SaveFile(stream, type); };
}

bool SafeSave(const Writer& write, const wxString& path, wxString* error)
{
    Staged staged;
    wxString reason = WriteTemporary(write, path, true, staged);
    if (reason.empty())
        reason = Replace(staged);
    if (error)
        *error = reason;
    else if (!reason.empty())
        wxLogError("%s", reason);
    return reason.empty();
}

} // namespace

bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type, wxString* error)
{
    if (!picture.IsOk() || path.empty())
        return false;
    return SafeSave(PictureWriter(picture, type), path, error);
}

bool SafeSaveBytes(const void* bytes, size_t size, const wxString& path, wxString* error)
{
    if (path.empty())
        return false;
    return SafeSave([=](wxOutputStream& stream) { return stream.WriteAll(bytes, size); }, path, error);
}

wxString FolderWriteProblem(const wxString& folder)
{
    wxFileName name = wxFileName::DirName(folder);
    name.MakeAbsolute();
    const wxString shown = name.GetPath().empty() ? wxString(wxFileName::GetPathSeparator()) : name.GetPath();
#ifndef __WXMSW__
    wxCharBuffer pattern = TempPattern(name.GetPathWithSep());
    const int fd = pattern ? mkstemp(pattern.data()) : -1;
    if (fd < 0)
        return Cause(pattern ? errno : ENAMETOOLONG, shown);
    close(fd);
    unlink(pattern.data());
#else
    wxFile file;
    wxString probe;
    {
        wxLogNull quiet;
        probe = wxFileName::CreateTempFileName(name.GetPathWithSep() + ".pictorn-", &file);
    }
    if (probe.empty())
        return Cause(wxSysErrorCode(), shown);
    file.Close();
    wxRemoveFile(probe);
#endif
    return wxString();
}

// Renames at once in a batch's commit: they wait rather than compute.
constexpr size_t kReplacingThreads = 8;

struct SaveBatch::Entry
{
    size_t key;
    Staged staged;
};

SaveBatch::SaveBatch() = default;
SaveBatch::~SaveBatch() = default;

bool SaveBatch::Write(const wxImage& picture, const wxString& path, wxBitmapType type, size_t key, wxString& error)
{
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    error = picture.IsOk() ? WriteTemporary(PictureWriter(picture, type), path, false, entry->staged)
                           : wxString("no picture");
    if (!error.empty())
        return false;
    std::lock_guard<std::mutex> hold(lock);
    entries.push_back(std::move(entry));
    return true;
}

std::vector<std::pair<size_t, wxString>> SaveBatch::Commit()
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::pair<size_t, wxString>> failed;
    // One flush of each file system the files are on, where the system has
    // it, writes them all out at the cost of one; else each file on its own.
    std::vector<bool> flushed(entries.size(), false);
#ifdef __linux__
    std::map<wxString, bool> folders;
    for (const auto& entry : entries)
        folders.emplace(entry->staged.folder, false);
    for (auto& [folder, ok] : folders)
    {
        const int fd = open(folder.fn_str(), O_RDONLY | O_DIRECTORY);
        ok = fd >= 0 && syncfs(fd) == 0;
        if (fd >= 0)
            close(fd);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        flushed[i] = folders[entries[i]->staged.folder];
#endif
    // A rename that replaces a file waits for the file system's journal
    // more than for anything else: several at once share those waits.
    std::vector<wxString> reasons(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++)
        {
            Staged& staged = entries[i]->staged;
            reasons[i] = flushed[i] ? wxString() : FlushFile(staged);
            if (reasons[i].empty())
                reasons[i] = Replace(staged);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < std::min<size_t>(kReplacingThreads, entries.size()); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t i = 0; i < entries.size(); ++i)
        if (!reasons[i].empty())
            failed.emplace_back(entries[i]->key, reasons[i]);
    entries.clear();
    return failed;
}
