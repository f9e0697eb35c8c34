#include "lsc/core/stamp_writer.h"

#include "lsc/core/store.h"

namespace lsc {

// Every commit locates the file in full, as every write of the store does: a removed folder is
// made again, and a file that became read-only sends the stamps to the fallback.
StampWriter::StampWriter() : m_commits(LocateIniForWriting)
{
}

void StampWriter::Stamp(const std::string& name, const std::string& loaded, const std::string& date)
{
    if (loaded == date)
        return;
    // The file the scan's reads take, so the stamp goes into the parse they use.
    m_commits.WriteString(KnownDataFile(kProductName, kIniFileName), name, kLastRunDate, date);
}

void StampWriter::ThrowIfFailed()
{
    m_commits.ThrowIfFailed();
}

void StampWriter::WaitForRoom()
{
    m_commits.WaitForRoom();
}

void StampWriter::Finish()
{
    m_commits.Finish();
}

} // namespace lsc
