#include "lsc/app/help_actions.h"

#include "common/platform/launch.h"
#include "common/platform/paths.h"
#include "common/ui/shell_helpers.h"
#include "lsc/core/maker_host.h"

#include <QFileInfo>
#include <QStringList>

namespace lsc {

namespace {

constexpr const char* kMakerHost = MAKER_HOST;

// An installed document: in the documentation folder beside the program's installation
// prefix, or, for a program run from its build tree, where the build made it.
QString LocalDocument(const QString& fileName)
{
    const QString programFolder =
        QString::fromStdString(platform::FolderOf(platform::GetExecutablePath()));
    const QStringList candidates = {
        programFolder + QStringLiteral(LANSCOUT_DOCDIR_FROM_BINDIR "/") + fileName,
        QStringLiteral(LANSCOUT_BUILD_DOCDIR "/") + fileName,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QFileInfo(candidates.first()).absoluteFilePath();
}

QString MakerAddress(const char* path)
{
    return QStringLiteral("http://") + QString::fromLatin1(kMakerHost) + QLatin1String(path);
}

} // namespace

QString HomePageAddress()
{
    return !IsReservedHostName(kMakerHost) ? MakerAddress("/lsc/")
                                           : LocalDocument(QStringLiteral("README.md"));
}

QString ManualAddress()
{
    return !IsReservedHostName(kMakerHost) ? MakerAddress("/lsc/manual.html")
                                           : LocalDocument(QStringLiteral("manual.html"));
}

void OpenOnlineHelp()
{
    ui::OpenUrl(ManualAddress());
}

void OpenHomePage()
{
    ui::OpenUrl(HomePageAddress());
}

void StartUpdateWizard(QWidget* /*owner*/)
{
    // Taken from the program's own folder, never from PATH or the working directory, so the
    // wizard that starts is the one installed with this program. Nothing is waited for and a
    // missing wizard is not reported: freshen reads its own configuration and shows its own
    // outcome.
    const std::string wizard =
        platform::FolderOf(platform::GetExecutablePath()) + platform::ExecutableFileName("freshen");
    platform::ShellOpen(wizard, "", "", platform::ShowMode::Normal);
}

} // namespace lsc
