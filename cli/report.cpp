#include "cli/report.h"

#include <cstdio>

#include <wx/thread.h>

int Worse(int a, int b)
{
    static const int rank[] = {0, 4, 5, 1, 2};  // by status 0 to 4
    return rank[b] > rank[a] ? b : a;
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void Fail(const wxString& message)
{
    fprintf(stderr, "pictorn-convert: %s\n", Utf8(message).c_str());
}

void StderrLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    if (level <= wxLOG_Warning)
        Fail(msg);
}

void CollectingLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    if (level <= wxLOG_Warning)
    {
        lines.push_back(msg);
        ++problems;
    }
}

ThreadLog::ThreadLog(wxLog* sink)
    : main(wxThread::IsMain()), old(main ? wxLog::SetActiveTarget(sink) : wxLog::SetThreadActiveTarget(sink))
{
}

ThreadLog::~ThreadLog()
{
    main ? wxLog::SetActiveTarget(old) : wxLog::SetThreadActiveTarget(old);
}
