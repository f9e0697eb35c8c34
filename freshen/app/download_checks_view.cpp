#include "freshen/app/download_checks_view.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace freshen {
namespace {

// A warning stands out from the lines that only confirm; an empty palette inherits the page's.
void MarkAsWarning(QLabel* label, bool warning)
{
    QPalette palette;
    if (warning)
        palette.setColor(label->foregroundRole(), QColor(0xB0, 0x00, 0x00));
    label->setPalette(palette);
}

// The texts come from PAD files and the file system, so they are shown as plain text.
QLabel* MakeLine(QWidget* parent, const char* name, bool warning)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    MarkAsWarning(label, warning);
    label->hide();
    return label;
}

void ShowLine(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
    label->setVisible(!text.empty());
}

} // namespace

DownloadChecksView::DownloadChecksView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadChecksView"));
    m_sizeLabel = MakeLine(this, "sizeCheckLabel", false);
    m_versionLabel = MakeLine(this, "versionWarningLabel", true);
    m_previousLabel = MakeLine(this, "previousFileLabel", false);
    m_readErrorLabel = MakeLine(this, "readErrorLabel", true);

    m_digestCaption = MakeLine(this, "digestLabel", false);
    m_digestCaption->setText(QStringLiteral("SHA-256 of the saved file:"));
    // Read-only but selectable, so the user can copy the digest and compare it with one that
    // the maker publishes. It wraps anywhere, so all 64 digits show in two lines; a copy is
    // still one line.
    m_digestEdit = new QPlainTextEdit(this);
    m_digestEdit->setObjectName(QStringLiteral("digestTextEdit"));
    m_digestEdit->setReadOnly(true);
    m_digestEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_digestEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    m_digestEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_digestEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_digestEdit->document()->setDocumentMargin(2);
    m_digestEdit->setFixedHeight(2 * m_digestEdit->fontMetrics().lineSpacing()
                                 + 2 * static_cast<int>(m_digestEdit->document()->documentMargin())
                                 + 2 * m_digestEdit->frameWidth());
    m_digestEdit->hide();

    auto* layout = new QVBoxLayout(this);
    // A gap below keeps the last line apart from the hint.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(2);
    layout->addWidget(m_sizeLabel);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_digestCaption);
    layout->addWidget(m_digestEdit);
    layout->addWidget(m_previousLabel);
    layout->addWidget(m_readErrorLabel);
    hide();
}

void DownloadChecksView::Show(const DownloadChecks& checks, int width)
{
    ShowLine(m_sizeLabel, checks.sizeLine);
    MarkAsWarning(m_sizeLabel, checks.sizeDiffers);
    ShowLine(m_versionLabel, checks.versionWarning);
    m_digestEdit->setPlainText(QString::fromStdString(checks.sha256));
    m_digestCaption->setVisible(!checks.sha256.empty());
    m_digestEdit->setVisible(!checks.sha256.empty());
    ShowLine(m_previousLabel, checks.previousLine);
    ShowLine(m_readErrorLabel, checks.readError);
    show();
    // The window's grid asks its rows for their least height only, which says nothing of
    // wrapped lines; so the lines' height at the width they get is their least height.
    setMinimumHeight(layout()->totalHeightForWidth(width));
}

} // namespace freshen
