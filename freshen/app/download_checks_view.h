#pragma once

#include "freshen/core/download_checks.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace freshen {

/// The lines under the update instructions that tell what the checks of the saved update
/// found: the size, a version warning, the SHA-256 in a field the user can select and copy,
/// and the name the replaced file was kept under. Hidden until Show; an empty line stays
/// hidden.
class DownloadChecksView : public QWidget
{
public:
    explicit DownloadChecksView(QWidget* parent = nullptr);

    /// Shows what `checks` found in lines `width` pixels wide. The window's fixed size leaves
    /// room for their longest form.
    void Show(const DownloadChecks& checks, int width);

private:
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_digestCaption = nullptr;
    QPlainTextEdit* m_digestEdit = nullptr;
    QLabel* m_previousLabel = nullptr;
    QLabel* m_readErrorLabel = nullptr;
};

} // namespace freshen
