#include "common/ui/shell_helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace ui {

namespace {

// Places the folder picker once, when it is first shown. The dialog has its final size by then
// but is not yet on screen, so it never appears elsewhere first; and because the position is
// set explicitly, the dialog's own centring over its owner does not override it.
class FolderDialogPlacer : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && !m_placed) {
            m_placed = true;
            auto* window = static_cast<QWidget*>(watched);
            // Without any screen (all monitors gone) there is no work area to centre on.
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                window->move(FolderDialogPosition(screen->availableGeometry(),
                                                  window->frameGeometry().size()));
        }
        return false;
    }

private:
    bool m_placed = false;
};

bool IsLocalDirectory(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir();
}

} // namespace

QString BrowseForFolder(QWidget* owner, const QString& title, unsigned flags)
{
    // Qt's own dialog rather than the desktop's: only it can be placed by us, and it behaves
    // the same on every desktop (a desktop portal's dialog may not even be a window of ours).
    // Only folders are listed, whatever the flags, as a folder picker should.
    QFileDialog dialog(owner, title);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    FolderDialogPlacer placer;
    dialog.installEventFilter(&placer);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    // cleanPath drops a trailing "/" but keeps the root as "/".
    const QString folder = QDir::cleanPath(chosen.first());
    if ((flags & kOnlyFileSystemFolders) != 0 && !IsLocalDirectory(folder))
        return {};
    return folder;
}

QPoint FolderDialogPosition(const QRect& workArea, const QSize& windowSize)
{
    // Each half is taken on its own and truncated, and the work area's left and top are not
    // added: a task bar on the left or top edge moves the window by half its size.
    return {workArea.width() / 2 - windowSize.width() / 2,
            workArea.height() / 2 - windowSize.height() / 2};
}

QString BrowseForFile(QWidget* owner, const QString& initialFolder, const QString& filter)
{
    QFileDialog dialog(owner);
    // These options replace the defaults on purpose: only an existing file can be confirmed.
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Always given: left without a folder, the dialog opens in the one it last visited (kept in
    // Qt's own settings file), not in the current directory.
    const QFileInfo initial(initialFolder);
    dialog.setDirectory(initial.isDir() ? initial.absoluteFilePath() : QDir::currentPath());
    const QStringList nameFilters = ToNameFilters(filter);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.first());
    }

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QStringList ToNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList pieces = filter.split(u'|');
    // Pieces come in description/pattern pairs; a description left without its pattern
    // (odd count, trailing "|") offers nothing to match and is dropped.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : pieces[i + 1].split(u';')) {
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        }
        if (patterns.isEmpty())
            continue;
        // The dialog reads the patterns from the last parentheses of an entry, so a
        // description that already shows "(*.bat)" keeps its text.
        const QString description = pieces[i].trimmed();
        const QString list = u'(' + patterns.join(u' ') + u')';
        result << (description.isEmpty() ? list : description + u' ' + list);
    }
    return result;
}

void OpenUrl(const QString& address)
{
    if (address.isEmpty())
        return;
    QDesktopServices::openUrl(UrlForAddress(address));
}

QUrl UrlForAddress(const QString& address)
{
    return QUrl::fromUserInput(address, QDir::currentPath());
}

} // namespace ui
