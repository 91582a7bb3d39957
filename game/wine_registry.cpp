/*
 * Looks up values in the text file of a Wine prefix's machine registry and turns the Windows paths
 * found there into local ones. A key is opened first, which reads its section into memory and
 * closes the file; values are then queried from that copy and decoded only when asked for. Key and
 * value names are compared in lower case. Path conversion is separate from the lookup and searches
 * the directories on disk for each component.
 */
#include "game/wine_registry.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>

#include "game/regular_file.h"

#ifndef __WXMSW__
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// value is left alone when c is no hex digit.
bool IsHexDigit(wxUniChar c, unsigned& value)
{
    const wxUniChar::value_type v = c.GetValue();
    if (v >= '0' && v <= '9')
        value = v - '0';
    else if (v >= 'a' && v <= 'f')
        value = v - 'a' + 10;
    else if (v >= 'A' && v <= 'F')
        value = v - 'A' + 10;
    else
        return false;
    return true;
}

// Appends code units to a string, joining UTF-16 surrogate pairs that the
// registry file writes as two "\x" escapes.
class CodeUnitSink
{
public:
    // Keeps a reference, so the string must outlive the sink.
    explicit CodeUnitSink(wxString& out) : out(out) {}
    // A high surrogate that is the last unit of the text is written as U+FFFD here. Unescape's out
    // is therefore complete only once that function has returned.
    ~CodeUnitSink() { Flush(); }

    void Unit(unsigned unit)
    {
        if (pendingHigh != 0 && unit >= 0xDC00 && unit <= 0xDFFF)
        {
            // The escapes \xd83d\xde00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one
            // character.
            const unsigned cp = 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00);
            pendingHigh = 0;
            out += wxUniChar(cp);
            return;
        }
        // A high surrogate still waiting here has no partner. It becomes U+FFFD before the new
        // unit is added, which keeps the order of the text.
        Flush();
        if (unit >= 0xD800 && unit <= 0xDBFF)
            pendingHigh = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            out += wxUniChar(0xFFFD);
        else
            out += wxUniChar(unit);
    }
    // For characters written literally: one of them after a high surrogate ends any chance of a
    // pair.
    void Char(wxUniChar c)
    {
        Flush();
        out += c;
    }

private:
    void Flush()
    {
        if (pendingHigh != 0)
            out += wxUniChar(0xFFFD);
        pendingHigh = 0;
    }
    wxString& out;
    // 0 means that none is waiting; it cannot be mistaken for a surrogate, as those start at
    // 0xD800.
    unsigned pendingHigh = 0;
};

// Reads escaped text from text[pos] up to the unescaped terminator; pos is
// left after the terminator. Escapes: \a \b \e \f \n \r \t \v, \x with up to
// four hex digits (a UTF-16 code unit), up to three octal digits, and a
// backslash before any other character stands for that character.
bool Unescape(const wxString& text, size_t& pos, wxUniChar terminator, wxString& out)
{
    out.clear();
    CodeUnitSink sink(out);
    const size_t n = text.length();
    // pos is moved only on success. When the terminator is missing the result is false, pos is
    // unchanged and out holds what was decoded so far.
    size_t i = pos;
    while (i < n)
    {
        const wxUniChar c = text[i];
        if (c == terminator)
        {
            pos = i + 1;
            return true;
        }
        if (c != '\\')
        {
            sink.Char(c);
            ++i;
            continue;
        }
        // A backslash at the very end escapes nothing, so the text counts as unterminated.
        if (++i >= n)
            return false;
        const wxUniChar e = text[i++];
        switch (e.GetValue())
        {
        case 'a': sink.Unit(7); break;
        case 'b': sink.Unit(8); break;
        case 'e': sink.Unit(27); break;
        case 'f': sink.Unit(12); break;
        case 'n': sink.Unit(10); break;
        case 'r': sink.Unit(13); break;
        case 't': sink.Unit(9); break;
        case 'v': sink.Unit(11); break;
        case 'x':
        {
            unsigned unit = 0;
            unsigned digit = 0;
            int digits = 0;
            // Takes as many digits as there are, up to four: \x41g is "A" and "g", but \x41b is
            // the single unit 0x41B. With all four written, \x0041b is "A" and "b".
            while (digits < 4 && i < n && IsHexDigit(text[i], digit))
            {
                unit = unit * 16 + digit;
                ++i;
                ++digits;
            }
            // Without a digit the x stands for itself, as after any other unknown escape.
            if (digits == 0)
                sink.Char('x');
            else
                sink.Unit(unit);
            break;
        }
        default:
            // The first digit is already read, and up to two more follow: \101 goes 1, 8, 65,
            // which is "A".
            if (e >= '0' && e <= '7')
            {
                unsigned unit = e.GetValue() - '0';
                for (int more = 0; more < 2 && i < n && text[i] >= '0' && text[i] <= '7'; ++more)
                    unit = unit * 8 + (text[i++].GetValue() - '0');
                sink.Unit(unit);
            }
            else
            {
                // This is how an escaped quote, bracket or backslash gets into the text without
                // being taken for the terminator.
                sink.Char(e);
            }
        }
    }
    return false;
}

wxString SkipBlanks(const wxString& s)
{
    size_t i = 0;
    while (i < s.length() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.Mid(i);
}

} // namespace

bool DecodeWineRegString(const wxString& text, wxString& value)
{
    if (text.empty() || text[0] != '"')
        return false;
    size_t pos = 1;
    // Starts after the opening quote; whatever follows the closing one is ignored.
    return Unescape(text, pos, '"', value);
}

RegistryStatus ReadWineRegistryKey(std::FILE* file, const wxString& keyPath, WineRegistryKey& key)
{
    key = WineRegistryKey();
    // Section names are unescaped before they are compared, so keyPath is given with single
    // backslashes.
    const wxString wanted = keyPath.Lower();
    bool inKey = false;
    bool found = false;
    std::string bytes;
    bool longLine = false;
    while (ReadBoundedLine(file, bytes, kMaxRegistryLine, longLine))
    {
        if (longLine)
        {
            // Too long to be the key's name or the value we look for; a
            // section starting here still ends the key's own.
            if (!bytes.empty() && bytes[0] == '[')
            {
                if (found)
                    break;
                inKey = false;
            }
            continue;
        }
        // Wine writes the file in ASCII with escapes; anything else is taken
        // as UTF-8, or byte for byte when it is not.
        wxString line = wxString::FromUTF8(bytes.data(), bytes.size());
        if (line.empty() && !bytes.empty())
            line = wxString::From8BitData(bytes.data(), bytes.size());
        // ReadBoundedLine drops only the '\n', so a file with CR LF line ends leaves the '\r'
        // here.
        if (!line.empty() && line.Last() == '\r')
            line.RemoveLast();
        if (line.empty())
            continue;
        if (line[0] == '[')
        {
            if (found)
                break; // the key's section has ended
            // [Software\\Games] 17 gives the name Software\Games; what follows the bracket is not
            // looked at.
            size_t pos = 1;
            wxString name;
            inKey = Unescape(line, pos, ']', name) && name.Lower() == wanted;
            found = inKey;
            continue;
        }
        if (!inKey)
            continue;
        wxString name;
        size_t pos;
        // '@' marks the key's default value, which is stored under the empty name.
        if (line[0] == '@')
        {
            pos = 1;
        }
        else if (line[0] == '"')
        {
            pos = 1;
            if (!Unescape(line, pos, '"', name))
                continue;
        }
        else
        {
            continue; // options (#time=...) and continuation lines
        }
        const wxString rest = SkipBlanks(line.Mid(pos));
        if (rest.empty() || rest[0] != '=')
            continue;
        // The value stays as the file writes it, with type prefix, quotes and escapes;
        // WineRegQueryString decodes it. The name is lowered because that function looks it up in
        // lower case.
        key.rawValues.emplace(name.Lower(), SkipBlanks(rest.Mid(1)));
    }
    // A read error ends the loop just as the end of the file does. It is checked first, so that a
    // section read only in part is not reported as Ok.
    if (std::ferror(file))
        return RegistryStatus::Failed;
    return found ? RegistryStatus::Ok : RegistryStatus::NotFound;
}

RegistryStatus WineRegOpenKey(const wxString& prefix, const wxString& keyPath, WineRegistryKey& key)
{
    key = WineRegistryKey();
    const wxString path = prefix + wxFILE_SEP_PATH + "system.reg";
    OpenStatus status;
    uint64_t size;
    std::FILE* file = OpenRegularFile(path, status, size);
    if (!file)
    {
        // A prefix without a registry file counts as having no such key, and nothing is logged.
        if (status == OpenStatus::Missing)
            return RegistryStatus::NotFound;
        if (status == OpenStatus::NotRegular)
            wxLogError("cannot read the Wine registry \"%s\": not a regular file", path);
        else
            wxLogSysError("can't open file '%s'", path);
        return RegistryStatus::Failed;
    }
    // Both branches leave through result, so the file is closed once, whatever happened.
    RegistryStatus result;
    if (size > kMaxRegistryBytes)
    {
        wxLogError("cannot read the Wine registry \"%s\": larger than %d MB", path,
                   static_cast<int>(kMaxRegistryBytes >> 20));
        result = RegistryStatus::Failed;
    }
    else
    {
        result = ReadWineRegistryKey(file, keyPath, key);
        if (result == RegistryStatus::Failed)
            wxLogError("cannot read the Wine registry \"%s\"", path);
    }
    std::fclose(file);
    return result;
}

RegistryStatus WineRegQueryString(const WineRegistryKey& key, const wxString& valueName, wxString& value,
                                  size_t maxLength)
{
    // Cleared first, so value is empty whenever the result is not Ok.
    value.clear();
    const auto it = key.rawValues.find(valueName.Lower());
    if (it == key.rawValues.end())
        return RegistryStatus::NotFound;
    wxString raw = it->second;
    // The prefix is seven characters long, so str(2):"C:\\Games" is left starting at its quote.
    // Values of other types, such as dword:, have no quote there and end as Failed below.
    if (raw.StartsWith("str(2):"))
        raw = raw.Mid(7);
    wxString decoded;
    if (!DecodeWineRegString(raw, decoded))
        return RegistryStatus::Failed;
    // As read into a C string buffer: the text ends at the first NUL.
    const size_t nul = decoded.find(wxUniChar(0));
    if (nul != wxString::npos)
        decoded.Truncate(nul);
    // Measured in decoded characters after the cut at the NUL. Text of exactly maxLength passes;
    // longer text is refused, not shortened.
    if (decoded.length() > maxLength)
        return RegistryStatus::Failed;
    value = decoded;
    return RegistryStatus::Ok;
}

// Only the values in memory are dropped; WineRegOpenKey has already closed the file.
void WineRegCloseKey(WineRegistryKey& key)
{
    key.rawValues.clear();
}

wxString WinePrefix()
{
    wxString prefix;
    // A variable that is set but empty counts as not set.
    if (wxGetEnv("WINEPREFIX", &prefix) && !prefix.empty())
        return prefix;
    return wxGetHomeDir() + wxFILE_SEP_PATH + ".wine";
}

wxString JoinMatchingCase(const wxString& dir, const wxString& name)
{
#ifdef __WXMSW__
    return dir + "\\" + name;
#else
    wxString joined = dir;
    if (joined.empty() || joined.Last() != '/')
        joined += '/';
    if (name.empty())
        return joined;
    const wxString exact = joined + name;
    struct stat st;
    // lstat does not follow links, so a link whose target is missing still counts as an exact
    // match.
    if (::lstat(static_cast<const char*>(exact.fn_str()), &st) == 0)
        return exact;

    // Wine finds names without regard to case; do the same, and take the
    // smallest of several candidates so the answer does not depend on the
    // order in which the directory lists them.
    DIR* d = ::opendir(dir.empty() ? "." : static_cast<const char*>(dir.fn_str()));
    // When the directory cannot be read, or holds no match, the caller gets the name as given, so
    // a path comes back even for something that does not exist.
    if (!d)
        return exact;
    wxString best;
    while (const dirent* entry = ::readdir(d))
    {
        // A file name that cannot be converted gives an empty string and is passed over.
        const wxString candidate(entry->d_name, *wxConvFileName);
        // For "pic" with both "PIC" and "Pic" present, "PIC" is taken, as capitals sort before
        // small letters.
        if (!candidate.empty() && candidate.CmpNoCase(name) == 0 && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(d);
    return best.empty() ? exact : joined + best;
#endif
}

// With the prefix /p, C:\Games\Pic becomes /p/dosdevices/c:/Games/Pic, each part spelled as found
// on disk.
wxString WinePathToLocal(const wxString& prefix, const wxString& windowsPath)
{
    wxString path = windowsPath;
    if (path.StartsWith("\\\\?\\"))
        path = path.Mid(4);
    // Only paths that start with a drive letter are converted; a network share or a path without a
    // drive gives an empty string.
    if (path.length() < 2 || path[1] != ':' || !wxIsalpha(path[0]))
        return wxString();
    wxString local = JoinMatchingCase(JoinMatchingCase(prefix, "dosdevices"), wxString(path[0]).Lower() + ":");
    wxString component;
    // Runs one step past the last character so that the final component is added too; the test for
    // the end comes first, before path[i] is read.
    for (size_t i = 2; i <= path.length(); ++i)
    {
        if (i == path.length() || path[i] == '\\' || path[i] == '/')
        {
            // Doubled or trailing separators give empty components, which are skipped along with
            // ".".
            if (!component.empty() && component != ".")
                local = JoinMatchingCase(local, component);
            component.clear();
        }
        else
        {
            component += path[i];
        }
    }
    return local;
}
