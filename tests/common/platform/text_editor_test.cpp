/*
 * Checks how a text editor is chosen and how its command line is built. Each test gets a small
 * desktop in a temporary folder, with the XDG variables pointing into it, and writes the
 * application entries and lists that it needs. DefaultApplication is asked for the ID of the
 * chosen entry, TextEditorCommand for the words of the command. Since the variables that could
 * name an editor, terminal or display start out unset, a test sets just those it is about.
 */
#include "common/platform/text_editor.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;
using testsupport::ScopedEnv;

// A desktop of its own: configuration and data folders for the user and the system, two
// programs that could be editors, and no editor variables, display or terminal from outside.
class TextEditorTest : public ::testing::Test
{
protected:
    TextEditorTest()
        : m_configHome("XDG_CONFIG_HOME", Folder("config")),
          m_configDirs("XDG_CONFIG_DIRS", Folder("etc-xdg")),
          m_dataHome("XDG_DATA_HOME", Folder("data")),
          m_dataDirs("XDG_DATA_DIRS", Folder("usr-share") + ":" + Folder("usr-local-share")),
          m_desktop("XDG_CURRENT_DESKTOP", std::nullopt), m_visual("VISUAL", std::nullopt),
          m_editor("EDITOR", std::nullopt), m_terminal("TERMINAL", std::nullopt),
          m_display("DISPLAY", std::nullopt), m_wayland("WAYLAND_DISPLAY", std::nullopt)
    {
        m_writer = Program("writer");
        m_viewer = Program("viewer");
        m_term = Program("term");
    }

    // Creates the folder as well as naming it, so the initialisers above can use it directly as a
    // variable's value.
    std::string Folder(const std::string& name)
    {
        std::filesystem::create_directories(m_dir.Path() / name);
        return m_dir / name;
    }

    // The file must be executable, because entries whose program cannot be found are passed over.
    std::string Program(const std::string& name)
    {
        const std::string path = m_dir / name;
        testsupport::WriteWholeFile(path, "#!/bin/sh\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    void Write(const std::string& relative, const std::string& content)
    {
        const std::filesystem::path path = m_dir.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteWholeFile(path.string(), content);
    }

    // The callers add Exec and other keys below these lines. The name "Editor" is what %c is
    // expected to expand to.
    void Entry(const std::string& relative, const std::string& keys)
    {
        Write(relative, "[Desktop Entry]\nType=Application\nName=Editor\n" + keys);
    }

    // Must stay declared before the environment members: their initialisers call Folder, which
    // needs it, and members are built in the order of declaration.
    testsupport::TempDir m_dir;
    ScopedEnv m_configHome, m_configDirs, m_dataHome, m_dataDirs, m_desktop, m_visual, m_editor,
        m_terminal, m_display, m_wayland;
    std::string m_writer, m_viewer, m_term;
};

TEST_F(TextEditorTest, DefaultApplicationFollowsTheOrderOfTheListsAndSkipsWhatIsNotInstalled)
{
    Entry("data/applications/writer.desktop", "Exec=" + m_writer + " %f\n");
    Entry("usr-share/applications/viewer.desktop", "Exec=" + m_viewer + "\n");
    // This entry and the next two must each be passed over for a different reason: marked as
    // hidden, a TryExec program that is absent, and an Exec program that is absent.
    Entry("usr-share/applications/hidden.desktop", "Exec=" + m_viewer + "\nHidden=true\n");
    Entry("usr-share/applications/gone.desktop", "Exec=" + m_viewer + "\nTryExec=/no/such\n");
    Entry("usr-share/applications/noprog.desktop", "Exec=/no/such/editor %f\n");
    // The sub-folder becomes part of the ID, so this entry is known as "kde-kwrite.desktop".
    Entry("usr-share/applications/kde/kwrite.desktop", "Exec=" + m_writer + "\n");

    // The system's list alone.
    Write("etc-xdg/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "viewer.desktop");
    // The user's list wins; entries that are missing, hidden or whose programs are gone are
    // passed over for the next one of the same list.
    Write("config/mimeapps.list",
          "[Added Associations]\ntext/plain=viewer.desktop\n"
          "[Default Applications]\nimage/png=viewer.desktop\n"
          "text/plain = missing.desktop;hidden.desktop;gone.desktop;noprog.desktop;"
          "writer.desktop;\n");
    // Four IDs fall away before writer.desktop is reached. The association with the viewer and the
    // line for image/png must not answer, and the spaces around the equals sign must do no harm.
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "writer.desktop");
    // A list of the current desktop comes first; an ID may stand for a sub-folder.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "X-Test:KDE");
    // The desktop name is lower-cased for the file name. X-Test stands first in the variable but
    // has no list, so the search must go on to KDE.
    Write("config/kde-mimeapps.list", "[Default Applications]\ntext/plain=kde-kwrite.desktop\n");
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "kde-kwrite.desktop");
    EXPECT_EQ(platform::DefaultApplication("text/html"), "");
}

TEST_F(TextEditorTest, WithoutADefaultTheLegacyListThenAssociationsThenTheCacheAnswer)
{
    Entry("usr-share/applications/viewer.desktop", "Exec=" + m_viewer + "\n");
    Entry("usr-share/applications/writer.desktop", "Exec=" + m_writer + "\n");
    // The sources are added from the weakest to the strongest. Each new one names the other
    // program, so a changed answer shows that it took precedence over those already there.
    Write("usr-share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=writer.desktop;\n");
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "writer.desktop");
    Write("config/mimeapps.list", "[Added Associations]\ntext/plain=viewer.desktop;\n");
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "viewer.desktop");
    // This list lies in the second of the system's data folders and still outranks the association
    // in the user's own configuration.
    Write("usr-local-share/applications/defaults.list",
          "[Default Applications]\ntext/plain=writer.desktop\n");
    EXPECT_EQ(platform::DefaultApplication("text/plain"), "writer.desktop");
}

TEST_F(TextEditorTest, TheEntrysExecGetsTheFileAsOneArgument)
{
    // Spaces, both kinds of quotes and a dollar sign would be split or expanded if the name ever
    // passed through a shell or the Exec parser as text.
    const std::string file = "/home/u/my scripts/it's \"here\" $HOME.sh";
    struct Case
    {
        const char* name;
        std::string exec;
        Words expected;
    };
    const std::vector<Case> cases = {
        {"file code", m_writer + " --new %f", {m_writer, "--new", file}},
        {"URL list code", m_writer + " %U", {m_writer, file}},
        {"no file code appends the file", m_writer + " -n", {m_writer, "-n", file}},
        {"quoted words and escapes",
         "\"" + m_writer + "\" \"a b\" \"q\\\\\"x\\\\\\\\\" %F",
         {m_writer, "a b", "q\"x\\", file}},
        {"other codes",
         m_writer + " %i --title=%c %k 100%% %d %f",
         {m_writer, "--icon", "ed", "--title=Editor", m_dir / "data/applications/ed.desktop",
          "100%", file}},
        {"program on the search path", "sh %f", {"/usr/bin/sh", file}},
    };
    for (const Case& c : cases) {
        // The same entry is rewritten in each round, so the command must come from the current
        // file and not from an earlier reading.
        Entry("data/applications/ed.desktop", "Icon=ed\nExec=" + c.exec + "\n");
        Write("config/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop\n");
        Words command = platform::TextEditorCommand(file);
        // The search path may hold the shell in /bin or /usr/bin.
        if (c.expected.front() == "/usr/bin/sh" && !command.empty() && command.front() == "/bin/sh")
            command.front() = "/usr/bin/sh";
        EXPECT_EQ(command, c.expected) << c.name;
    }
}

TEST_F(TextEditorTest, TerminalEditorsRunInTheTerminalEmulator)
{
    const std::string file = "/tmp/a b.sh";
    ScopedEnv terminal("TERMINAL", m_term);
    // Without a display there is no terminal to show them in, so nothing is found.
    Entry("data/applications/vi.desktop", "Exec=" + m_writer + " %F\nTerminal=true\n");
    Write("config/mimeapps.list", "[Default Applications]\ntext/plain=vi.desktop\n");
    ScopedEnv visual("VISUAL", "vi -p");
    EXPECT_EQ(platform::TextEditorCommand(file), Words{});

    // Nothing else changes between the two calls, so the display alone decides whether a terminal
    // editor can be used. The default application also comes before VISUAL here.
    ScopedEnv display("DISPLAY", ":99");
    EXPECT_EQ(platform::TextEditorCommand(file), (Words{m_term, "-e", m_writer, file}));
    // No default application: the user's own editor, VISUAL before EDITOR; the file is the
    // shell's "$1", never part of the command text.
    std::filesystem::remove(m_dir / "config/mimeapps.list");
    ScopedEnv editor("EDITOR", "nano");
    // The word "sh" fills the shell's $0, so the file becomes $1. The shell splits "vi -p" into
    // program and option, while the quoted "$1" keeps "/tmp/a b.sh" in one piece.
    EXPECT_EQ(platform::TextEditorCommand(file),
              (Words{m_term, "-e", "/bin/sh", "-c", "vi -p \"$1\"", "sh", file}));
    // Hides the value set earlier in this test. Locals end in reverse order, so this one ends
    // before the one it covers.
    ScopedEnv noVisual("VISUAL", std::nullopt);
    EXPECT_EQ(platform::TextEditorCommand(file),
              (Words{m_term, "-e", "/bin/sh", "-c", "nano \"$1\"", "sh", file}));
}

TEST_F(TextEditorTest, NoEditorAtAllStartsNothing)
{
    // The fixture has no lists, and VISUAL and EDITOR are unset, so no source can name an editor
    // and the result is empty.
    EXPECT_FALSE(platform::OpenInTextEditor("/tmp/x.sh").has_value());
}

} // namespace
