// pictorn-convert: the program's picture road on the command line.
//
//   pictorn-convert [options] INPUT [OUTPUT]
//
// Picture operations run in the order they are given; the output format
// follows OUTPUT's extension.

#include <cstdio>
#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "lbm/handlers.h"
#include "lbm/image_files.h"
#include "ops/adjust.h"
#include "ops/game_folder.h"
#include "ops/game_palette.h"
#include "ops/reduce.h"
#include "prefs/settings.h"

namespace {

enum ExitStatus
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitInvalidPixels = 3,
};

// Everything the toolkit and our handlers log goes to standard error,
// without time stamps.
class StderrLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            fprintf(stderr, "pictorn-convert: %s\n", static_cast<const char*>(msg.utf8_str()));
    }
};

const char* const kOperations[] = {
    "flip-horizontal", "flip-vertical", "grayscale", "contrast", "resize", "reduce", "highlight-invalid",
};

bool TypeForExtension(const wxString& path, wxBitmapType& type)
{
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "lbm")
        type = wxBITMAP_TYPE_IFF;
    else if (ext == "bmp")
        type = wxBITMAP_TYPE_BMP;
    else if (ext == "png")
        type = wxBITMAP_TYPE_PNG;
    else if (ext == "jpg" || ext == "jpeg")
        type = wxBITMAP_TYPE_JPEG;
    else if (ext == "tif" || ext == "tiff")
        type = wxBITMAP_TYPE_TIF;
    else
        return false;
    return true;
}

void Fail(const wxString& message)
{
    fprintf(stderr, "pictorn-convert: %s\n", static_cast<const char*>(message.utf8_str()));
}

struct GamePalette
{
    bool tried = false;
    bool ok = false;
    wxPalette palette;
    LuvColor luv[kMaxPaletteEntries];
    int count = 0;
};

int Run(int argc, char** argv)
{
    static const wxCmdLineEntryDesc options[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_OPTION, nullptr, "quality", "JPEG quality, 0 to 100 (default 85)", wxCMD_LINE_VAL_NUMBER, 0},
        {wxCMD_LINE_OPTION, nullptr, "match", "colour matching: rgb or luv (default luv)", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "dither", "error diffusion: none, floyd-steinberg or stucki (default stucki)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "game-folder", "the folder holding warbrace.pal (default: the game's folder)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_SWITCH, nullptr, "flip-horizontal", "mirror left to right", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "flip-vertical", "mirror top to bottom", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "grayscale", "convert to grayscale", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "contrast", "increase the contrast", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "resize", "fit into 160 x 80 on a plain border", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "reduce", "reduce the colours to the game palette", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "highlight-invalid", "mark pixels whose colour is not in the game palette",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "check",
         "count the pixels not in the game palette after all operations; exit 3 if there are any",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "INPUT", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "OUTPUT", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

    wxCmdLineParser parser(options, argc, argv);
    parser.SetLogo("pictorn-convert: open a picture, change it and save it; operations run in the order given.\n"
                   "Exit status: 0 success, 1 loading or saving failed, 2 usage error, 3 --check found pixels "
                   "outside the game palette.");
    switch (parser.Parse(true))
    {
    case -1:
        return kExitOk;
    case 0:
        break;
    default:
        return kExitUsage;
    }

    long quality = kDefaultJpegQuality;
    if (parser.Found("quality", &quality) && (quality < 0 || quality > 100))
    {
        Fail("--quality takes a number from 0 to 100");
        return kExitUsage;
    }
    int colorMatching = kDefaultColorMatching;
    wxString value;
    if (parser.Found("match", &value))
    {
        if (value == "rgb")
            colorMatching = kMatchRgb;
        else if (value == "luv")
            colorMatching = kMatchLuv;
        else
        {
            Fail("--match takes rgb or luv");
            return kExitUsage;
        }
    }
    int ditherMethod = kDefaultDitherMethod;
    if (parser.Found("dither", &value))
    {
        if (value == "none")
            ditherMethod = kDitherNone;
        else if (value == "floyd-steinberg")
            ditherMethod = kDitherFloydSteinberg;
        else if (value == "stucki")
            ditherMethod = kDitherStucki;
        else
        {
            Fail("--dither takes none, floyd-steinberg or stucki");
            return kExitUsage;
        }
    }
    const bool check = parser.Found("check");
    const wxString input = parser.GetParam(0);
    const wxString output = parser.GetParamCount() > 1 ? parser.GetParam(1) : wxString();
    if (output.empty() && !check)
    {
        Fail("an OUTPUT file is needed (or --check)");
        return kExitUsage;
    }
    wxBitmapType outputType = wxBITMAP_TYPE_INVALID;
    if (!output.empty() && !TypeForExtension(output, outputType))
    {
        Fail("OUTPUT must end in .lbm, .bmp, .png, .jpg, .jpeg, .tif or .tiff");
        return kExitUsage;
    }

    // The parser does not keep the order of switches, so take it from argv.
    std::vector<std::string> operations;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        for (const char* op : kOperations)
            if (arg == std::string("--") + op)
                operations.push_back(op);
    }

    GamePalette game;
    wxString gameFolder;
    const bool folderGiven = parser.Found("game-folder", &gameFolder);
    auto needPalette = [&]() {
        if (!game.tried)
        {
            game.tried = true;
            if (!folderGiven)
                gameFolder = FindGameFolder();
            game.ok = LoadGamePalette(gameFolder, game.palette, game.luv, game.count);
            if (!game.ok)
                Fail(wxString::Format("no game palette: cannot read warbrace.pal in \"%s\"", gameFolder));
        }
        return game.ok;
    };

    if (!wxFileExists(input))
    {
        Fail(wxString::Format("%s not found", input));
        return kExitFailed;
    }
    wxImage picture;
    {
        wxLogNull quiet; // CanRead probes every handler; only the real load may speak.
        if (!wxImage::CanRead(input))
        {
            Fail(wxString::Format("%s: not a picture format I can read", input));
            return kExitFailed;
        }
    }
    if (!picture.LoadFile(input, wxBITMAP_TYPE_ANY, -1) || !picture.IsOk())
    {
        Fail(wxString::Format("%s: cannot load the picture", input));
        return kExitFailed;
    }

    int marginX = 0, marginY = 0;
    for (const std::string& op : operations)
    {
        if (op == "flip-horizontal")
            picture = FlipPicture(picture, true);
        else if (op == "flip-vertical")
            picture = FlipPicture(picture, false);
        else if (op == "grayscale")
            picture = GrayscalePicture(picture);
        else if (op == "contrast")
        {
            if (!IncreaseContrast(picture))
            {
                Fail("out of memory increasing the contrast");
                return kExitFailed;
            }
        }
        else if (op == "resize")
        {
            // A picture of the standard size comes back as it is, unbordered.
            ResizeResult result = ResizeToStandard(picture);
            picture = result.picture;
            if (result.bordered)
            {
                marginX = result.marginX;
                marginY = result.marginY;
            }
        }
        else if (op == "reduce")
        {
            if (!needPalette())
                return kExitFailed;
            wxImage reduced = ReduceColors(picture, game.palette, game.luv, game.count, colorMatching,
                                           ditherMethod, marginX, marginY);
            if (reduced.IsOk())
                picture = reduced;
        }
        else if (op == "highlight-invalid")
        {
            if (!needPalette())
                return kExitFailed;
            HighlightInvalid(picture, game.palette);
        }
    }

    int invalid = 0;
    if (check)
    {
        if (!needPalette())
            return kExitFailed;
        invalid = CountInvalid(picture, game.palette);
        printf("%d pixels not in the game palette\n", invalid);
        fflush(stdout);
    }

    if (!output.empty())
    {
        if (outputType == wxBITMAP_TYPE_JPEG)
            picture.SetOption(wxIMAGE_OPTION_QUALITY, static_cast<int>(quality));
        if (!SafeSaveImage(picture, output, outputType))
        {
            Fail(wxString::Format("%s: unable to save file", output));
            return kExitFailed;
        }
    }
    return invalid > 0 ? kExitInvalidPixels : kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk())
    {
        fprintf(stderr, "pictorn-convert: cannot initialise the toolkit\n");
        return kExitFailed;
    }
    delete wxLog::SetActiveTarget(new StderrLog);
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    return Run(argc, argv);
}
