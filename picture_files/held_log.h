// Holding what a load or a save logs, to say only what matters of it.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/log.h>
#include <wx/thread.h>

// Keeps what is logged while it lives, for the caller to pass on. It holds
// the calling thread's messages only: pictorn-convert loads and saves in
// several threads at once, and the toolkit keeps a log for each of them but
// the main thread, whose log is the process-wide one.
class HeldLog : public wxLog
{
public:
    HeldLog()
        : main(wxThread::IsMain()), previous(main ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this))
    {
    }
    ~HeldLog() override { main ? wxLog::SetActiveTarget(previous) : wxLog::SetThreadActiveTarget(previous); }
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    // The first error, or with errorsOnly false the first warning when
    // there was no error: what made a load fail, or what left its picture
    // incomplete. The toolkit's readers warn of what they went on after (an
    // order of tags) and then fail on an error of their own.
    wxString Reason(bool errorsOnly) const
    {
        for (const auto& [level, text] : records)
            if (level <= wxLOG_Error)
                return text;
        for (const auto& [level, text] : records)
            if (level == wxLOG_Warning && !errorsOnly)
                return text;
        return wxString();
    }

    // The warnings, each once (the TIFF reader reads its directory twice
    // and warns twice of the same thing), but for reason.
    std::vector<wxString> Warnings(const wxString& reason) const
    {
        std::vector<wxString> said;
        for (const auto& [level, text] : records)
            if (level == wxLOG_Warning && text != reason && std::find(said.begin(), said.end(), text) == said.end())
                said.push_back(text);
        return said;
    }

    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, msg);
    }

private:
    bool main;
    wxLog* previous;
};
