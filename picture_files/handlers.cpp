#include "picture_files/handlers.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/debug.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/wfstream.h>
#include <wx/xpmdecod.h>

#include <jpeglib.h>

#include "formats/format_guard.h"
#include "picture_files/held_log.h"
#include "picture_files/lbm_handler.h"
#include "formats/orientation.h"

namespace {

using format_guard::Format;

// The picture as it is meant to be seen, for a stored orientation:
// 1 as it is, 2 mirrored left to right, 3 turned half round, 4 mirrored top
// to bottom, 5 mirrored along its main diagonal, 6 turned clockwise, 7
// mirrored along its other diagonal, 8 turned counterclockwise.
wxImage UprightPicture(const wxImage& picture, int orientation)
{
    switch (orientation)
    {
    case 2: return picture.Mirror(true);
    case 3: return picture.Rotate180();
    case 4: return picture.Mirror(false);
    case 5: return picture.Rotate90(true).Mirror(true);
    case 6: return picture.Rotate90(true);
    case 7: return picture.Rotate90(true).Mirror(false);
    case 8: return picture.Rotate90(false);
    default: return picture;
    }
}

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
            format_guard::Verdict verdict =
                format_guard::check_picture_file(format, std::move(data), index, toolkitPictureBound);
            if (!verdict.ok)
            {
                wxLogError("%s", verdict.error);
                return false;
            }
            // Said before decoding, so that an error of the decoder's own
            // comes after it and is taken for the reason of a failure.
            if (!verdict.damage.empty())
                wxLogError("%s", verdict.damage);
            if (format == Format::Xpm)
                return LoadXpm(image, verdict.xpmStrings);
            if (format == Format::Jpeg)
                return LoadJpeg(image, verdict.data);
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
    // format_guard), and only to read the colour table: it tests the length
    // of a whole row for every pixel, so a wide picture takes time of its
    // width squared for each row. It gets the colours in groups, each as a
    // picture of one row whose pixels are the group's colours, and the
    // pixels are then looked up here, once each. A transparent colour
    // ("None") becomes the mask colour the reader chose, or the next one
    // that no other colour of the table has.
    static bool LoadXpm(wxImage* image, const std::vector<std::string>& strings)
    {
        unsigned width = 0, height = 0, colors = 0, perPixel = 0;
        if (std::sscanf(strings[0].c_str(), "%u %u %u %u", &width, &height, &colors, &perPixel) != 4)
            return false;
        struct Entry
        {
            uint32_t rgb;
            bool none;
        };
        auto packed = [](const unsigned char* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; };
        std::unordered_map<std::string_view, Entry> table;
        bool masked = false;
        uint32_t mask = 0;
        constexpr unsigned kGroup = 256;
        for (unsigned first = 0; first < colors; first += kGroup)
        {
            const unsigned n = std::min(kGroup, colors - first);
            const std::string head = std::to_string(n) + " 1 " + std::to_string(n) + " " + std::to_string(perPixel);
            std::string row;
            std::vector<const char*> lines = {head.c_str()};
            for (unsigned i = 0; i < n; ++i)
            {
                lines.push_back(strings[1 + first + i].c_str());
                row.append(strings[1 + first + i], 0, perPixel);
            }
            lines.push_back(row.c_str());
            lines.push_back(nullptr);
            const wxImage group = wxXPMDecoder().ReadData(lines.data());
            if (!group.IsOk())
                return false;
            const unsigned char groupMask[3] = {group.GetMaskRed(), group.GetMaskGreen(), group.GetMaskBlue()};
            for (unsigned i = 0; i < n; ++i)
            {
                const std::string_view key(strings[1 + first + i].data(), perPixel);
                const uint32_t rgb = packed(group.GetData() + 3 * size_t(i));
                const bool none = group.HasMask() && rgb == packed(groupMask);
                table[key] = Entry{rgb, none};
                if (none && !masked)
                {
                    masked = true;
                    mask = rgb;
                }
            }
        }
        if (masked)
        {
            std::vector<bool> used(1 << 24, false);
            for (const auto& [key, entry] : table)
                if (!entry.none)
                    used[entry.rgb] = true;
            while (used[mask])
                mask = (mask + 1) & 0xFFFFFF;
            for (auto& [key, entry] : table)
                if (entry.none)
                    entry.rgb = mask;
        }
        wxImage picture(int(width), int(height), false);
        if (!picture.IsOk())
            throw std::bad_alloc();
        if (masked)
            picture.SetMaskColour(uint8_t(mask >> 16), uint8_t(mask >> 8), uint8_t(mask));
        unsigned char* out = picture.GetData();
        for (unsigned y = 0; y < height; ++y)
        {
            const std::string& line = strings[1 + colors + y];
            for (size_t x = 0; x < width; ++x, out += 3)
            {
                const auto found = table.find(std::string_view(line.data() + x * perPixel, perPixel));
                if (found == table.end())
                {
                    wxLogError("XPM: damaged file (a pixel of a colour not in the table)");
                    return false;
                }
                const uint32_t rgb = found->second.rgb;
                out[0] = uint8_t(rgb >> 16);
                out[1] = uint8_t(rgb >> 8);
                out[2] = uint8_t(rgb);
            }
        }
        *image = picture;
        return true;
    }

    // The toolkit's JPEG reader lets the library print its warnings on the
    // standard error output, where they name neither the program nor the
    // file, and loads a damaged picture as if it were whole. The same
    // library is used here with its words going to the log: an error ends
    // the load, the first warning says the picture is damaged. Colours and
    // CMYK pictures come out as the toolkit's reader makes them.
    struct JpegErrors
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        char error[JMSG_LENGTH_MAX];
        char warning[JMSG_LENGTH_MAX];
    };

    static void JpegError(j_common_ptr info)
    {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        info->err->format_message(info, errors->error);
        std::longjmp(errors->jump, 1);
    }

    static void JpegMessage(j_common_ptr info, int level)
    {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        if (level < 0 && info->err->num_warnings++ == 0)
            info->err->format_message(info, errors->warning);
    }

    static bool LoadJpeg(wxImage* image, const std::vector<uint8_t>& data)
    {
        JpegErrors errors = {};
        wxImage picture;
        int orientation = 1;
        const bool ok = DecodeJpeg(data, picture, errors, orientation);
        if (!ok)
        {
            wxLogError("JPEG: %s", errors.error[0] ? errors.error : "out of memory");
            return false;
        }
        // A camera stores the picture as its sensor saw it and says in the
        // EXIF data how to turn it upright.
        picture = UprightPicture(picture, orientation);
        // The library's warnings are of damaged data.
        if (errors.warning[0])
            wxLogError("JPEG: %s", errors.warning);
        *image = picture;
        return true;
    }

    // Nothing here has a destructor for the jump out of the library to skip.
    static bool DecodeJpeg(const std::vector<uint8_t>& data, wxImage& picture, JpegErrors& errors, int& orientation)
    {
        jpeg_decompress_struct info;
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = JpegError;
        errors.pub.emit_message = JpegMessage;
        if (setjmp(errors.jump))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
            if (marker->marker == JPEG_APP0 + 1 && orientation == 1)
                orientation = ExifOrientation(marker->data, marker->data_length);
        const bool cmyk = info.out_color_space == JCS_CMYK || info.out_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&info);
        if (!picture.Create(int(info.output_width), int(info.output_height), false))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
        const unsigned components = cmyk ? 4 : 3;
        JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * components, 1);
        unsigned char* out = picture.GetData();
        while (info.output_scanline < info.output_height)
        {
            jpeg_read_scanlines(&info, row, 1);
            const unsigned char* in = row[0];
            for (unsigned x = 0; x < info.output_width; ++x, in += components, out += 3)
            {
                if (!cmyk)
                {
                    std::memcpy(out, in, 3);
                    continue;
                }
                // Inverted CMYK, as the files that carry it store it.
                const int k = 255 - in[3], k2 = in[3];
                for (int c = 0; c < 3; ++c)
                {
                    const int v = k + k2 * (255 - in[c]) / 255;
                    out[c] = static_cast<unsigned char>(v > 255 ? 0 : 255 - v);
                }
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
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

} // namespace

wxBitmapType FindPictureType(wxInputStream& stream)
{
    wxLogNull quiet; // probing every handler; only the real load may speak
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler->GetType();
    }
    return wxBITMAP_TYPE_INVALID;
}

PictureLoad LoadPicture(wxInputStream& stream, wxBitmapType type, wxImage& picture, int index)
{
    PictureLoad load;
    HeldLog held;
    wxImage loaded;
    load.ok = loaded.LoadFile(stream, type, index) && loaded.IsOk();
    load.reason = held.Reason(load.ok);
    if (load.ok)
    {
        load.warnings = held.Warnings(load.reason);
        picture = loaded;
    }
    else if (load.reason.empty())
        load.reason = "cannot load the picture";
    return load;
}

OpenedPicture OpenPicture(const wxString& path, int frame)
{
    OpenedPicture opened;
    auto fail = [&](OpenProblem problem) {
        opened.problem = problem;
        return opened;
    };
    if (!wxFileName::FileExists(path))
    {
        if (wxFileName::DirExists(path))
            return fail(OpenProblem::Folder);
        return fail(wxFileName::Exists(path, wxFILE_EXISTS_ANY) ? OpenProblem::NotRegular : OpenProblem::NotFound);
    }
    std::unique_ptr<wxFileInputStream> file;
    {
        wxLogNull quiet; // the toolkit's own words name no file
        file = std::make_unique<wxFileInputStream>(path);
    }
    if (!file->IsOk())
        return fail(OpenProblem::CannotOpen);
    // Some readers (BMP) read a few bytes at a time: unbuffered, a large
    // picture would take a system call per pixel.
    wxBufferedInputStream stream(*file);
    opened.kind = FindPictureType(stream);
    if (opened.kind == wxBITMAP_TYPE_INVALID)
        return fail(OpenProblem::UnknownFormat);
    {
        wxLogNull quiet; // a file that cannot be read is told about by its load
        const bool count = frame >= 0 || opened.kind == wxBITMAP_TYPE_IFF;
        opened.frames = count ? wxImage::GetImageCount(stream, opened.kind) : 1;
    }
    if (frame >= opened.frames)
        return fail(OpenProblem::NoSuchFrame);
    const PictureLoad load = LoadPicture(stream, opened.kind, opened.picture, frame);
    if (!load.ok)
    {
        opened.reason = load.reason;
        return fail(OpenProblem::Unreadable);
    }
    opened.damage = load.reason;
    opened.warnings = load.warnings;
    return opened;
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
