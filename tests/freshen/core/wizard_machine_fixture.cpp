#include "tests/freshen/core/wizard_machine_fixture.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace freshentest {

namespace {

void AddElement(std::string& pad, const char* tag, const std::string& value)
{
    if (!value.empty())
        pad += std::string("    <") + tag + ">" + value + "</" + tag + ">\n";
}

} // namespace

std::string PadText(const PadFields& fields)
{
    std::string pad = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n";
    AddElement(pad, "Program_Version", fields.version);
    AddElement(pad, "Primary_Download_URL", fields.downloadUrl);
    AddElement(pad, "Application_Info_URL", fields.infoUrl);
    AddElement(pad, "Company_WebSite_URL", fields.companyUrl);
    AddElement(pad, "Support_Email", fields.supportEmail);
    AddElement(pad, "Program_Release_Year", "2012");
    AddElement(pad, "Program_Release_Month", "02");
    AddElement(pad, "Program_Release_Day", "29");
    AddElement(pad, "File_Size_K", fields.sizeK);
    AddElement(pad, "File_Size_Bytes", fields.sizeBytes);
    AddElement(pad, "Program_Change_Info", fields.changes);
    return pad + "</XML_DIZ_INFO>\n";
}

MachineFixture::MachineFixture()
    : m_tmp(m_root / "tmp"), m_save(m_root / "save"), m_tmpEnv("TMPDIR", m_tmp)
{
    std::filesystem::create_directories(m_tmp);
    std::filesystem::create_directories(m_save);
    m_server.Serve("/robots.txt", 200, "User-agent: *\n");
    m_server.ServeGenerated("/update.bin", 300000);
    m_probes = {m_server.Url("/robots.txt")};
}

MachineFixture::~MachineFixture() = default;

void MachineFixture::ServePad(PadFields fields)
{
    if (fields.downloadUrl.empty())
        fields.downloadUrl = m_server.Url("/update.bin");
    m_server.Serve("/pad.xml", 200, PadText(fields));
}

freshen::WizardStart MachineFixture::StartWith(const std::string& version,
                                               std::vector<std::string> extra) const
{
    freshen::WizardStart start;
    start.parameters = {"-a=Tool", "-v=" + version, "-p=" + m_server.Url("/pad.xml")};
    start.parameters.insert(start.parameters.end(), extra.begin(), extra.end());
    // A program path in the test's own folder, so no INI file beside it is read.
    start.programPath = m_root / "freshen";
    start.probeUrls = m_probes;
    start.limits.small.totalTime = std::chrono::seconds{10};
    start.limits.update.stallTime = std::chrono::seconds{10};
    return start;
}

freshen::WizardMachine& MachineFixture::Start(const std::string& version,
                                              std::vector<std::string> extra)
{
    m_machine = std::make_unique<freshen::WizardMachine>(StartWith(version, std::move(extra)));
    freshen::WizardHooks hooks;
    hooks.transfers.browseForFolder = [this](const std::string&) { return FolderDialog(); };
    m_machine->SetHooks(std::move(hooks));
    m_machine->FormCreate();
    return *m_machine;
}

std::string MachineFixture::FolderDialog()
{
    if (!m_folderAnswer) {
        ADD_FAILURE() << "a folder dialog opened";
        return {};
    }
    return *std::exchange(m_folderAnswer, std::nullopt);
}

text::RenderedMarkup MachineFixture::PageText() const
{
    text::LinkCaption caption(Page().pageText.caption);
    for (int number = 0; number < static_cast<int>(Page().pageText.tags.size()); ++number)
        caption.UpdateDynamicTag(number, Page().pageText.tags[number]);
    return caption.Render();
}

int MachineFixture::Requests(const std::string& path) const
{
    const std::vector<std::string> paths = m_server.RequestedPaths();
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

std::vector<std::string> MachineFixture::FilesWritten() const
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path())) {
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), m_root.Path()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace freshentest
