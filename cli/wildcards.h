// File arguments with * and ? in them, expanded as a shell expands them
// before a program starts. cmd on Windows leaves them to the program, so
// there pictorn-convert expands its own arguments.
#pragma once

#include <vector>

#include <wx/string.h>

// Whether an argument holds * or ?.
bool HasWildcard(const wxString& arg);

// Replaces each argument after the first (the program's name) that does not
// start with '-' and whose file name part holds * or ? by the names of the
// files in its folder that match it, sorted, spelled with the folder as it
// was given. A pattern that matches no file leaves `args` as it was, sets
// `error` and returns false. With `ignoreCase` (Windows' file names) case
// does not matter in matching and only breaks ties in sorting.
bool ExpandWildcards(std::vector<wxString>& args, bool ignoreCase, wxString& error);
