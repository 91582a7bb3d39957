#include "cli/options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include <wx/cmdline.h>
#include <wx/filename.h>

#include "cli/report.h"
#include "cli/wildcards.h"
#include "game/palette_export.h"
#include "ops/reduce.h"
#include "ops/reduce_settings.h"
#include "picture_files/image_files.h"

namespace {

const Format kFormats[] = {
    {"lbm", wxBITMAP_TYPE_IFF},  {"bmp", wxBITMAP_TYPE_BMP}, {"png", wxBITMAP_TYPE_PNG},
    {"jpg", wxBITMAP_TYPE_JPEG}, {"tif", wxBITMAP_TYPE_TIF},
};

// "X,Y,W,H" with X, Y at least 0 and W, H at least 1.
bool ParseArea(const wxString& text, wxRect& area)
{
    long v[4];
    const wxArrayString parts = wxSplit(text, ',', '\0');
    if (parts.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!parts[i].ToLong(&v[i]) || v[i] < 0 || v[i] > 1000000000)
            return false;
    if (v[2] < 1 || v[3] < 1)
        return false;
    area = wxRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
    return true;
}

// The arguments as the toolkit's file functions will spell them again. A
// file name that is not valid in the current encoding (Latin-1 bytes under
// a UTF-8 locale) goes through the file name conversion, which keeps such
// bytes; if an argument still does not come back byte for byte, it is
// refused rather than taken for another name.
bool ConvertArguments(int argc, char** argv, std::vector<wxString>& args)
{
    for (int i = 0; i < argc; ++i)
    {
        wxString arg(argv[i], *wxConvFileName);
        const wxCharBuffer back = arg.mb_str(*wxConvFileName); // fn_str() is wide on Windows
        if (!back.data() || std::strcmp(back.data(), argv[i]) != 0)
        {
            wxString escaped;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(argv[i]); *p; ++p)
                escaped += *p >= 0x20 && *p < 0x7f ? wxString(static_cast<char>(*p)) : wxString::Format("\\x%02X", *p);
            Fail(wxString::Format("the argument \"%s\" cannot be spelled in the current character encoding; "
                                  "rename the file or run under a locale that can spell it",
                                  escaped));
            return false;
        }
        args.push_back(arg);
    }
    return true;
}

void Describe(wxCmdLineParser& parser)
{
    parser.AddSwitch("h", "help", "show this help", wxCMD_LINE_OPTION_HELP);
    parser.AddLongOption("quality", wxString::Format("JPEG quality, 0 to 100 (default %d)", kDefaultJpegQuality),
                         wxCMD_LINE_VAL_NUMBER);
    parser.AddLongOption("match",
                         wxString::Format("colour matching: %s (default %s)", SettingNames(kDefaultColorMatching),
                                          SettingName(kDefaultColorMatching)));
    parser.AddLongOption("dither",
                         wxString::Format("error diffusion: %s (default %s)", SettingNames(kDefaultDitherMethod),
                                          SettingName(kDefaultDitherMethod)));
    parser.AddLongOption("dither-amount",
                         wxString::Format("how much of each pixel's error the diffusion passes on, %d to %d %% "
                                          "(default %d)",
                                          ReduceSettings::kMinDitherAmount, ReduceSettings::kMaxDitherAmount,
                                          kDefaultDitherAmount),
                         wxCMD_LINE_VAL_NUMBER);
    parser.AddLongSwitch("keep-exact", "--reduce keeps every pixel whose colour is exactly a free palette entry's, "
                                       "and passes no error to it");
    parser.AddLongOption("reserve", "palette entries that --reduce never uses and that --check, --check-unit and "
                                    "--highlight-invalid count as invalid: a LIST such as \"0, 240-255\"");
    parser.AddLongOption("game-folder", "the folder holding warbrace.pal (default: the game's folder)");
    parser.AddLongOption("frame", "open frame N of an animation, counted from 1 (default: the first)",
                         wxCMD_LINE_VAL_NUMBER);
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommandInfo& info = kPictureCommands[i];
        if (info.needsArea)
            parser.AddLongOption(info.key, info.optionHelp);
        else
            parser.AddLongSwitch(info.key, info.optionHelp);
    }
    parser.AddLongSwitch("stats", "after --reduce, print the mean and largest colour error (CIE L*u*v*) over the "
                                  "reduced part, the perceived error (S-CIELAB, each pixel seen 2x2) and the "
                                  "palette entries used");
    parser.AddLongSwitch("compare", "with INPUT PREFIX: write every reduction (every --match with every --dither) "
                                    "as PREFIX-MATCH-DITHER.png after the other operations, and print their figures");
    parser.AddLongSwitch("check",
                         "count the pixels not in the game palette (and on --reserve entries) after all operations; "
                         "exit 3 if there are any; "
                         "with several INPUTs and no --output-dir, check each of them");
    parser.AddLongSwitch("check-unit",
                         "check each INPUT as a unit picture the game reads: an IFF ILBM file of 160 by 80 whose "
                         "colour map is the game palette and whose pixels are all on free palette entries (not those "
                         "of --reserve, or else of the window's reserved entries for the game folder); one line "
                         "per finding, \"ok\" otherwise; exit 3 if any file has a finding");
    parser.AddLongOption("export-palette",
                         "write the game palette to FILE for a painting program: .gpl, .act, .pal, .png "
                         "(swatches) or .hex");
    parser.AddLongOption("output-dir", "batch mode: every INPUT, changed alike, is written to DIR under its own name");
    parser.AddLongOption(
        "format", "batch mode: write lbm, bmp, png, jpg or tif, as DIR/NAME.EXT (default: the input's own format)");
    parser.AddLongSwitch("overwrite", "batch mode: let an output replace an input file of the same name in DIR "
                                      "(refused otherwise)");
    parser.AddLongOption("jobs", "batch mode: pictures worked on at once (default and most: one per core "
                                 "the process may run on)",
                         wxCMD_LINE_VAL_NUMBER);
    parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.SetLogo("pictorn-convert: open a picture, change it and save it; operations run in the order given.\n"
                   "  pictorn-convert [OPTIONS] INPUT OUTPUT           one picture\n"
                   "  pictorn-convert [OPTIONS] --output-dir DIR INPUT...  many pictures, in parallel\n"
                   "  pictorn-convert [OPTIONS] --check INPUT...        check many pictures\n"
                   "  pictorn-convert [OPTIONS] --compare INPUT PREFIX  every reduction side by side\n"
                   "  pictorn-convert [OPTIONS] --check-unit INPUT...   check unit pictures as the game reads them\n"
                   "  pictorn-convert [OPTIONS] --export-palette FILE   write the game palette for a painting "
                   "program\n"
                   "Exit status: 0 success, 1 loading or saving failed, 2 usage error, 3 --check found pixels "
                   "outside the game palette (or --check-unit a finding), 4 a picture loaded with errors (damaged "
                   "file).");
}

// The picture commands in the order the parser met them (a switch given
// twice runs twice); an option's value is never taken for a command.
bool ReadOperations(const wxCmdLineParser& parser, std::vector<Operation>& operations)
{
    for (const wxCmdLineArg& arg : parser.GetArguments())
    {
        if (arg.GetKind() != wxCMD_LINE_SWITCH && arg.GetKind() != wxCMD_LINE_OPTION)
            continue;
        const PictureCommandInfo* info = FindCommandByKey(arg.GetLongName());
        if (!info)
            continue;
        Operation op{info->command, wxRect()};
        if (info->needsArea && !ParseArea(arg.GetStrVal(), op.area))
        {
            Fail(wxString::Format("--%s takes X,Y,W,H: four whole numbers, width and height at least 1 "
                                  "(not \"%s\")",
                                  info->key, arg.GetStrVal()));
            return false;
        }
        operations.push_back(op);
    }
    return true;
}

} // namespace

bool TypeForExtension(const wxString& path, wxBitmapType& type)
{
    wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "jpeg")
        ext = "jpg";
    else if (ext == "tiff")
        ext = "tif";
    for (const Format& f : kFormats)
        if (ext == f.name)
        {
            type = f.type;
            return true;
        }
    return false;
}

const Format* FormatForType(wxBitmapType type)
{
    for (const Format& f : kFormats)
        if (f.type == type)
            return &f;
    return nullptr;
}

Options::Options() : quality(kDefaultJpegQuality) {}

bool Options::NeedsPalette() const
{
    if (check || !comparePrefix.empty())
        return true;
    for (const Operation& op : operations)
        if (CommandInfo(op.command).needsPalette)
            return true;
    return false;
}

int ParseCommandLine(int argc, char** argv, Options& options)
{
    std::vector<wxString> args;
    if (!ConvertArguments(argc, argv, args))
        return kExitUsage;
#ifdef __WINDOWS__
    // cmd passes "PIC\*.lbm" as it is; a shell would have expanded it.
    wxString noMatch;
    if (!ExpandWildcards(args, true, noMatch))
    {
        Fail(noMatch);
        return kExitFailed;
    }
#endif
    std::vector<std::wstring> wide;
    for (const wxString& arg : args)
        wide.push_back(arg.ToStdWstring());
    std::vector<wxChar*> wideArgv;
    for (std::wstring& arg : wide)
        wideArgv.push_back(&arg[0]);

    wxCmdLineParser parser;
    Describe(parser);
    parser.SetCmdLine(static_cast<int>(wideArgv.size()), wideArgv.data());
    switch (parser.Parse(true))
    {
    case -1: return kExitOk;
    case 0: break;
    default: return kExitUsage;
    }

    if (parser.Found("quality", &options.quality) && (options.quality < 0 || options.quality > 100))
    {
        Fail("--quality takes a number from 0 to 100");
        return kExitUsage;
    }
    wxString value;
    if (parser.Found("match", &value) && !ParseSetting(value, options.reduce.matching))
    {
        Fail("--match takes " + SettingNames(options.reduce.matching));
        return kExitUsage;
    }
    if (parser.Found("dither", &value) && !ParseSetting(value, options.reduce.dither))
    {
        Fail("--dither takes " + SettingNames(options.reduce.dither));
        return kExitUsage;
    }
    long amount = kDefaultDitherAmount;
    if (parser.Found("dither-amount", &amount) && !ReduceSettings::IsDitherAmount(amount))
    {
        Fail(wxString::Format("--dither-amount takes a number from %d to %d", ReduceSettings::kMinDitherAmount,
                              ReduceSettings::kMaxDitherAmount));
        return kExitUsage;
    }
    options.reduce.ditherAmount = static_cast<int>(amount);
    options.reduce.keepExact = parser.Found("keep-exact");
    wxString why;
    options.reserveGiven = parser.Found("reserve", &value);
    if (options.reserveGiven && !ParseEntryList(value, options.reserved, why))
    {
        Fail("--reserve takes a list of palette entries such as \"0, 240-255\": " + why);
        return kExitUsage;
    }
    options.check = parser.Found("check");
    options.checkUnit = parser.Found("check-unit");
    options.folderGiven = parser.Found("game-folder", &options.gameFolder);
    if (!ReadOperations(parser, options.operations))
        return kExitUsage;
    options.stats = parser.Found("stats");
    if (options.stats && std::none_of(options.operations.begin(), options.operations.end(),
                                      [](const Operation& op) { return op.command == PictureCommand::Reduce; }))
    {
        Fail("--stats needs --reduce");
        return kExitUsage;
    }

    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        options.inputs.push_back(parser.GetParam(i));

    // The two palette tools take no picture operations.
    const bool exporting = parser.Found("export-palette", &options.exportPalette);
    if (exporting || options.checkUnit)
    {
        const wxString tool = exporting ? "--export-palette" : "--check-unit";
        if (exporting && options.checkUnit)
            Fail("--export-palette and --check-unit are separate runs");
        else if (!options.operations.empty() || options.check || parser.Found("output-dir"))
            Fail(tool + " takes no picture operations, --check or --output-dir");
        else if (exporting && !options.inputs.empty())
            Fail("--export-palette FILE takes no INPUT");
        else if (options.checkUnit && options.inputs.empty())
            Fail("--check-unit needs at least one INPUT");
        else if (PaletteFormat format; exporting && !PaletteFormatForName(options.exportPalette, format))
            Fail("--export-palette FILE must end in .gpl, .act, .pal, .png or .hex");
        else
            return -1;
        return kExitUsage;
    }
    if (options.inputs.empty())
    {
        Fail("an INPUT picture is needed; see --help");
        return kExitUsage;
    }

    const bool batchConvert = parser.Found("output-dir", &options.outputDir);
    if (parser.Found("format", &value))
    {
        wxBitmapType type;
        if (!batchConvert || !TypeForExtension("x." + value, type))
        {
            Fail(batchConvert ? "--format takes lbm, bmp, png, jpg or tif" : "--format needs --output-dir");
            return kExitUsage;
        }
        options.format = FormatForType(type);
    }
    if (parser.Found("frame", &options.frame) && (options.frame < 1 || options.frame > 100000))
    {
        Fail("--frame takes a number from 1 to 100000");
        return kExitUsage;
    }
    options.overwrite = parser.Found("overwrite");
    if (options.overwrite && !batchConvert)
    {
        Fail("--overwrite needs --output-dir");
        return kExitUsage;
    }
    long jobs = static_cast<long>(UsableCores());
    if (parser.Found("jobs", &jobs) && (jobs < 1 || jobs > 1024))
    {
        Fail("--jobs takes a number from 1 to 1024");
        return kExitUsage;
    }
    options.jobs = static_cast<unsigned>(jobs);

    if (parser.Found("compare"))
    {
        if (batchConvert || options.check || options.inputs.size() != 2)
        {
            Fail("--compare takes INPUT PREFIX, without --output-dir or --check");
            return kExitUsage;
        }
        options.comparePrefix = options.inputs[1];
        options.inputs.pop_back();
        return -1;
    }

    // With --check, two names are INPUT and OUTPUT as ever, unless the second
    // exists already: then both are checked, and no picture is overwritten by
    // a check of another (as "--check PIC/*.lbm" on two files would).
    const std::vector<wxString>& params = options.inputs;
    const bool batchCheck =
        !batchConvert && options.check && (params.size() > 2 || (params.size() == 2 && wxFileName::Exists(params[1])));
    options.batch = batchConvert || batchCheck;
    if (options.batch)
        return -1;

    if (params.size() > 2)
    {
        Fail("one INPUT and one OUTPUT; for more pictures use --output-dir DIR (or --check)");
        return kExitUsage;
    }
    if (params.size() > 1)
    {
        options.output = params[1];
        options.inputs.pop_back();
    }
    if (options.output.empty() && !options.check)
    {
        Fail("an OUTPUT file is needed (or --check)");
        return kExitUsage;
    }
    if (!options.output.empty() && !TypeForExtension(options.output, options.outputType))
    {
        Fail("OUTPUT must end in .lbm, .bmp, .png, .jpg, .jpeg, .tif or .tiff");
        return kExitUsage;
    }
    return -1;
}
