#pragma once

#include "common/ui/link_label.h"
#include "freshen/app/wizard_window.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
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
class WizardFixture : public testing::Test
{
protected:
    WizardFixture();
    ~WizardFixture() override;

    /// Serves the PAD file at /pad.xml; an empty download address becomes /update.bin here.
    void ServePad(PadFields fields);
    /// The window, configured with -a=Tool, -v=`version`, -p= the served PAD and `extra`.
    freshen::WizardWindow& Start(const std::string& version, std::vector<std::string> extra = {});

    freshen::WizardWindow& Window() { return *m_window; }
    template <typename T = QLabel> T* Find(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Text(const char* name) const { return Find(name)->text(); }
    bool Marked(const char* image) const { return !Find(image)->pixmap().isNull(); }
    void ClickNext();
    /// Answers the next folder dialog with `folder`, or cancels it when `folder` is empty.
    void AnswerFolder(const std::string& folder);
    /// Answers the next message box with OK, keeping its title and text for the test.
    void AnswerMessageBox(QString& title, QString& text);
    /// Fails the test when a folder dialog opens, and closes it so the test cannot hang. The
    /// watch ends with the test, so it cannot take a later test's dialog.
    void RefuseFolderDialog();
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
    std::unique_ptr<freshen::WizardWindow> m_window;
    std::unique_ptr<QTimer> m_refuse;
};

} // namespace freshentest
