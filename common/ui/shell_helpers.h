#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace ui {

/// Folder-picker flag: any folder may be confirmed.
constexpr unsigned kAnyFolder = 0;
/// Folder-picker flag: only an existing folder of the local file system is returned.
constexpr unsigned kOnlyFileSystemFolders = 1;

/// Lets the user pick a folder; returns it without a trailing "/" (except the root), or an
/// empty string when the user cancelled or the choice is refused by `flags`.
QString BrowseForFolder(QWidget* owner, const QString& title, unsigned flags);

/// Where the folder picker is placed: centred on a rectangle of the work area's size that
/// sits at the screen origin, so a work area that does not start at (0, 0) shifts the window.
QPoint FolderDialogPosition(const QRect& workArea, const QSize& windowSize);

/// Lets the user pick an existing file; returns its full name, or an empty string on cancel.
/// `filter` has the form "Description|*.a;*.b|Other|*.c".
QString BrowseForFile(QWidget* owner, const QString& initialFolder, const QString& filter);

/// Converts a "Description|*.a;*.b|Other|*.c" filter into the file dialog's name filters
/// ("Description (*.a *.b)", "Other (*.c)"). Entries without a pattern are left out.
QStringList ToNameFilters(const QString& filter);

/// Opens a web address, a "mailto:" link or a file with the desktop's default application.
/// Failures are silent; an empty address does nothing.
void OpenUrl(const QString& address);

/// The URL that `OpenUrl` hands to the desktop: a full path becomes a file URL, and a path
/// relative to the current directory does too when that file exists.
QUrl UrlForAddress(const QString& address);

} // namespace ui
