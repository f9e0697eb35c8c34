#pragma once

#include "common/ui/link_label.h"
#include "freshen/app/wizard_window.h"
#include "tests/freshen/core/wizard_machine_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace freshentest {

/// The wizard's window over a step machine in a world of its own (see MachineFixture).
class WizardFixture : public MachineFixture
{
protected:
    WizardFixture();
    ~WizardFixture() override;

    /// The machine as the program starts it, then its window, shown when the machine wants
    /// it, as the program's window module shows it.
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
    void AnswerFolderDialog(const std::string& folder);
    /// Answers the next message box with OK, keeping its title and text for the test.
    void AnswerMessageBox(QString& title, QString& text);
    /// Fails the test when a folder dialog opens, and closes it so the test cannot hang. The
    /// watch ends with the test, so it cannot take a later test's dialog.
    void RefuseFolderDialog();

    std::unique_ptr<freshen::WizardWindow> m_window;
    std::unique_ptr<QTimer> m_refuse;
};

} // namespace freshentest
