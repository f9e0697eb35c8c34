// The window module's entry: the one function that the program calls once it has a window to
// show. Everything of Qt lives behind it, so a silent check that shows nothing loads none of
// Qt's libraries.
#include "common/platform/paths.h"
#include "freshen/app/wizard_window.h"
#include "freshen/core/wizard_config.h"
#include "freshen/core/wizard_control.h"

#include <QApplication>
#include <filesystem>
#include <set>
#include <type_traits>

namespace {

/// Without a session runtime folder (XDG_RUNTIME_DIR unset, as under cron or ssh), Qt makes
/// one of its own in the temporary folder and leaves it there. This removes such a folder again
/// when the window has closed, if it was not there before and nothing was left in it.
class SessionRuntimeFolderCleanup
{
public:
    SessionRuntimeFolderCleanup()
    {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            m_active = true;
            m_before = RuntimeFolders();
        }
    }
    ~SessionRuntimeFolderCleanup()
    {
        if (!m_active)
            return;
        for (const std::filesystem::path& folder : RuntimeFolders()) {
            std::error_code ignored;
            if (!m_before.contains(folder) && std::filesystem::is_empty(folder, ignored))
                std::filesystem::remove(folder, ignored);
        }
    }
    SessionRuntimeFolderCleanup(const SessionRuntimeFolderCleanup&) = delete;
    SessionRuntimeFolderCleanup& operator=(const SessionRuntimeFolderCleanup&) = delete;

private:
    static std::set<std::filesystem::path> RuntimeFolders()
    {
        std::set<std::filesystem::path> folders;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(platform::GetTempFolder(), error)) {
            if (entry.path().filename().string().starts_with("runtime-")
                && entry.is_directory(error) && !entry.is_symlink(error))
                folders.insert(entry.path());
        }
        return folders;
    }

    bool m_active = false;
    std::set<std::filesystem::path> m_before;
};

} // namespace

extern "C" Q_DECL_EXPORT int FreshenRunWindow(int argc, char** argv,
                                              freshen::WizardControl* control)
{
    const SessionRuntimeFolderCleanup runtimeFolder;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(freshen::kApplicationTitle));
    freshen::WizardWindow window(*control);
    window.Open();
    QApplication::exec();
    return control->ExitCode();
}

static_assert(std::is_same_v<decltype(&FreshenRunWindow), freshen::WindowEntry>);
