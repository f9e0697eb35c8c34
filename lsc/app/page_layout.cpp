#include "lsc/app/page_layout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lsc {

void LayOutGroupAboveDoneButton(QWidget* page, QWidget* group, QPushButton* done)
{
    done->setMinimumSize(66, 21);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(done);
    // The page sits in the window's page control beside the left panel: only its outer
    // edges need a margin.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
}

} // namespace lsc
