// The wizard's step machine without a window: the pages it decides, its steps, its silent
// exit codes and what it fetches and writes, against a real HTTP server on 127.0.0.1.
#include "freshen/core/pad_reader.h"
#include "tests/freshen/core/wizard_machine_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace freshentest {

namespace {

using freshen::CloseButton;
using freshen::Stage;
using freshen::WizardAfter;

// Plays the user of the update wizard and checks what each step leaves behind: the page, the exit
// code, the requests the server saw and the files on disk. A test publishes a PAD file with
// ServePad, begins a run with Start and presses the button with Next. What a run reads has to be
// in place first, above all with -s, where the steps already run inside Start. AnswerFolder
// likewise comes before the Next that saves the download. Tests that need a start value Start
// doesn't offer build their own machine and call FormCreate themselves.
class WizardMachineTest : public MachineFixture
{
};

// Looks for a fragment anywhere in the text, so a test can pin one sentence of a page without
// fixing the markup around it.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Three presses make the whole run: the first compares versions (step 2 to 5), the second
// downloads and saves (5 to 11), and the third closes.
TEST_F(WizardMachineTest, VisibleRunFromWelcomeThroughDownloadToFinish)
{
    ServePad({});
    Start("1.0");
    // Welcome page: nothing is fetched until "Next >".
    EXPECT_TRUE(Machine().WindowWanted());
    EXPECT_FALSE(Machine().Ended());
    EXPECT_EQ(Page().caption, "Freshen Update Wizard");
    EXPECT_EQ(Page().title, "Check the latest version of: Tool");
    EXPECT_EQ(Page().yourVersion, "1.0");
    EXPECT_EQ(Page().subtitle, "");
    EXPECT_TRUE(Page().pageText.visible);
    EXPECT_EQ(Page().pageText.caption, freshen::WelcomeText());
    EXPECT_TRUE(Contains(PageHtml(), "update Tool to the latest"));
    EXPECT_TRUE(Contains(PageHtml(), "PAD file for Tool."));
    EXPECT_EQ(Requests("/pad.xml"), 0);
    // The step number names the step that the coming Next runs. It is still 2 while that step
    // runs, which the cancel test below relies on.
    EXPECT_EQ(Machine().WizardStep(), 2);

    EXPECT_EQ(Next(), WizardAfter::Wait);
    // The comparison page, with the details filled in and three marks.
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_FALSE(Page().pageText.visible);
    EXPECT_EQ(Page().subtitle, "Comparing versions");
    EXPECT_EQ(Status(), "A new version of Tool is available!");
    EXPECT_EQ(Hint(), "To download the latest version, click Next.");
    EXPECT_TRUE(Marked(Stage::VerifyConnection));
    EXPECT_TRUE(Marked(Stage::GetPadInformation));
    EXPECT_TRUE(Marked(Stage::CompareVersions));
    EXPECT_FALSE(Marked(Stage::DownloadUpdate));
    EXPECT_EQ(Page().padVersion, "2.0");
    EXPECT_EQ(Page().fileName, "update.bin");
    // The size is the PAD's own statement and not a measurement: the body served for the update is
    // 300000 bytes, about 293 KB.
    EXPECT_EQ(Page().fileSize, "123 KB");
    EXPECT_EQ(Page().changes, "Faster.");
    EXPECT_TRUE(Page().releaseDate.has_value());
    EXPECT_EQ(Page().webSite, "https://tool.example/info");
    // The connection check's download is the PAD file itself: one request, no probe.
    EXPECT_EQ(Requests("/pad.xml"), 1);
    EXPECT_EQ(Requests("/robots.txt"), 0);

    // The answer is set before Next because the folder is asked for in the middle of the step,
    // after the download.
    AnswerFolder(m_save);
    EXPECT_EQ(Next(), WizardAfter::Wait);
    // Downloaded, saved, and the instructions with the saved path as a link.
    const std::string saved = m_save + "/update.bin";
    // Fatal, since comparing the content of a file that isn't there would say nothing.
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of 300000 bytes.
    EXPECT_TRUE(testsupport::ReadWholeFile(saved)
                == testsupport::HttpServer::GeneratedBody(300000));
    EXPECT_EQ(Page().subtitle, "Update instructions");
    EXPECT_EQ(Status(), " ");
    EXPECT_TRUE(Marked(Stage::DownloadUpdate));
    EXPECT_TRUE(Marked(Stage::ViewInstructions));
    EXPECT_EQ(PageLinks(), std::vector<std::string>{saved});
    EXPECT_TRUE(Contains(PageHtml(), "Afther Tool has been closed"));
    // Fatal because the next line dereferences the optional, which is undefined when it is empty.
    ASSERT_TRUE(Page().checks.has_value());
    EXPECT_FALSE(Page().checks->sha256.empty());
    // The finish state, with the web site known.
    EXPECT_TRUE(Page().finish);
    // The button follows from the PAD's info address. Without a usable one it is CancelDisabled,
    // as two tests below check.
    EXPECT_EQ(Page().closeButton, CloseButton::WebSite);
    EXPECT_EQ(Hint(), "For more information, please visit the Tool website.");
    EXPECT_EQ(Machine().WizardStep(), 11);
    EXPECT_EQ(Machine().WebSiteToOpen(), "https://tool.example/info");
    // The saved file's link opens its folder, never the file.
    EXPECT_EQ(Machine().LinkTarget(saved), m_save);

    EXPECT_EQ(Next(), WizardAfter::Close);
    EXPECT_EQ(Machine().ExitCode(), 0);
    // The PAD file was read and deleted; the update stays in the private folder until the end.
    m_machine.reset();
    // Paths are relative to the test's root folder. A single entry proves that destroying the
    // machine also removed its private copy of the update.
    EXPECT_EQ(FilesWritten(), std::vector<std::string>{"save/update.bin"});
}

// With -r the author's text takes the place of the standard instructions, and the saved path is
// printed as plain text in front of it.
TEST_F(WizardMachineTest, RemarksFollowThePlainPathAndKeepTheirLinks)
{
    ServePad({});
    // The blanks around the value test trimming: in the expected Remarks the text follows the <p>
    // directly and ends at </link>.
    Start("1.0", {"-r=  <b>Run it</b> then see <link>https://tool.example/notes</link>  "});
    Next();
    AnswerFolder(m_save);
    Next();
    // The remark's address is the one link here, whereas the run without -r makes the saved path
    // the link.
    EXPECT_EQ(PageLinks(), std::vector<std::string>{"https://tool.example/notes"});
    EXPECT_TRUE(Contains(PageHtml(), m_save + "/update.bin."));
    EXPECT_TRUE(Contains(PageHtml(), "<b>Run it</b>"));
    EXPECT_EQ(Machine().Rec().Remarks,
              "<b>Download completed successfully</b><p>The update has been saved to:<br>" + m_save
                  + "/update.bin.<p><b>Run it</b> then see "
                    "<link>https://tool.example/notes</link>");
}

// The support address becomes a mailto link only when it is a plain address; otherwise it is shown
// as text or left out.
TEST_F(WizardMachineTest, UpToDatePageEndsWithAPlainSupportLinkOnly)
{
    struct Case
    {
        const char* email;
        std::vector<std::string> links;
        const char* shown;
    };
    // In the second case the part after the question mark would become header fields of a mailto
    // link, so no link is made and the ampersand appears escaped as &amp;. In the third case there
    // is no address and so no support line. A null shown means there is no extra text to look for.
    const Case cases[] = {
        {"support@tool.example", {"mailto:support@tool.example"}, nullptr},
        {"a@b.example?subject=x&body=y", {}, "Support address: a@b.example?subject=x&amp;body=y"},
        {"", {}, nullptr},
    };
    for (const Case& c : cases) {
        PadFields fields;
        fields.supportEmail = c.email;
        ServePad(fields);
        // The same version as in the PAD, 2.0, leads to step 7 instead of the comparison's step 5.
        Start("2.0");
        Next();
        SCOPED_TRACE(c.email);
        EXPECT_EQ(Status(), "Tool is up-to-date.");
        EXPECT_EQ(Machine().WizardStep(), 7);
        Next();
        EXPECT_EQ(Page().subtitle, "Tool is up-to-date");
        EXPECT_FALSE(Marked(Stage::DownloadUpdate));
        EXPECT_EQ(PageLinks(), c.links);
        EXPECT_TRUE(Contains(PageHtml(), "Thank you for using Freshen."));
        if (c.shown != nullptr) {
            EXPECT_TRUE(Contains(PageHtml(), c.shown)) << PageHtml();
        }
        if (std::string(c.email).empty()) {
            EXPECT_FALSE(Contains(PageHtml(), "Support address"));
        }
        EXPECT_TRUE(Page().finish);
    }
}

// The message and the finish state are two separate pages: the first Next shows the error, the
// second reaches the finish and the third closes.
TEST_F(WizardMachineTest, IncompletePadEndsWithCancelDisabledWithoutAWebSite)
{
    PadFields fields;
    // The missing version makes the PAD incomplete, and the missing info address takes the web
    // site from the finish page. Each blank accounts for a different expectation below.
    fields.version.clear();
    fields.infoUrl.clear();
    ServePad(fields);
    Start("1.0");
    Next();
    EXPECT_EQ(Status(), "The PAD file with update information lacks essential "
                        "information. Please contact the author.");
    EXPECT_EQ(Hint(), "To close the this Wizard, click Finish.");
    EXPECT_FALSE(Page().finish);
    Next();
    EXPECT_TRUE(Page().finish);
    EXPECT_EQ(Page().closeButton, CloseButton::CancelDisabled);
    EXPECT_EQ(Next(), WizardAfter::Close);
}

// A silent run stops being silent once there is something to offer. It has done the comparison
// inside Start, so the window opens on step 5 without a press of Next.
TEST_F(WizardMachineTest, SilentRunWithANewerVersionWantsTheWindowOnTheComparisonPage)
{
    ServePad({});
    Start("1.0", {"-s"});
    EXPECT_FALSE(Machine().Ended());
    EXPECT_TRUE(Machine().WindowWanted());
    EXPECT_EQ(Status(), "A new version of Tool is available!");
    EXPECT_TRUE(Marked(Stage::VerifyConnection));
    EXPECT_TRUE(Marked(Stage::GetPadInformation));
    EXPECT_TRUE(Marked(Stage::CompareVersions));
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_EQ(Machine().ExitCode(), 0);
}

TEST_F(WizardMachineTest, AnErrorInASilentStepWantsTheWindowOnItsPageAfterItsMessage)
{
    ServePad({});
    // Set before Start because the silent step runs in there. The path names a folder that doesn't
    // exist, so the temporary folder can't be created inside it.
    testsupport::ScopedEnv notAFolder("TMPDIR", m_root / "save/none");
    Start("1.0", {"-s"});
    const std::string message = Machine().TakeStepError();
    EXPECT_TRUE(message.starts_with("Unable to create a temporary folder in ")) << message;
    EXPECT_EQ(Status(), message);
    // Taking the message also clears it, so the same error can't be announced twice. The status
    // line keeps its copy.
    EXPECT_EQ(Machine().TakeStepError(), "");
    EXPECT_TRUE(Machine().WindowWanted());
    EXPECT_FALSE(Machine().Ended());
    // The failed step stays the current one, and the folder comes before the fetch, so the server
    // has seen no request.
    EXPECT_EQ(Machine().WizardStep(), 2);
    EXPECT_EQ(Requests("/pad.xml"), 0);
}

TEST_F(WizardMachineTest, SilentOutcomesEndWithoutAWindow)
{
    struct Case
    {
        const char* name;
        std::string version;
        bool servePad;
        bool probesAnswer;
        int exitCode;
    };
    // When the PAD can't be fetched, the probe addresses decide between the codes: no answer there
    // gives -2, an answer gives -3. A PAD that arrives but lacks its version gives -4, and an
    // equal version gives 0.
    const Case cases[] = {
        {"up to date", "2.0", true, true, 0},
        {"no connection", "1.0", false, false, -2},
        {"PAD missing, Internet there", "1.0", false, true, -3},
        {"PAD without version", "", true, true, -4},
    };
    for (const Case& c : cases) {
        PadFields fields;
        fields.version = c.version;
        // The server lives on through the loop, so a case without a PAD must replace the one an
        // earlier case served; hence the explicit 404.
        if (c.servePad)
            ServePad(fields);
        else
            m_server.Serve("/pad.xml", 404, "gone");
        // Both probes point at the test's own server, so the result doesn't depend on a real
        // Internet connection. A probe for a missing page counts as no answer.
        m_probes = c.probesAnswer ? std::vector<std::string>{m_server.Url("/robots.txt")}
                                  : std::vector<std::string>{m_server.Url("/missing-probe")};
        Start("2.0", {"-s"});
        EXPECT_TRUE(Machine().Ended()) << c.name;
        EXPECT_FALSE(Machine().WindowWanted()) << c.name;
        EXPECT_EQ(Machine().ExitCode(), c.exitCode) << c.name;
        EXPECT_EQ(Machine().Reports(), std::vector<std::string>{}) << c.name;
    }
}

// Where a window would be wanted but can't be shown, the run ends with its own exit code and one
// line of text, which differs with how far the run got.
TEST_F(WizardMachineTest, WithoutADisplayWhatTheWindowWouldShowBecomesOneLine)
{
    ServePad({});
    struct Case
    {
        const char* name;
        std::vector<std::string> extra;
        std::string version;
        std::string line;
    };
    const std::string pad = m_server.Url("/pad.xml");
    // The visible run stops before any check and prints the silent command with the user's own
    // values filled in. The silent run has already compared, so it can name the version it found,
    // 2.0.
    const Case cases[] = {
        {"visible",
         {},
         "1.0",
         "freshen: there is no display to show the wizard on; freshen -s -a=Tool -v=1.0 -p=" + pad
             + " checks without a window."},
        {"silent, newer",
         {"-s"},
         "1.0",
         "freshen: a newer version of Tool (2.0) is available, but there is no display to show "
         "the wizard on."},
    };
    for (const Case& c : cases) {
        // Built by hand because headless must be set before the machine takes over the start
        // values.
        freshen::WizardStart start = StartWith(c.version, c.extra);
        start.headless = true;
        freshen::WizardMachine machine(std::move(start));
        machine.FormCreate();
        EXPECT_TRUE(machine.Ended()) << c.name;
        EXPECT_FALSE(machine.WindowWanted()) << c.name;
        EXPECT_EQ(machine.ExitCode(), freshen::kNoDisplayExitCode) << c.name;
        EXPECT_EQ(machine.Reports(), std::vector<std::string>{c.line}) << c.name;
    }
}

TEST_F(WizardMachineTest, NothingToCheckSaysWhichValueIsMissingAndKeepsExitCodeZero)
{
    struct Case
    {
        std::vector<std::string> parameters;
        const char* missing;
    };
    // Only the absent values are listed, in the order name, version, address. The third case gives
    // a name and an address and so is told about the version alone.
    const Case cases[] = {
        {{"-s"}, "no program name (-a=), version (-v=) or PAD address (-p=);"},
        {{"-s", "-a=Tool", "-v=1.0"}, "no PAD address (-p=);"},
        {{"-a=Tool", "-p=http://127.0.0.1:1/pad.xml"}, "no version (-v=);"},
    };
    for (const Case& c : cases) {
        freshen::WizardStart start = StartWith("1.0");
        // Replaces the complete parameter list that StartWith made, so that just the values of the
        // case remain.
        start.parameters = c.parameters;
        freshen::WizardMachine machine(std::move(start));
        machine.FormCreate();
        EXPECT_TRUE(machine.Ended());
        EXPECT_EQ(machine.ExitCode(), 0);
        // Fatal because front() on an empty vector is undefined.
        ASSERT_EQ(machine.Reports().size(), 1u);
        const std::string& line = machine.Reports().front();
        EXPECT_TRUE(line.starts_with(std::string("freshen: nothing to check: ") + c.missing))
            << line;
        EXPECT_TRUE(line.ends_with("freshen -s -a=NAME -v=VERSION -p=ADDRESS")) << line;
    }
    EXPECT_EQ(m_server.RequestedPaths(), std::vector<std::string>{});
}

TEST_F(WizardMachineTest, EveryCompletePadSampleAgainstAnOlderVersionWantsTheWindow)
{
    if (!std::filesystem::is_directory(LANSCOUT_PAD_SAMPLES))
        GTEST_SKIP() << "the PAD samples folder was not found when the build was configured";
    int complete = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LANSCOUT_PAD_SAMPLES)) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string pad = testsupport::ReadWholeFile(entry.path().string());
        // Samples without a version or a download address are left out, because an incomplete PAD
        // ends in an error and never reaches the comparison.
        if (freshen::TagText(pad, "<Program_Version>", "</Program_Version>").empty()
            || freshen::TagText(pad, "<Primary_Download_URL>", "</Primary_Download_URL>").empty())
            continue;
        ++complete;
        m_server.Serve("/pad.xml", 200, pad);
        // Version 0 is meant to be older than whatever a sample states. The program name stays
        // Tool, whatever the sample calls its program.
        Start("0", {"-s"});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_TRUE(Machine().WindowWanted());
        EXPECT_EQ(Status(), "A new version of Tool is available!");
        EXPECT_TRUE(Marked(Stage::CompareVersions));
        EXPECT_TRUE(Page().padVersion.has_value());
    }
    // Keeps the test from passing on an empty or mostly skipped folder: at least 21 samples must
    // have gone through the loop.
    EXPECT_GT(complete, 20);
}

TEST_F(WizardMachineTest, FolderDialogCancelledThenRetriedDownloadsAgainAndReplaces)
{
    ServePad({});
    // An earlier file of the same name shows both halves: a cancelled dialog leaves it alone, and
    // a later save replaces it.
    testsupport::WriteWholeFile(m_save + "/update.bin", "the old release");
    Start("1.0");
    Next();
    // An empty answer stands for a cancelled dialog.
    AnswerFolder({});
    Next();
    EXPECT_EQ(Status(), "There was an error saving the update file.");
    EXPECT_EQ(Hint(), "To try again click Next, or Cancel to close the this Wizard.");
    // Staying on step 5 is what makes the next press repeat the download.
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_EQ(Requests("/update.bin"), 1);
    EXPECT_EQ(testsupport::ReadWholeFile(m_save + "/update.bin"), "the old release");

    AnswerFolder(m_save);
    Next();
    EXPECT_EQ(Status(), " ");
    // The count goes from 1 to 2: the retry fetches the file again and doesn't reuse the first
    // download.
    EXPECT_EQ(Requests("/update.bin"), 2);
    EXPECT_TRUE(testsupport::ReadWholeFile(m_save + "/update.bin")
                == testsupport::HttpServer::GeneratedBody(300000));
    EXPECT_EQ(Page().subtitle, "Update instructions");
}

TEST_F(WizardMachineTest, UnsafeDownloadAddressesFailWithoutWritingAnything)
{
    // Three addresses yield no acceptable file name: an empty one, the parent folder and a name
    // with a leading dot. The other two use a scheme other than the web's.
    const std::string cases[] = {
        m_server.Url("/files/"), m_server.Url("/files/.."),    m_server.Url("/.bashrc"),
        "file:///etc/passwd",    "ftp://127.0.0.1/update.bin",
    };
    for (const std::string& address : cases) {
        PadFields fields;
        fields.downloadUrl = address;
        ServePad(fields);
        // The dot file really exists on the server, so the failure comes from its name and not
        // from a 404.
        m_server.Serve("/.bashrc", 200, "echo planted");
        Start("1.0");
        Next();
        Next();
        SCOPED_TRACE(address);
        EXPECT_EQ(Status(), "There was an error downloading the update file.\r\n"
                            "Please try again later of visit the website.");
        EXPECT_TRUE(Page().finish);
        // The machine goes first so that its private folder can't appear in the list of files.
        m_machine.reset();
        EXPECT_EQ(FilesWritten(), std::vector<std::string>{});
    }
}

TEST_F(WizardMachineTest, NonWebInfoAddressCountsAsNoneAndNoLinkOfItOpens)
{
    PadFields fields;
    fields.infoUrl = "file:///usr/bin/xterm";
    // An equal version takes the short way to the finish page, with no download in between.
    fields.version = "1.0";
    ServePad(fields);
    Start("1.0");
    // The PAD standard's page on the welcome text may be opened.
    EXPECT_EQ(Machine().LinkTarget("http://" PAD_STANDARD_HOST "/pad"),
              "http://" PAD_STANDARD_HOST "/pad");
    Next();
    // Shown as the one link of the web-site row, exactly as written, and never opened.
    EXPECT_EQ(Page().webSite, "file:///usr/bin/xterm");
    // An empty target tells the caller to open nothing.
    EXPECT_EQ(Machine().LinkTarget("file:///usr/bin/xterm"), "");
    Next();
    EXPECT_TRUE(Page().finish);
    EXPECT_EQ(Page().closeButton, CloseButton::CancelDisabled);
    EXPECT_EQ(Hint(), "To close the this Wizard, click Finish.");
    EXPECT_EQ(Machine().WebSiteToOpen(), "");
}

// Cancel returns whether the window may close at once. During a step it only records the wish, and
// the Next that is running then returns Close.
TEST_F(WizardMachineTest, ACancelWhileAStepRunsClosesWhenTheStepEnds)
{
    ServePad({});
    Start("1.0");
    // Starts as true so that the test also fails if the hook never runs.
    bool closedAtOnce = true;
    freshen::WizardHooks hooks;
    // The first label update of step 2 stands for a click on Cancel that the window handles
    // while the step runs.
    hooks.pageChanged = [&] {
        // The Cancelled check limits this to one click, however often the page changes during the
        // step.
        if (Machine().WizardStep() == 2 && !Machine().Rec().Cancelled)
            closedAtOnce = Machine().Cancel();
    };
    Machine().SetHooks(std::move(hooks));
    EXPECT_EQ(Next(), WizardAfter::Close);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(Machine().Rec().Cancelled);
    EXPECT_EQ(Machine().ExitCode(), 0);
    // Outside a step the close is at once.
    EXPECT_TRUE(Machine().Cancel());
}

} // namespace

} // namespace freshentest
