#include "cli/wildcards.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The folder part, with its last separator, and the file name part.
void Split(const wxString& pattern, wxString& folder, wxString& name)
{
    wxString separators = wxFileName::GetPathSeparators();
#ifdef __WINDOWS__
    separators += ':'; // "C:*.lbm", the current folder of drive C
#endif
    const size_t cut = pattern.find_last_of(separators);
    folder = cut == wxString::npos ? wxString() : pattern.substr(0, cut + 1);
    name = cut == wxString::npos ? pattern : pattern.substr(cut + 1);
}

bool Expand(const wxString& pattern, bool ignoreCase, std::vector<wxString>& matches)
{
    wxString folder, name;
    Split(pattern, folder, name);
    if (HasWildcard(folder) || name.empty())
        return false;
    wxDir dir;
    {
        wxLogNull quiet; // a folder that does not exist matches nothing
        if (!dir.Open(folder.empty() ? wxString(".") : folder))
            return false;
    }
    const wxString wanted = ignoreCase ? name.Lower() : name;
    std::vector<wxString> found;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&entry))
        if (wxMatchWild(wanted, ignoreCase ? entry.Lower() : entry, true))
            found.push_back(entry);
    std::sort(found.begin(), found.end(), [ignoreCase](const wxString& a, const wxString& b) {
        if (ignoreCase)
        {
            const int c = a.CmpNoCase(b);
            if (c != 0)
                return c < 0;
        }
        return a.Cmp(b) < 0;
    });
    for (const wxString& f : found)
        matches.push_back(folder + f);
    return !found.empty();
}

} // namespace

bool HasWildcard(const wxString& arg)
{
    return arg.find_first_of("*?") != wxString::npos;
}

bool ExpandWildcards(std::vector<wxString>& args, bool ignoreCase, wxString& error)
{
    std::vector<wxString> expanded;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const wxString& arg = args[i];
        if (i == 0 || arg.StartsWith("-") || !HasWildcard(arg))
        {
            expanded.push_back(arg);
            continue;
        }
        if (!Expand(arg, ignoreCase, expanded))
        {
            error = wxString::Format("no file matches \"%s\"", arg);
            return false;
        }
    }
    args.swap(expanded);
    return true;
}
