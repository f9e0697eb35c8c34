#include "common/ui/error_box.h"
#include "common/ui/shell_helpers.h"
#include "freshen/app/wizard_window.h"
#include "freshen/core/wizard_config.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <climits>

// What the window passes back to the step machine: its buttons, keys, links and close, and
// the hooks through which a running step moves the progress bar and asks for a folder.
namespace freshen {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void WizardWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4) acts as Cancel. It is answered here rather than by
    // a second close, which Qt would refuse while this one is still being handled.
    if (m_closing || m_control.Cancel()) {
        m_closing = true;
        event->accept();
        return;
    }
    event->ignore();
}

void WizardWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Button3Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WizardWindow::Button2Click()
{
    After(m_control.AdvanceWizard());
}

void WizardWindow::Button3Click()
{
    if (m_control.Cancel())
        CloseNow();
}

void WizardWindow::Button1Click()
{
    const std::string address = m_control.WebSiteToOpen();
    if (!address.empty())
        ui::OpenUrl(FromUtf8(address));
    if (m_control.RequestClose())
        CloseNow();
}

void WizardWindow::JvLinkLabel2LinkClick(int /*number*/, const QString& linkText)
{
    const std::string target = m_control.LinkTarget(linkText.toStdString());
    if (!target.empty())
        ui::OpenUrl(FromUtf8(target));
}

void WizardWindow::After(WizardAfter after)
{
    Render();
    ShowStepError();
    switch (after) {
    case WizardAfter::Wait:
        break;
    case WizardAfter::Close:
        CloseNow();
        break;
    case WizardAfter::End:
        CloseNow();
        // Inside the message loop the loop ends with the code. Outside it (a test drives the
        // window) asking an absent loop to quit would make every later loop, a dialog's too,
        // end at once.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(m_control.ExitCode());
        break;
    }
}

// An error that stopped a step is shown in a box; the status line keeps it.
void WizardWindow::ShowStepError()
{
    const std::string message = m_control.TakeStepError();
    if (!message.empty())
        ui::ShowErrorBox(this, QString::fromLatin1(kApplicationTitle), FromUtf8(message));
}

void WizardWindow::CloseNow()
{
    m_closing = true;
    close();
}

TransferHooks WizardWindow::Hooks()
{
    TransferHooks hooks;
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.transferStarted = [this] {
        Button2->setEnabled(false);
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    };
    hooks.transferEnded = [this] {
        ProgressBar1->hide();
        Button2->setEnabled(true);
    };
    hooks.progress = [this](std::int64_t received, std::int64_t total) {
        // The bar counts in int; a file beyond its range is counted in KiB.
        const int shift = total > INT_MAX || received > INT_MAX ? 10 : 0;
        ProgressBar1->setMaximum(static_cast<int>(std::min<std::int64_t>(total >> shift, INT_MAX)));
        ProgressBar1->setValue(
            static_cast<int>(std::min<std::int64_t>(received >> shift, INT_MAX)));
    };
    hooks.browseForFolder = [this](const std::string& title) {
        return ui::BrowseForFolder(this, FromUtf8(title), ui::kOnlyFileSystemFolders).toStdString();
    };
    return hooks;
}

} // namespace freshen
