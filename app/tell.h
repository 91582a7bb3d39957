// The window's error boxes, and its one way with running out of memory.
#pragma once

#include <new>

#include <wx/string.h>

// An error box, titled like every box of the program.
void Tell(const wxString& message);
// Tells that a step ran out of memory, leaving the picture as it was.
void TellOutOfMemory(const char* what);

// Runs one step of a command; running out of memory in it is told in a
// message naming the step. Returns false when it ran out.
template <class Step>
bool WithinMemory(const char* what, Step&& step)
{
    try
    {
        return step();
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory(what);
        return false;
    }
}
