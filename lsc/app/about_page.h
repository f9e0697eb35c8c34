#pragma once

#include <QString>
#include <QWidget>

namespace lsc {

/// The About page: the version and the home-page link.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget* parent = nullptr);

    /// Shows the version text after "Lanscout version: ".
    void ShowVersion(const QString& versionText);

signals:
    /// "Done": the window goes back to the profiles page.
    void DonePressed();
};

} // namespace lsc
