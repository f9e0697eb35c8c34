#pragma once

#include <QIcon>

namespace lsc {

/// The program's icon, drawn at whatever size is asked for: a radar screen whose sweep has
/// found three computers (resources/lanscout.svg). It is painted rather than read from image
/// files, as reading any image file makes Qt load every image-format plugin first.
QIcon ProgramIcon();

} // namespace lsc
