#pragma once

#include <QPixmap>

namespace freshen {

/// The 24 x 24 black check mark beside a finished stage of the step list.
QPixmap CheckMarkPicture();

/// The 48 x 48 monochrome ticked box of the header.
QPixmap TickedBoxPicture();

} // namespace freshen
