#include "app/file_kinds.h"

#include <cstring>

#include <wx/arrstr.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

const SaveFormat kSaveFormats[] = {
    {".lbm", wxBITMAP_TYPE_IFF},  {".bmp", wxBITMAP_TYPE_BMP}, {".png", wxBITMAP_TYPE_PNG},
    {".jpg", wxBITMAP_TYPE_JPEG}, {".tif", wxBITMAP_TYPE_TIF},
};
const size_t kSaveFormatCount = WXSIZEOF(kSaveFormats);

const char* const kSaveWildcard = "LBM file (*.lbm)|*.lbm|BMP files (*.bmp)|*.bmp|PNG files (*.png)|*.png|"
                                  "JPEG files (*.jpg)|*.jpg|TIFF files (*.tif)|*.tif";

namespace {

// Whether the file begins as a FORM ILBM does: "FORM", its length, "ILBM".
bool IsFormIlbm(const wxString& path)
{
    wxFile file;
    char head[12];
    return file.Open(path) && file.Read(head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ILBM", 4) == 0;
}

// "*.png;*.PNG": old game folders and cameras write upper-case names, and
// the file chooser matches patterns case by case.
wxString PatternsFor(const wxArrayString& extensions)
{
    wxString patterns;
    for (const wxString& ext : extensions)
        for (const wxString& cased : {ext.Lower(), ext.Upper()})
            patterns += (patterns.empty() ? "*." : ";*.") + cased;
    return patterns;
}

wxString DescriptionFor(const wxString& kind, const wxArrayString& extensions)
{
    wxString shown;
    for (const wxString& ext : extensions)
        shown += (shown.empty() ? "*." : ";*.") + ext.Lower();
    return kind + " (" + shown + ")";
}

} // namespace

const SaveFormat* InPlaceSaveFormat(const wxString& path, wxBitmapType type)
{
    for (const SaveFormat& format : kSaveFormats)
        if (format.type == type)
            return type != wxBITMAP_TYPE_IFF || IsFormIlbm(path) ? &format : nullptr;
    return nullptr;
}

wxString OpenDialogWildcard()
{
    wxArrayString all;
    wxArrayString iff(1, "lbm");
    wxString kinds;
    for (auto node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    {
        const auto* handler = static_cast<const wxImageHandler*>(node->GetData());
        wxArrayString extensions;
        extensions.push_back(handler->GetExtension());
        for (const wxString& alt : handler->GetAltExtensions())
            extensions.push_back(alt);
        // The LBM filter is written out below: it must stay first, and its
        // text is the program's own. The other names IFF pictures carry
        // (.iff, .anim, ...) show under all pictures.
        if (handler->GetType() == wxBITMAP_TYPE_IFF)
        {
            for (const wxString& ext : handler->GetAltExtensions())
                iff.push_back(ext);
            continue;
        }
        for (const wxString& ext : extensions)
            all.push_back(ext);
        kinds += "|" + DescriptionFor(handler->GetName() + "s", extensions) + "|" + PatternsFor(extensions);
    }
    const wxArrayString lbm(1, "lbm");
    for (size_t i = iff.size(); i-- > 0;)
        all.insert(all.begin(), iff[i]);
    return "LBM files (*.lbm)|" + PatternsFor(lbm) + "|All pictures|" + PatternsFor(all) + kinds +
           "|All files (*.*)|*.*";
}

wxString LbmFileFor(const wxString& path)
{
    const wxString lower = path + ".lbm";
    const wxString upper = path + ".LBM";
    if (!wxFileExists(lower) && wxFileExists(upper))
        return upper;
    return lower;
}

wxString NameForSaveFilter(const wxString& name, int filterIndex)
{
    if (filterIndex < 0 || filterIndex >= static_cast<int>(kSaveFormatCount))
        return name;
    wxString stem;
    wxString ext;
    wxFileName::SplitPath(name, nullptr, &stem, &ext);
    if (stem.empty() || ext.empty())
        return name;
    for (const SaveFormat& format : kSaveFormats)
        if (ext.IsSameAs(format.extension + 1, false))
            return name.Left(name.length() - ext.length()) + (kSaveFormats[filterIndex].extension + 1);
    return name;
}

int SaveFilterForName(const wxString& name, int filterIndex)
{
    // The file's own name: ".lbm" alone names a hidden file, not a format.
    const wxString lower = wxFileName(name).GetFullName().Lower();
    for (size_t i = 0; i < kSaveFormatCount; ++i)
        if (lower.length() > 4 && lower.EndsWith(kSaveFormats[i].extension))
            return static_cast<int>(i);
    return filterIndex;
}
