#include "cli/report.h"

#include <cstdio>

int Worse(int a, int b)
{
    static const int rank[] = {0, 4, 5, 1, 2}; // by status 0 to 4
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
