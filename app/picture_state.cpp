#include "app/picture_state.h"

#include <algorithm>

#ifdef __WXMSW__
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The machine's memory in bytes; 0 when it cannot be told.
unsigned long long PhysicalMemory()
{
#ifdef __WXMSW__
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<unsigned long long>(pages) * pageSize : 0;
#endif
}

} // namespace

PictureState::PictureState() : budget(DefaultHistoryBudget()) {}

size_t PictureState::DefaultHistoryBudget()
{
    const unsigned long long gigabyte = 1ULL << 30;
    const unsigned long long memory = PhysicalMemory();
    return static_cast<size_t>(memory > 0 ? std::min(gigabyte, memory / 4) : gigabyte);
}

size_t PictureState::BytesOf(const Version& v)
{
    if (!v.picture.IsOk())
        return 0;
    const size_t pixels = static_cast<size_t>(v.picture.GetWidth()) * static_cast<size_t>(v.picture.GetHeight());
    return pixels * (v.picture.HasAlpha() ? 4 : 3);
}

void PictureState::Load(const wxImage& loaded)
{
    undoSteps.clear();
    redoSteps.clear();
    held = 0;
    dropped = 0;
    current = Version();
    current.picture = loaded;
    current.version = nextVersion++;
    savedVersion = current.version;
}

void PictureState::MarkSaved()
{
    savedVersion = current.version;
}

bool PictureState::Change(const wxImage& changed, int newMarginX, int newMarginY, const wxString& name)
{
    if (!current.picture.IsOk() || !changed.IsOk())
        return false;
    for (const Version& v : redoSteps)
        held -= BytesOf(v);
    redoSteps.clear();
    held += BytesOf(current);
    undoSteps.push_back(std::move(current));
    current = Version();
    current.picture = changed;
    current.marginX = newMarginX;
    current.marginY = newMarginY;
    current.name = name;
    current.version = nextVersion++;
    Trim();
    return true;
}

bool PictureState::Undo()
{
    if (undoSteps.empty())
        return false;
    held += BytesOf(current);
    redoSteps.push_back(std::move(current));
    current = std::move(undoSteps.back());
    undoSteps.pop_back();
    held -= BytesOf(current);
    Trim();
    return true;
}

bool PictureState::Redo()
{
    if (redoSteps.empty())
        return false;
    held += BytesOf(current);
    undoSteps.push_back(std::move(current));
    current = std::move(redoSteps.back());
    redoSteps.pop_back();
    held -= BytesOf(current);
    Trim();
    return true;
}

void PictureState::SetHistoryBudget(size_t bytes)
{
    budget = bytes;
    Trim();
}

void PictureState::Trim()
{
    dropped = 0;
    while (held > budget && undoSteps.size() > 1)
    {
        held -= BytesOf(undoSteps.front());
        undoSteps.pop_front();
        ++dropped;
    }
    // Undoing into large pictures can leave the redo side over the budget.
    while (held > budget && !redoSteps.empty() && undoSteps.size() + redoSteps.size() > 1)
    {
        held -= BytesOf(redoSteps.front());
        redoSteps.pop_front();
        ++dropped;
    }
}
