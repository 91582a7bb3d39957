#include "cli/palette_tools.h"

#include <cstdio>
#include <memory>

#include <wx/filename.h>

#include "game/game.h"

#include "cli/pipeline.h"
#include "cli/report.h"
#include "game/game_folder.h"
#include "game/palette_export.h"
#include "game/unit_check.h"

namespace {

// The entries the window reserves for the game folder, as it remembers
// them; --reserve, when given, decides instead. Says which set it is.
void ChooseReserved(const Options& options, GamePalette& palette)
{
    const wxString folder = options.folderGiven ? options.gameFolder : FindGameFolder();
    wxString source = "from --reserve";
    if (!options.reserveGiven)
    {
        wxString problem;
        std::unique_ptr<wxConfigBase> settings = OpenSettings(problem);
        if (!problem.empty())
            Fail(problem);
        // The window keeps the folder as its chooser gave it: absolute.
        wxFileName absolute = wxFileName::DirName(folder);
        absolute.MakeAbsolute();
        palette.reserved.reset();
        if (settings && (RememberedReserved(*settings, folder, palette.reserved) ||
                         RememberedReserved(*settings, absolute.GetPath(), palette.reserved)))
            source = "as the window remembers them for " + folder;
        else
            source = "none remembered by the window for " + folder;
    }
    const wxString list = FormatEntryList(palette.reserved);
    printf("reserved entries: %s (%s)\n", Utf8(list.empty() ? wxString("none") : list).c_str(), Utf8(source).c_str());
}

} // namespace

int RunCheckUnit(const Options& options)
{
    GamePalette palette;
    if (!LoadPalette(options, palette))
        return kExitFailed;
    ChooseReserved(options, palette);
    int status = kExitOk;
    for (const wxString& input : options.inputs)
    {
        UnitFile file;
        wxString error;
        if (!ReadUnitFile(input, file, error))
        {
            Fail(error);
            status = Worse(status, kExitFailed);
            continue;
        }
        const std::vector<wxString> findings = UnitFindings(file, palette);
        for (const wxString& finding : findings)
            printf("%s: %s\n", Utf8(input).c_str(), Utf8(finding).c_str());
        if (findings.empty())
            printf("%s: ok\n", Utf8(input).c_str());
        else
            status = Worse(status, kExitInvalidPixels);
        fflush(stdout);
    }
    return status;
}

int RunExportPalette(const Options& options)
{
    GamePalette palette;
    if (!LoadPalette(options, palette))
        return kExitFailed;
    PaletteFormat format = PaletteFormat::Pal;
    PaletteFormatForName(options.exportPalette, format);
    wxString error;
    if (!ExportPalette(palette, format, options.exportPalette, error))
    {
        Fail(error);
        return kExitFailed;
    }
    return kExitOk;
}
