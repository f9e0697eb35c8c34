#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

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

private slots:
    void Label4Click();

private:
    QLabel* m_version;
    QLabel* Label4;
    QPushButton* Button5;
};

} // namespace lsc
