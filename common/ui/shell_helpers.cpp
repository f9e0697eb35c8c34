#include "common/ui/shell_helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <map>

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

// Windows' file dialogs read "*." as "a name without a suffix", which no wildcard can say.
const QString kNoSuffixPattern = QStringLiteral("*.");

// The patterns of a name filter entry: the words in its last parentheses.
QStringList PatternsOf(const QString& nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const qsizetype close = nameFilter.lastIndexOf(u')');
    if (open < 0 || close < open)
        return {};
    return nameFilter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

// While an entry with "*." is selected, the dialog itself lets every name through and this
// proxy keeps the folders, the names without a suffix and those that match the entry's other
// patterns (ignoring letter case, as the dialog's own filter does).
class NoSuffixFilter : public QSortFilterProxyModel
{
public:
    void SetPatterns(const QStringList& patterns)
    {
        m_active = patterns.contains(kNoSuffixPattern);
        m_patterns.clear();
        for (const QString& pattern : patterns) {
            if (pattern != kNoSuffixPattern)
                m_patterns << QRegularExpression(
                    QRegularExpression::wildcardToRegularExpression(pattern),
                    QRegularExpression::CaseInsensitiveOption);
        }
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!m_active || model == nullptr)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        const QString name = model->fileName(index);
        // A leading dot marks a hidden file, not a suffix.
        if (model->isDir(index) || !name.mid(1).contains(u'.'))
            return true;
        return std::any_of(m_patterns.begin(), m_patterns.end(),
                           [&](const QRegularExpression& re) { return re.match(name).hasMatch(); });
    }

private:
    bool m_active = false;
    QList<QRegularExpression> m_patterns;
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
    // The type box shows each entry's description as the caller wrote it, as Windows' dialogs
    // do; left to itself, Qt would show the patterns after it once more.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Always given: left without a folder, the dialog opens in the one it last visited (kept in
    // Qt's own settings file), not in the current directory.
    const QFileInfo initial(initialFolder);
    dialog.setDirectory(initial.isDir() ? initial.absoluteFilePath() : QDir::currentPath());
    // An entry with "*." shows "*" in its place, so that the dialog lets every name through
    // to the proxy, which knows the entry's real patterns.
    std::map<QString, QStringList> patterns;
    QStringList nameFilters;
    for (QString entry : ToNameFilters(filter)) {
        const QStringList own = PatternsOf(entry);
        if (own.contains(kNoSuffixPattern))
            entry.replace(
                entry.lastIndexOf(u'('), entry.size(),
                u'('
                    + QStringList(own)
                          .replaceInStrings(QRegularExpression(QStringLiteral("^\\*\\.$")),
                                            QStringLiteral("*"))
                          .join(u' ')
                    + u')');
        // The dialog names the chosen entry by the text it shows.
        patterns[entry] = own;
        patterns[entry.left(entry.lastIndexOf(u'(')).simplified()] = own;
        nameFilters << entry;
    }
    auto* noSuffix = new NoSuffixFilter;
    noSuffix->setParent(&dialog);
    dialog.setProxyModel(noSuffix);
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, noSuffix,
        [&patterns, noSuffix](const QString& entry) { noSuffix->SetPatterns(patterns[entry]); });
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.first());
        noSuffix->SetPatterns(patterns[nameFilters.first()]);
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
