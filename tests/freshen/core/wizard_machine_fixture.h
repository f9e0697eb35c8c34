#pragma once

#include "freshen/core/wizard_machine.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace freshentest {

/// The PAD elements a test serves; an empty one is left out of the file.
struct PadFields
{
    std::string version = "2.0";
    std::string downloadUrl;
    std::string infoUrl = "https://tool.example/info";
    std::string companyUrl;
    std::string supportEmail = "support@tool.example";
    std::string sizeK = "123";
    std::string sizeBytes;
    std::string changes = "Faster.";
};

std::string PadText(const PadFields& fields);

/// A wizard in a world of its own: a temporary folder for TMPDIR, a folder to save into, an
/// HTTP server on 127.0.0.1 with the PAD file, the update and the connection probe.
class MachineFixture : public testing::Test
{
protected:
    MachineFixture();
    ~MachineFixture() override;

    /// Serves the PAD file at /pad.xml; an empty download address becomes /update.bin here.
    void ServePad(PadFields fields);
    /// How the wizard starts: -a=Tool, -v=`version`, -p= the served PAD and `extra`.
    freshen::WizardStart StartWith(const std::string& version,
                                   std::vector<std::string> extra = {}) const;
    /// A machine without a window, whose folder dialog AnswerFolder answers; FormCreate has run.
    freshen::WizardMachine& Start(const std::string& version, std::vector<std::string> extra = {});

    freshen::WizardMachine& Machine() { return *m_machine; }
    const freshen::WizardPage& Page() const { return m_machine->Page(); }
    /// The page's status line, or "" when no step has set it.
    std::string Status() const { return Page().status.value_or(""); }
    std::string Hint() const { return Page().hint.value_or(""); }
    bool Marked(freshen::Stage stage) const
    {
        return Page().marks[static_cast<std::size_t>(stage)];
    }
    /// The page text as it renders, and the texts of its links in order.
    text::RenderedMarkup PageText() const;
    std::vector<std::string> PageLinks() const { return PageText().links; }
    std::string PageHtml() const { return PageText().html; }
    /// "Next >" (later "Finish").
    freshen::WizardAfter Next() { return m_machine->AdvanceWizard(); }
    /// Answers the next folder dialog with `folder`, or cancels it when `folder` is empty. A
    /// dialog that no answer was given for fails the test and is cancelled.
    void AnswerFolder(const std::string& folder) { m_folderAnswer = folder; }
    /// The folder dialog as the machine's hook: the answer that AnswerFolder gave.
    std::string FolderDialog();
    /// How often the server was asked for `path`.
    int Requests(const std::string& path) const;
    /// The files below the test's TMPDIR and save folder, as paths relative to the root.
    std::vector<std::string> FilesWritten() const;

    testsupport::TempDir m_root;
    std::string m_tmp;
    std::string m_save;
    testsupport::ScopedEnv m_tmpEnv;
    testsupport::HttpServer m_server;
    std::vector<std::string> m_probes;
    std::optional<std::string> m_folderAnswer;
    std::unique_ptr<freshen::WizardMachine> m_machine;
};

} // namespace freshentest
