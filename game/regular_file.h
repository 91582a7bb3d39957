// Opening the game's files without trusting what the name points to.
#pragma once

#include <cstdint>
#include <cstdio>

#include <wx/string.h>

enum class OpenStatus
{
    Ok,
    Missing,    // nothing of that name (or a folder on the way is missing)
    NotRegular, // a folder, FIFO, device or socket: never opened for reading
    Failed,     // it exists but cannot be opened
};

// Opens path for reading in binary mode only when it is a regular file (a
// link to one counts). A FIFO is never waited on, a device never read.
// size is the file's size when it opened. The caller closes the file.
std::FILE* OpenRegularFile(const wxString& path, OpenStatus& status, uint64_t& size);

// Why an input picture named on a command line cannot be read as a file:
// "PATH: is a folder", "PATH: is not a regular file" (a FIFO, a device) or
// "PATH not found"; empty for a regular file (or a link to one).
wxString InputFileProblem(const wxString& path);

// Reads one line (up to '\n', which is not kept) into line, keeping at most
// maxLength bytes of it; truncated tells whether it was longer. The rest of
// a long line is read and dropped, so memory stays bounded. Returns false at
// the end of the file when nothing was read.
bool ReadBoundedLine(std::FILE* file, std::string& line, size_t maxLength, bool& truncated);
