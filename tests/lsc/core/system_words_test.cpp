#include "lsc/core/system_words.h"

#include <gtest/gtest.h>
#include <string>

namespace lsc {
namespace {

TEST(SystemWords, WindowsKeepsTheOriginalTextsAndLinuxNamesNeitherWindowsNorExeFiles)
{
    EXPECT_STREQ(kWindowsWords.loadWithWindows, "Execute at Windows start-up.");
    EXPECT_STREQ(kWindowsWords.programFilter,
                 "Batch and executable files (*.bat,*.cmd,*.exe)|*.bat;*.cmd;*.exe|All files|*.*");
    EXPECT_STREQ(kWindowsWords.editorFilter, "Executable files (*.exe)|*.exe|All files|*.*");
    EXPECT_EQ(kWindowsWords.desktopEditor, nullptr);

    for (const char* text : {kLinuxWords.loadWithWindows, kLinuxWords.programFilter,
                             kLinuxWords.editorFilter, kLinuxWords.desktopEditor}) {
        const std::string words = text;
        EXPECT_EQ(words.find("Windows"), std::string::npos) << words;
        EXPECT_EQ(words.find("exe"), std::string::npos) << words;
    }
#ifndef _WIN32
    EXPECT_EQ(&Words(), &kLinuxWords);
#endif
}

TEST(SystemWords, TheDesktopEditorShowsAsAnEmptyEditOnlyWhereItHasWordsOfItsOwn)
{
    struct Case
    {
        const char* stored;
        const char* shown;
        const char* storedAgain;
    };
    for (const Case c :
         {Case{"notepad.exe", "", "notepad.exe"}, Case{"", "", "notepad.exe"},
          Case{"gedit", "gedit", "gedit"}, Case{"NOTEPAD.EXE", "NOTEPAD.EXE", "NOTEPAD.EXE"}}) {
        const std::string shown = EditorToScreen(kLinuxWords, c.stored);
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(EditorFromScreen(kLinuxWords, shown), c.storedAgain) << c.stored;
    }
    for (const char* stored : {"notepad.exe", "", "gedit"}) {
        EXPECT_EQ(EditorToScreen(kWindowsWords, stored), stored);
        EXPECT_EQ(EditorFromScreen(kWindowsWords, stored), stored);
    }
}

} // namespace
} // namespace lsc
