#pragma once

class QPushButton;
class QWidget;

namespace lsc {

/// Lays out a page of the main window as the settings and About pages share it: `group`
/// fills the page above `done`, which keeps to the bottom right corner.
void LayOutGroupAboveDoneButton(QWidget* page, QWidget* group, QPushButton* done);

} // namespace lsc
