#include "tests/support/temp_world.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, when there is no display. A platform
    // chosen by the caller is kept, so the tests can also run on a real (or virtual) display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Qt's file dialogs keep their last folder in Qt's own settings file under the user's
    // configuration folder; the tests keep it in a world of their own.
    testsupport::TempWorld world;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
