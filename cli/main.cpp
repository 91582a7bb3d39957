// pictorn-convert: the program's picture road on the command line.
//
//   pictorn-convert [options] INPUT [OUTPUT]
//   pictorn-convert [options] --output-dir DIR INPUT...
//   pictorn-convert [options] --check INPUT...
//   pictorn-convert [options] --check-unit INPUT...
//   pictorn-convert [options] --export-palette FILE
//
// Picture operations run in the order they are given; the output format
// follows OUTPUT's extension (or --format in batch mode).

#include <cstdio>

#include <wx/init.h>
#include <wx/log.h>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/palette_tools.h"
#include "cli/pipeline.h"
#include "cli/report.h"
#include "picture_files/handlers.h"

int main(int argc, char** argv)
{
    // The arguments are converted while they are parsed, where a name that
    // does not convert can be refused with a clear message.
    wxInitializer init;
    if (!init.IsOk())
    {
        fprintf(stderr, "pictorn-convert: cannot initialise the toolkit\n");
        return kExitFailed;
    }
    delete wxLog::SetActiveTarget(new StderrLog);
    QuietToolkitAssertsInRelease();
    AddStartupImageHandlers();
    RegisterAllImageHandlers();

    Options options;
    const int status = ParseCommandLine(argc, argv, options);
    if (status >= 0)
        return status;
    if (options.checkUnit)
        return RunCheckUnit(options);
    if (!options.exportPalette.empty())
        return RunExportPalette(options);
    return options.batch ? RunBatch(options) : RunSingle(options);
}
