// Read-only access to the machine registry of a Wine prefix (system.reg), with
// the same three operations the program uses of the Windows registry.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>

enum class RegistryStatus
{
    Ok,
    NotFound, // no such key or value (a missing file is a missing key)
    Failed,   // the registry could not be read, or the value is unusable
};

// One open key: its values by lower-cased name. Value text is decoded only
// when queried, so an odd value elsewhere in the key does not matter.
struct WineRegistryKey
{
    std::map<wxString, wxString> rawValues; // lower-cased name -> text after '='
};

// Real prefixes hold registry files of tens of megabytes, with lines of at
// most a few kilobytes. A larger file is refused; a longer line is skipped,
// as neither the key's name nor a value the program reads can be that long.
constexpr uint64_t kMaxRegistryBytes = uint64_t(256) << 20;
constexpr size_t kMaxRegistryLine = size_t(64) << 10;

// Opens keyPath ("SOFTWARE\\Velmora\\Warbrace", relative to the machine
// root) in prefix/system.reg; key names compare without regard to case.
// Only a regular file is read; anything else, or a file beyond
// kMaxRegistryBytes, is Failed, with the reason logged.
RegistryStatus WineRegOpenKey(const wxString& prefix, const wxString& keyPath, WineRegistryKey& key);
// Reads the values of keyPath from a registry file, line by line, up to the
// end of the key's section.
RegistryStatus ReadWineRegistryKey(std::FILE* file, const wxString& keyPath, WineRegistryKey& key);

// Reads a string value (plain or expandable). A value longer than maxLength
// characters, or of another type, gives Failed.
RegistryStatus WineRegQueryString(const WineRegistryKey& key, const wxString& valueName, wxString& value,
                                  size_t maxLength = 255);
void WineRegCloseKey(WineRegistryKey& key);

// Decodes a quoted registry string (text starts at the opening quote) with
// Wine's escapes. Returns false when it is malformed.
bool DecodeWineRegString(const wxString& text, wxString& value);

// The prefix in use: $WINEPREFIX when set and not empty, otherwise ~/.wine.
wxString WinePrefix();

// A Windows path ("C:\\Velmora\\Warbrace") as a local path through the
// prefix's drive links (prefix/dosdevices/c:), each name matched without
// regard to case when it does not exist as written. Empty when the path has
// no drive letter.
wxString WinePathToLocal(const wxString& prefix, const wxString& windowsPath);

// dir joined with name; away from Windows, when nothing of that exact name
// exists, an entry whose name differs only in case is taken instead.
wxString JoinMatchingCase(const wxString& dir, const wxString& name);
