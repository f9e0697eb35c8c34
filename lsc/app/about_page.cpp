/*
 * Builds a page that shows a version, a home-page link and a credit line in one group, with a Done
 * button. The constructor creates and connects everything; the version reads "unknown" until
 * ShowVersion replaces it. A click on the link ends in OpenHomePage, while the button's click is
 * passed on as DonePressed for the page's owner to act on.
 */
#include "lsc/app/about_page.h"

#include "lsc/app/help_actions.h"
#include "lsc/app/page_layout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace lsc {

AboutPage::AboutPage(QWidget* parent)
    : QWidget(parent), m_version(new QLabel(QStringLiteral("unknown"))), Label4(new QLabel),
      Button5(new QPushButton(QStringLiteral("Done")))
{
    m_version->setObjectName(QStringLiteral("aboutVersionLabel"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* versionCaption = new QLabel(QStringLiteral("Lanscout version: "));
    versionCaption->setObjectName(QStringLiteral("versionCaptionLabel"));
    versionCaption->setBuddy(m_version);

    // The link's caption is the address it opens. The address is escaped, since a file path
    // may hold "&" or "<".
    const QString address = HomePageAddress();
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::RichText);
    // The target "home" is never opened: QLabel only reports the click through linkActivated, and
    // OpenHomePage works out the address itself.
    Label4->setText(QStringLiteral("<a href=\"home\">%1</a>").arg(address.toHtmlEscaped()));
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    Label4->setAccessibleName(address);

    // qVersion() names the Qt library loaded at run time, which may differ from the one compiled
    // against.
    auto* credit = new QLabel(QStringLiteral("Written by the Lanscout developers, with Qt %1.")
                                  .arg(QLatin1String(qVersion())));
    credit->setObjectName(QStringLiteral("creditLabel"));

    auto* group = new QGroupBox(QStringLiteral(" About "));
    group->setObjectName(QStringLiteral("aboutGroupBox"));
    auto* grid = new QGridLayout(group);
    // The grid is already set on the group, so adding the parentless labels makes the group their
    // owner.
    grid->addWidget(versionCaption, 0, 0);
    grid->addWidget(m_version, 0, 1);
    grid->addWidget(Label4, 1, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(credit, 2, 0, 1, 2);
    grid->setColumnMinimumWidth(0, 152);
    grid->setColumnStretch(1, 1);
    // Row 3 is empty and takes the spare height, which keeps the rows above it together at the
    // top.
    grid->setRowStretch(3, 1);

    Button5->setObjectName(QStringLiteral("Button5"));
    LayOutGroupAboveDoneButton(this, group, Button5);

    connect(Label4, &QLabel::linkActivated, this, &AboutPage::Label4Click);
    // Nothing is saved: the page holds no state.
    connect(Button5, &QPushButton::clicked, this, &AboutPage::DonePressed);
}

void AboutPage::ShowVersion(const QString& versionText)
{
    m_version->setText(versionText);
}

void AboutPage::Label4Click()
{
    OpenHomePage();
}

} // namespace lsc
