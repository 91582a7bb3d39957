// Helpers shared by the unit and GUI tests.
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

#include "picture_files/handlers.h"

namespace pictorn_test {

// Registers the image handlers exactly as the program does at start-up.
inline void RegisterHandlers()
{
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
}

// Collects what goes to the toolkit's log while it is alive, so a test can
// check the exact messages a reader or writer reports.
class LogCapture : public wxLog
{
public:
    LogCapture() : previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous); }

    std::vector<std::string> errors;
    std::vector<std::string> all;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        all.push_back(msg.ToStdString());
        if (level <= wxLOG_Error)
            errors.push_back(msg.ToStdString());
    }

private:
    wxLog* previous;
};

} // namespace pictorn_test
