/*
 * Opens regular files for reading, reads lines of bounded length from them and words the reason
 * why an input path cannot be used. The opening reports its result in a status and, where a system
 * call failed, in errno, which callers use for their messages. The functions share no state; the
 * caller owns the opened file and passes it on to the line reader.
 */
#include "game/regular_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef __WXMSW__
#include <unistd.h>
#endif

#include <wx/filename.h>

std::FILE* OpenRegularFile(const wxString& path, OpenStatus& status, uint64_t& size)
{
    size = 0;
#ifdef __WXMSW__
    std::FILE* file = _wfopen(path.wc_str(), L"rb");
    if (!file)
    {
        status = errno == ENOENT ? OpenStatus::Missing : OpenStatus::Failed;
        return nullptr;
    }
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
    {
        std::fclose(file);
        status = OpenStatus::NotRegular;
        return nullptr;
    }
#else
    const wxCharBuffer name = path.fn_str();
    // Looked at before opening, so that no device is opened at all; the
    // open itself does not wait for a FIFO's writer, and what was opened is
    // checked again in case the name changed in between.
    struct stat st;
    // LoadGamePalette takes errno for its message after Missing or Failed, so a call that may
    // change errno should not come between the failure and the return.
    if (::stat(name, &st) != 0)
    {
        status = (errno == ENOENT || errno == ENOTDIR) ? OpenStatus::Missing : OpenStatus::Failed;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode))
    {
        status = OpenStatus::NotRegular;
        return nullptr;
    }
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        status = errno == ENOENT ? OpenStatus::Missing : OpenStatus::Failed;
        return nullptr;
    }
    // This also refills st from the descriptor, so the size given back is that of the file opened,
    // not of whatever the name meant earlier.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        status = OpenStatus::NotRegular;
        return nullptr;
    }
    // On success the stream owns fd, and fclose closes both; on failure fd is still ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
    {
        ::close(fd);
        status = OpenStatus::Failed;
        return nullptr;
    }
#endif
    size = static_cast<uint64_t>(st.st_size);
    status = OpenStatus::Ok;
    return file;
}

// With a maxLength of 4, "abcd" is kept whole and "abcdef" gives "abcd" with truncated set. A
// blank line returns true with line empty, and a last line without '\n' is still returned. A read
// error looks like the end of the file, so callers must ask ferror.
bool ReadBoundedLine(std::FILE* file, std::string& line, size_t maxLength, bool& truncated)
{
    line.clear();
    truncated = false;
    int c;
    bool any = false;
    while ((c = std::getc(file)) != EOF)
    {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < maxLength)
            line.push_back(static_cast<char>(c));
        else
            truncated = true;
    }
    return any;
}

wxString InputFileProblem(const wxString& path)
{
    // The tests go from narrow to wide: the last one also accepts files and folders, so it means
    // "something else" only after the first two have failed.
    if (wxFileName::FileExists(path))
        return wxString();
    if (wxFileName::DirExists(path))
        return path + ": is a folder";
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY) ? path + ": is not a regular file" : path + " not found";
}
