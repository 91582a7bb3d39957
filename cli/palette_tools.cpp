#include "cli/palette_tools.h"

#include <cstdio>

#include "cli/pipeline.h"
#include "cli/report.h"
#include "game/palette_export.h"
#include "game/unit_check.h"

int RunCheckUnit(const Options& options)
{
    GamePalette palette;
    if (!LoadPalette(options, palette))
        return kExitFailed;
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
