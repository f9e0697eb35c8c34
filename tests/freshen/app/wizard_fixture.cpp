/*
 * Sets up a wizard that talks to a local server and writes below one temporary root, and plays the
 * user's part in it. A test serves a PAD file, starts the window and clicks through it. Answers to
 * modal dialogs are registered before the click that opens them, since that click does not return
 * until the dialog is closed. Afterwards the requests and the files on disk can be checked.
 */
#include "tests/freshen/app/wizard_fixture.h"

#include "tests/common/ui/modal_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

namespace freshentest {

namespace {

// An empty value leaves the element out entirely, which is how a test gets a PAD file that lacks a
// field.
void AddElement(std::string& pad, const char* tag, const std::string& value)
{
    if (!value.empty())
        pad += std::string("    <") + tag + ">" + value + "</" + tag + ">\n";
}

} // namespace

// The release date is fixed at 29 February 2012, a real leap day, so it is also a date that
// careless handling would reject.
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

// TMPDIR already points into the test's root when a window is started, so the wizard's private
// folder is made there and FilesWritten can see it.
WizardFixture::WizardFixture()
    : m_tmp(m_root / "tmp"), m_save(m_root / "save"), m_tmpEnv("TMPDIR", m_tmp)
{
    std::filesystem::create_directories(m_tmp);
    std::filesystem::create_directories(m_save);
    m_server.Serve("/robots.txt", 200, "User-agent: *\n");
    m_server.ServeGenerated("/update.bin", 300000);
    m_probes = {m_server.Url("/robots.txt")};
}

WizardFixture::~WizardFixture() = default;

// Taken by value because the URL may be filled in. An empty downloadUrl means the default update
// here, so this method cannot serve a PAD file without one; PadText can.
void WizardFixture::ServePad(PadFields fields)
{
    if (fields.downloadUrl.empty())
        fields.downloadUrl = m_server.Url("/update.bin");
    m_server.Serve("/pad.xml", 200, PadText(fields));
}

freshen::WizardWindow& WizardFixture::Start(const std::string& version,
                                            std::vector<std::string> extra)
{
    freshen::WizardStart start;
    start.parameters = {"-a=Tool", "-v=" + version, "-p=" + m_server.Url("/pad.xml")};
    start.parameters.insert(start.parameters.end(), extra.begin(), extra.end());
    // A program path in the test's own folder, so no INI file beside it is read.
    start.programPath = m_root / "freshen";
    start.probeUrls = m_probes;
    // Ten seconds bound a small download as a whole and a stall of the update, so a server that
    // goes silent cannot hold up a test for long.
    start.limits.small.totalTime = std::chrono::seconds{10};
    start.limits.update.stallTime = std::chrono::seconds{10};
    // On a second call the new window is built before the old one is destroyed, and references
    // from an earlier Start are then dangling.
    m_window = std::make_unique<freshen::WizardWindow>(std::move(start));
    m_window->FormCreate();
    return *m_window;
}

void WizardFixture::ClickNext()
{
    QTest::mouseClick(Find<QPushButton>("Button2"), Qt::LeftButton);
}

void WizardFixture::AnswerFolder(const std::string& folder)
{
    // The folder is captured by value, because the answer runs after this method has returned.
    testsupport::AnswerNextModal([folder](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "the modal window is not a file dialog";
        // An empty folder name stands for a user who cancels the dialog.
        if (folder.empty()) {
            dialog->reject();
            return;
        }
        // The folder is opened and confirmed with no name typed, as "Choose" does in a folder
        // the user has walked into.
        dialog->setDirectory(QString::fromStdString(folder));
        // The name field is found by the object name that Qt's own file dialog gives it; a native
        // dialog would have no such child.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
        // QFileDialog::accept() is protected, so it is called through QDialog, where it is public.
        // The call is virtual and still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
}

void WizardFixture::AnswerMessageBox(QString& title, QString& text)
{
    // Both strings are captured by reference and written later, so they must outlive the box.
    testsupport::AnswerNextModal([&title, &text](QWidget* box) {
        title = box->windowTitle();
        // For a dialog of another kind `text` stays as it was, and the test's comparison shows the
        // difference.
        if (auto* messageBox = qobject_cast<QMessageBox*>(box))
            text = messageBox->text();
        static_cast<QDialog*>(box)->accept();
    });
}

void WizardFixture::RefuseFolderDialog()
{
    // Replacing the timer also ends an earlier one, so calling this once per case does not add up
    // failures.
    m_refuse = std::make_unique<QTimer>();
    QObject::connect(m_refuse.get(), &QTimer::timeout, [] {
        // The timer also fires in the event loop of a modal dialog. An unexpected one is therefore
        // reported and closed within about 10 ms, where it would otherwise block the click
        // forever.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a folder dialog opened";
            dialog->reject();
        }
    });
    m_refuse->start(10);
}

int WizardFixture::Requests(const std::string& path) const
{
    const std::vector<std::string> paths = m_server.RequestedPaths();
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

std::vector<std::string> WizardFixture::FilesWritten() const
{
    std::vector<std::string> files;
    // Folders are not listed, so an empty private folder does not show. Paths are relative to the
    // root, such as "save/update.bin".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path())) {
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), m_root.Path()).string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare the whole list.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace freshentest
