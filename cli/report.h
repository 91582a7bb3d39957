// What pictorn-convert tells: exit statuses, messages on standard error, and
// the log sinks that catch what the readers and writers say.
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

enum ExitStatus
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitInvalidPixels = 3,
    kExitLoadedWithErrors = 4,
};

// The status of a run: a failure outweighs a damaged input, which outweighs
// pixels off the palette.
int Worse(int a, int b);

std::string Utf8(const wxString& text);
// One line on standard error, after the program's name.
void Fail(const wxString& message);

// Everything the toolkit and our handlers log goes to standard error,
// without time stamps.
class StderrLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override;
};
