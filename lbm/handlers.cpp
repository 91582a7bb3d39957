#include "lbm/handlers.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <wx/debug.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/xpmdecod.h>

#include "lbm/format_guard.h"
#include "lbm/lbm_handler.h"

namespace {

using format_guard::Format;

// A picture of the largest size the program holds, stored raw at 32 bits
// per pixel, with room for its headers; a larger file is not a picture the
// program could show.
constexpr size_t kMaxToolkitInput = (size_t(1) << 28) + (size_t(1) << 24);

// Enough for any header of a format checked by its header alone.
constexpr size_t kHeaderBytes = 4096;

uint64_t toolkitPictureBound = format_guard::kMaxPixels;

// Stands in front of one of the toolkit's handlers: the file is read into
// memory and checked (format_guard) before the toolkit's decoder sees it.
class GuardedHandler : public wxImageHandler
{
public:
    GuardedHandler(wxImageHandler* toolkitHandler, Format format) : inner(toolkitHandler), format(format)
    {
        SetName(inner->GetName());
        SetExtension(inner->GetExtension());
        SetAltExtensions(inner->GetAltExtensions());
        SetType(inner->GetType());
        SetMimeType(inner->GetMimeType());
    }

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        const char* name = format_guard::format_name(format);
        try
        {
            // For BMP the header tells all there is to check, so a file that
            // can be read twice is not held in memory beside its picture.
            const bool headerOnly = format == Format::Bmp;
            const wxFileOffset start = stream.IsSeekable() ? stream.TellI() : wxInvalidOffset;
            if (headerOnly && start != wxInvalidOffset)
            {
                std::vector<uint8_t> head(kHeaderBytes);
                stream.Read(head.data(), head.size());
                head.resize(stream.LastRead());
                const format_guard::Verdict verdict =
                    format_guard::check_picture_file(format, std::move(head), index, toolkitPictureBound);
                if (!verdict.ok)
                {
                    wxLogError("%s", verdict.error);
                    return false;
                }
                if (stream.SeekI(start) == wxInvalidOffset)
                {
                    wxLogError("%s: cannot read the file", name);
                    return false;
                }
                return inner->LoadFile(image, stream, verbose, index);
            }
            bool streamError = false;
            std::vector<uint8_t> data = ReadWholeStream(stream, kMaxToolkitInput, streamError);
            if (streamError)
            {
                wxLogError("%s: cannot read the file", name);
                return false;
            }
            if (data.size() >= kMaxToolkitInput)
            {
                wxLogError("%s: file too large", name);
                return false;
            }
            format_guard::Verdict verdict = format_guard::check_picture_file(format, std::move(data), index, toolkitPictureBound);
            if (!verdict.ok)
            {
                wxLogError("%s", verdict.error);
                return false;
            }
            if (format == Format::Xpm)
                return LoadXpm(image, verdict.xpmStrings);
            wxMemoryInputStream checked(verdict.data.data(), verdict.data.size());
            return inner->LoadFile(image, checked, verbose, index);
        }
        catch (const std::bad_alloc&)
        {
            wxLogError("%s: out of memory", name);
            return false;
        }
    }

    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose) override
    {
        return inner->SaveFile(image, stream, verbose);
    }

protected:
    bool DoCanRead(wxInputStream& stream) override { return inner->CanRead(stream); }

private:
    // The toolkit's XPM reader gets the file's strings, not the file (see
    // format_guard).
    static bool LoadXpm(wxImage* image, const std::vector<std::string>& strings)
    {
        std::vector<const char*> lines;
        for (const std::string& s : strings)
            lines.push_back(s.c_str());
        lines.push_back(nullptr);
        *image = wxXPMDecoder().ReadData(lines.data());
        return image->IsOk();
    }

private:
    std::unique_ptr<wxImageHandler> inner;
    Format format;
};

bool GuardedFormat(wxBitmapType type, Format& format)
{
    switch (type)
    {
    case wxBITMAP_TYPE_BMP: format = Format::Bmp; return true;
    case wxBITMAP_TYPE_ICO: format = Format::Ico; return true;
    case wxBITMAP_TYPE_CUR: format = Format::Cur; return true;
    case wxBITMAP_TYPE_GIF: format = Format::Gif; return true;
    case wxBITMAP_TYPE_PNG: format = Format::Png; return true;
    case wxBITMAP_TYPE_JPEG: format = Format::Jpeg; return true;
    case wxBITMAP_TYPE_TIFF: format = Format::Tiff; return true;
    case wxBITMAP_TYPE_PNM: format = Format::Pnm; return true;
    case wxBITMAP_TYPE_PCX: format = Format::Pcx; return true;
    case wxBITMAP_TYPE_TGA: format = Format::Tga; return true;
    case wxBITMAP_TYPE_XPM: format = Format::Xpm; return true;
    default: return false;
    }
}

// Puts a guard in front of every toolkit handler in the list. A format
// without a guard is not offered: the animated cursor decoder, for one,
// crashes on small damaged files, and no picture for the game is one.
void GuardToolkitHandlers()
{
    wxList& handlers = wxImage::GetHandlers();
    for (wxList::compatibility_iterator node = handlers.GetFirst(); node;)
    {
        const wxList::compatibility_iterator next = node->GetNext();
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        Format format;
        if (dynamic_cast<LBMHandler*>(handler) || dynamic_cast<GuardedHandler*>(handler))
            ;
        else if (GuardedFormat(handler->GetType(), format))
            node->SetData(new GuardedHandler(handler, format));
        else
            wxImage::RemoveHandler(handler->GetName());
        node = next;
    }
}

[[maybe_unused]] void OneLineAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                                    const wxString& msg)
{
    std::fprintf(stderr, "internal check failed: %s%s%s (%s, %s:%d)\n", static_cast<const char*>(cond.utf8_str()),
                 msg.empty() ? "" : ": ", static_cast<const char*>(msg.utf8_str()),
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(file.utf8_str()), line);
}

// Keeps what is logged while it lives, for the caller to pass on.
class HeldLog : public wxLog
{
public:
    HeldLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~HeldLog() override { wxLog::SetActiveTarget(previous); }
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, msg);
    }

private:
    wxLog* previous;
};

} // namespace

bool LoadPictureFile(const wxString& path, wxImage& picture, int index)
{
    wxFileInputStream file(path);
    if (!file.IsOk())
        return false;
    wxBufferedInputStream stream(file);
    wxImageHandler* reader = nullptr;
    {
        wxLogNull quiet;  // probing every handler; only the real load may speak
        for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node && !reader;
             node = node->GetNext())
        {
            auto* handler = static_cast<wxImageHandler*>(node->GetData());
            if (handler->CanRead(stream))
                reader = handler;
        }
    }
    if (!reader)
        return false;
    std::vector<std::pair<wxLogLevel, wxString>> said;
    bool ok;
    {
        HeldLog held;
        ok = picture.LoadFile(stream, reader->GetType(), index) && picture.IsOk();
        said = std::move(held.records);
    }
    if (ok)
        for (const auto& [level, text] : said)
            wxLogGeneric(level, "%s", text);
    else
        wxLogError("%s", said.empty() ? wxString("cannot load the picture") : said.front().second);
    return ok;
}

int CountPictureFrames(const wxString& path)
{
    wxLogNull quiet;  // a file that cannot be read is told about by its load
    wxFileInputStream file(path);
    if (!file.IsOk())
        return 0;
    wxBufferedInputStream stream(file);
    // Only the program's own reader gives frames to choose from; the
    // toolkit's readers open the first picture of a file.
    wxImageHandler* reader = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    if (!reader || !reader->CanRead(stream))
        return 1;
    return reader->GetImageCount(stream);
}

void LimitToolkitPictures(uint64_t maxPixels)
{
    toolkitPictureBound = maxPixels;
}

void QuietToolkitAssertsInRelease()
{
#ifdef NDEBUG
    wxSetAssertHandler(OneLineAssert);
#endif
}

void AddStartupImageHandlers()
{
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    GuardToolkitHandlers();
}

void RegisterAllImageHandlers()
{
    {
        // Handlers already in the list are dropped as duplicates by the
        // toolkit, which says so in debug messages nobody needs to see.
        wxLogNull quiet;
        wxInitAllImageHandlers();
    }
    // Our handler has the same type as the toolkit's IFF reader, so that one
    // must go first or ours would be discarded as a duplicate.
    wxImage::RemoveHandler("IFF file");
    GuardToolkitHandlers();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_IFF))
        wxImage::InsertHandler(new LBMHandler);
}
