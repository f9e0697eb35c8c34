/*
 * Checks how the text of a PAD file becomes a filled TIniRec and the PadDetails rows shown to the
 * user. The small steps come first: cutting a value out between two tags and taking a file name
 * from an address. ReadPadInfo is then run on built texts, with the caller putting the text into
 * PadText beforehand and reading the results from the same record. ReadTextFile is tried on odd
 * bytes and on paths it must refuse. The last test joins the two, reading sample files from disk
 * and comparing each with a row of expected values.
 */
#include "common/platform/local_time.h"
#include "freshen/core/pad_reader.h"
#include "tests/support/temp_world.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::string_literals;
using freshen::DisplayText;
using freshen::FileNameFromUrl;
using freshen::PadDetails;
using freshen::ReadPadInfo;
using freshen::TagText;
using freshen::TIniRec;

// The tags are searched for as literal text, not parsed as XML. The opening tag is matched first,
// then the nearest closing tag after it, and what lies between is trimmed at both ends of blanks
// and control characters. If either tag is not found the result is empty, which a caller cannot
// tell from an empty element.
TEST(TagText, FindsTheFirstPairAndTrims)
{
    struct Case
    {
        const char* name;
        // A std::string rather than a char pointer, because one case holds a zero byte that would
        // end a C string early.
        std::string text;
        std::string expected;
    };
    // Nesting is not understood: in the missing-close case the first opening tag pairs with the
    // closing tag of the second element, so the second opening tag becomes part of the value. A
    // tag with attributes, an inner blank or a slash is different text and does not match, which
    // is why the self-closed case goes on to find 3.
    const Case cases[] = {
        {"plain", "<V>1.2</V>", "1.2"},
        {"small letters", "<v>1.2</v>", "1.2"},
        {"mixed case keeps the value's case", "<v>Beta</V>", "Beta"},
        {"trimmed", "<V> \t\r\n1.2 \x01\x1F</V>", "1.2"},
        {"inner blanks stay", "<V>4.0.0 Beta 3</V>", "4.0.0 Beta 3"},
        {"attributes hide the tag", "<V lang=\"en\">1.2</V>", ""},
        {"blank inside the brackets hides it", "<V >1.2</V>", ""},
        {"first occurrence wins", "<V>1</V><V>2</V>", "1"},
        {"missing close runs to the next one", "<V>1<X>..</X><V>2</V>", "1<X>..</X><V>2"},
        {"no close at all", "<V>1.2", ""},
        {"no open", "1.2</V>", ""},
        {"close before open is not used", "</V><V>1.2</V>", "1.2"},
        {"empty pair", "<V></V>", ""},
        {"self-closed is no pair", "<V/><V>3</V>", "3"},
        {"bytes kept", "<V>f\xFCr\0x</V>"s, "f\xFCr\0x"s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagText(c.text, "<V>", "</V>"), c.expected) << c.name;
    // Only A to Z fold: an accented capital matches only itself.
    EXPECT_EQ(TagText("<\xC4>x</\xC4>", "<\xC4>", "</\xC4>"), "x");
    // 0xE4 and 0xC4 are the small and capital form of one letter in Latin-1, yet they must not
    // match, since the bytes may belong to another encoding.
    EXPECT_EQ(TagText("<\xE4>x</\xE4>", "<\xC4>", "</\xC4>"), "");
    // Empty tags must give an empty value, not the whole text.
    EXPECT_EQ(TagText("abc", "", ""), "");
}

// Everything after the last separator is the name. A trailing separator leaves nothing, and
// without a separator the whole text is returned.
TEST(FileNameFromUrl, TakesThePartAfterTheLastSeparator)
{
    EXPECT_EQ(FileNameFromUrl("http://h/dir/setup-1.2.exe", '/'), "setup-1.2.exe");
    // The query part gets no special treatment: the last slash lies inside it, between a and
    // b.zip, so the name starts there and keeps the rest of the query.
    EXPECT_EQ(FileNameFromUrl("http://h/get.php?file=a/b.zip&x=1", '/'), "b.zip&x=1");
    EXPECT_EQ(FileNameFromUrl("http://h/get.php?id=3", '/'), "get.php?id=3");
    EXPECT_EQ(FileNameFromUrl("http://h/dir/", '/'), "");
    EXPECT_EQ(FileNameFromUrl("setup.exe", '/'), "setup.exe");
    EXPECT_EQ(FileNameFromUrl("", '/'), "");
}

// Builds a PAD text that has both things ReadPadInfo needs to succeed, version 2.0 and a download
// address. The two arguments fill the info and company addresses and may be empty; the extra
// elements go in right after the version, before the program section closes.
std::string Pad(const std::string& infoUrl, const std::string& companyUrl,
                const std::string& more = "")
{
    return "<XML_DIZ_INFO><Program_Info><Program_Version>2.0</Program_Version>" + more
           + "</Program_Info><Web_Info><Application_URLs><Application_Info_URL>" + infoUrl
           + "</Application_Info_URL></Application_URLs><Download_URLs>"
             "<Primary_Download_URL>http://h/a/tool-2.0.zip</Primary_Download_URL>"
             "</Download_URLs></Web_Info><Company_Info><Company_WebSite_URL>"
           + companyUrl + "</Company_WebSite_URL></Company_Info></XML_DIZ_INFO>";
}

TEST(ReadPadInfo, FillsTheRecordAndTheRows)
{
    TIniRec rec;
    // The support address is appended after the root element has closed and is still expected to
    // be found, because position in the document plays no part. Its surrounding blanks must be
    // trimmed away.
    rec.PadText = Pad("http://h/info", "http://h/",
                      "<File_Info><File_Size_K>1234</File_Size_K></File_Info>"
                      "<Program_Change_Info>Faster.\r\nSmaller.</Program_Change_Info>")
                  + "<Support_Email> help@h </Support_Email>";
    PadDetails details;
    ASSERT_TRUE(ReadPadInfo(rec, details));
    EXPECT_EQ(rec.PadVersion, "2.0");
    EXPECT_EQ(rec.UpdateUrl, "http://h/a/tool-2.0.zip");
    EXPECT_EQ(rec.InfoUrl, "http://h/info");
    EXPECT_EQ(rec.CompanyUrl, "http://h/");
    EXPECT_EQ(rec.SupportEmail, "help@h");
    EXPECT_EQ(rec.UpdateFileName, "tool-2.0.zip");
    EXPECT_EQ(details.fileName, "tool-2.0.zip");
    EXPECT_EQ(details.padVersion, "2.0");
    EXPECT_EQ(details.fileSize, "1234 KB");
    EXPECT_EQ(details.changeInfo, "Faster.\r\nSmaller.");
    EXPECT_EQ(details.webSite, "http://h/info");
    // The text has no release date elements, so the date row must stay empty.
    EXPECT_EQ(freshen::ReleaseDateText(details), "");
}

// Success depends on the version and the download address alone. Other missing values do not make
// the result false, and a false result does not stop the remaining fields from being filled, so
// every row checks them too.
TEST(ReadPadInfo, MissingElements)
{
    struct Case
    {
        const char* name;
        std::string padText;
        bool complete;
        std::string infoUrl;
        std::string fileSize;
    };
    // The unit is appended even to a missing size, hence the expected " KB" with nothing before
    // it. A version made only of blanks is trimmed to nothing and counts as missing.
    const Case cases[] = {
        {"info URL falls back to the company's", Pad("", "http://h/"), true, "http://h/", " KB"},
        {"both empty give an empty link", Pad("", ""), true, "", " KB"},
        {"no version", "<Primary_Download_URL>http://h/a.zip</Primary_Download_URL>", false, "",
         " KB"},
        {"no download address", "<Program_Version>1</Program_Version>", false, "", " KB"},
        {"blank version",
         "<Program_Version> \r\n</Program_Version><Primary_Download_URL>u"
         "</Primary_Download_URL>",
         false, "", " KB"},
        {"empty size", Pad("i", "c", "<File_Size_K></File_Size_K>"), true, "i", " KB"},
        {"nothing at all", "", false, "", " KB"},
    };
    for (const Case& c : cases) {
        TIniRec rec;
        rec.PadText = c.padText;
        PadDetails details;
        EXPECT_EQ(ReadPadInfo(rec, details), c.complete) << c.name;
        // The record and the web site row must both hold the address chosen after the fallback,
        // not the raw element.
        EXPECT_EQ(rec.InfoUrl, c.infoUrl) << c.name;
        EXPECT_EQ(details.webSite, c.infoUrl) << c.name;
        EXPECT_EQ(details.fileSize, c.fileSize) << c.name;
    }
}

TEST(ReadPadInfo, DownloadAddressEndingInSlashGivesNoFileName)
{
    TIniRec rec;
    rec.PadText = "<Program_Version>1</Program_Version>"
                  "<Primary_Download_URL>http://h/dir/</Primary_Download_URL>";
    PadDetails details;
    // The address itself is present, so the reading counts as complete even though no file name
    // can be taken from it.
    EXPECT_TRUE(ReadPadInfo(rec, details));
    EXPECT_EQ(rec.UpdateFileName, "");
    EXPECT_EQ(details.fileName, "");
}

TEST(ReadPadInfo, ReleaseDateOnlyForACalendarDay)
{
    struct Case
    {
        const char* year;
        const char* month;
        const char* day;
        // Empty when the three parts do not form a real date; the date text must then be empty as
        // well.
        std::optional<platform::Date> shown;
    };
    // The February rows follow the Gregorian rule: 2012 divides by 4 and 2000 by 400, so both have
    // a 29th, while 1900 divides by 100 but not by 400 and has none. Years 0 and 10000 are refused
    // and 9999 is accepted. Leading zeros are optional, but fractions, signs, placeholders and
    // empty parts are refused instead of being read in part.
    const Case cases[] = {
        {"2012", "02", "29", platform::Date{2012, 2, 29}},
        {"2013", "02", "29", std::nullopt},
        {"2000", "2", "29", platform::Date{2000, 2, 29}},
        {"1900", "2", "29", std::nullopt},
        {"2018", "9", "4", platform::Date{2018, 9, 4}},
        {"2013", "13", "01", std::nullopt},
        {"2013", "00", "01", std::nullopt},
        {"2013", "04", "31", std::nullopt},
        {"2013", "12", "31", platform::Date{2013, 12, 31}},
        {"2013", "12", "0", std::nullopt},
        {"@TODAYYEAR@", "@TODAYMONTH@", "@TODAYDAY@", std::nullopt},
        {"", "", "", std::nullopt},
        {"2013", "", "01", std::nullopt},
        {"2013.5", "1", "1", std::nullopt},
        {"0", "1", "1", std::nullopt},
        {"10000", "1", "1", std::nullopt},
        {"9999", "12", "31", platform::Date{9999, 12, 31}},
        {"-2013", "1", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        TIniRec rec;
        rec.PadText = "<Program_Release_Year>"s + c.year + "</Program_Release_Year>"
                      + "<Program_Release_Month>" + c.month + "</Program_Release_Month>"
                      + "<Program_Release_Day>" + c.day + "</Program_Release_Day>";
        PadDetails details;
        // The result is ignored on purpose: these texts have neither version nor download address,
        // so it would be false, yet the date must be read all the same.
        ReadPadInfo(rec, details);
        // The expected text comes from the same formatter the platform code offers, so the test
        // does not fix one date format.
        const std::string expected = c.shown ? platform::FormatShortDate(*c.shown) : "";
        EXPECT_EQ(freshen::ReleaseDateText(details), expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(ReadTextFile, BytesAsTheyAre)
{
    testsupport::TempDir dir;
    // The s suffix keeps the bytes after the embedded zero. 0xFF and 0xFE are not valid UTF-8, so
    // a reader that decoded the text or changed line ends would alter it.
    const std::string bytes = "<a>\r\n\0\xFF\xFE</a>\n"s;
    testsupport::WriteWholeFile(dir / "pad.xml", bytes);
    EXPECT_TRUE(freshen::ReadTextFile(dir / "pad.xml") == bytes);
    testsupport::WriteWholeFile(dir / "empty.xml", "");
    // An empty file is a valid result, not an error.
    EXPECT_EQ(freshen::ReadTextFile(dir / "empty.xml"), "");
}

TEST(ReadTextFile, RefusesWhatIsNotARegularFileWithAMessage)
{
    testsupport::TempDir dir;
    // The link needs an existing, readable target; otherwise its refusal could come from the
    // target being missing.
    testsupport::WriteWholeFile(dir / "real.xml", "secret");
    std::filesystem::create_symlink(dir / "real.xml", dir.Path() / "link.xml");
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that checked
    // the file type too late would hang the test here.
    ASSERT_EQ(mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "folder.xml");
    for (const char* name : {"missing.xml", "link.xml", "fifo.xml", "folder.xml"}) {
        const std::string path = dir / name;
        try {
            freshen::ReadTextFile(path);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& error) {
            // The message must name the full path in double quotes, so that the user can see which
            // file was refused.
            EXPECT_NE(std::string(error.what()).find("\"" + path + "\""), std::string::npos)
                << name << ": " << error.what();
        }
    }
}

// Real PAD files that other projects published, each read as the wizard reads it.
TEST(ReadPadInfo, PublishedSamples)
{
    const std::filesystem::path folder = LANSCOUT_PAD_SAMPLES;
    // The samples are optional for a build: without the folder the test is reported as skipped,
    // not failed.
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "the PAD samples folder was not found when the build was configured";

    struct Case
    {
        const char* file;
        bool complete;
        std::string version;
        std::string updateUrl;
        std::string infoUrl;
        std::string email;
        std::string fileName;
        std::string size;
        std::optional<platform::Date> released;
        /// An element of the file whose display text must hold `shownPart`.
        const char* element = nullptr;
        // Looked at only when an element is named, so most rows can end with the date.
        std::string shownPart = {};
    };
    using D = platform::Date;
    // Rows must stand in the sorted order of their file names, as the comparison below expects.
    // Samples 02 and 05 are incomplete for lack of a download address and a version, but their
    // other values are still checked. Odd values are taken as they come: sample 10 has a
    // placeholder as its version, and in sample 19 the name is just "download", the last part of
    // the address.
    const Case cases[] = {
        {"01-white_dune-minimal-no-decl-no-padversion.xml", true, "0.99pl1212",
         "ftp://ftp.ourproject.org/pub/wdune/wdune-0.99pl1212.tar.bz2",
         "https://wdune.ourproject.org/", "", "wdune-0.99pl1212.tar.bz2", " KB", D{2018, 12, 7}},
        {"02-librecrypt-pad100-iso8859-1-crlf.xml", false, "6.2.0.0", "",
         "http://LibreCrypt.squte.com/", "", "", " KB", D{2015, 4, 17}},
        {"03-dumphex-pad110-windows1252-attrs.xml", true, "1.0.1",
         "http://rbach.priv.at/DumpHex/DumpHex-1.0.1.zip", "http://rbach.priv.at/DumpHex/",
         "DumpHex@rbach.priv.at", "DumpHex-1.0.1.zip", "31 KB", D{2003, 2, 5}, "EULA",
         "Copyright \xC2\xA9 2002 Robert Bachmann"},
        {"04-cmdlinehere-pad115-windows1252-crlf.xml", true, "1.0",
         "http://www.angelfire.com/electronic/jademan/cmdline/index.htm",
         "http://www.angelfire.com/electronic/jademan/cmdline/index.htm", "aubhall@yahoo.com",
         "index.htm", "260 KB", D{2002, 3, 18}},
        {"05-pascal-adlib-pad115-empty-version.xml", false, "", "", "http://www.optimasc.com", "",
         "", "96 KB", D{2004, 4, 26}},
        {"06-antiprism-pad201.xml", true, "0.23",
         "http://www.antiprism.com/files/antiprism-0.23_install.exe", "http://www.antiprism.com/",
         "info@antiprism.com", "antiprism-0.23_install.exe", "500 KB", D{2013, 3, 11}},
        {"07-setupmaker-pad201-long-changeinfo.xml", true, "1.2.0",
         "http://sourceforge.net/projects/devcompack/files/latest/download",
         "http://www.devcompack.com/setupmaker/doc", "said@devcompack.com", "download", "20480 KB",
         D{2015, 3, 6}, "Program_Change_Info", "1.2.0 changelog:\n+ New features:"},
        {"08-gislook-pad202-few-linebreaks.xml", true, "1.0.2",
         "http://cartography.oregonstate.edu/gislook/GISLook_GISMeta.pkg",
         "http://cartography.oregonstate.edu/gislook/", "jennyb@geo.oregonstate.edu",
         "GISLook_GISMeta.pkg", "221 KB", D{2011, 4, 7}},
        {"09-wiki2xhtml-pad2011.xml", true, "3.3.2",
         "http://downloads.sourceforge.net/wiki2xhtml/wiki2xhtml-3.4b8.zip",
         "http://wiki2xhtml.sourceforge.net/", "", "wiki2xhtml-3.4b8.zip", "2441.41 KB",
         D{2008, 12, 17}},
        {"10-woofy-pad301-template-placeholders-crlf.xml", true, "@WOOFYVERSION@",
         "http://woofy.googlecode.com/files/Woofy-@WOOFYVERSION@-setup.exe",
         "http://code.google.com/p/woofy/", "", "Woofy-@WOOFYVERSION@-setup.exe", "1010 KB",
         std::nullopt},
        {"11-woofy-pad301-malformed-crlf.xml", true, "1.1.2",
         "http://woofy.googlecode.com/files/Woofy-1.12.exe", "http://vladiliescu.ro/woofy/", "",
         "Woofy-1.12.exe", "4470 KB", D{2013, 9, 2}},
        {"12-memoryrestart-pad303.xml", true, "1.14",
         "http://www.teamextension.com/memoryrestart/memoryrestart-1.1-fx.zip",
         "http://www.teamextension.com", "public@teamextension.com", "memoryrestart-1.1-fx.zip",
         "9 KB", D{2011, 8, 30}},
        {"13-hstr-pad310-crlf-comment.xml", true, "3.1.0",
         "https://github.com/dvorka/hstr/releases", "https://github.com/dvorka/hstr",
         "info@mindforger.com", "releases", "38.55 KB", D{2023, 4, 18}},
        {"14-dvdstyler-pad310-utf8-bom.xml", true, "3.0.3",
         "http://www.dvdstyler.org/download/DVDStyler-3.0.3-win32-pb.exe",
         "http://www.dvdstyler.org", "info@dvdstyler.org", "DVDStyler-3.0.3-win32-pb.exe",
         "45000 KB", D{2017, 1, 1}},
        {"15-ostinato-pad310-crlf-decimal-k.xml", true, "0.7.1",
         "http://dl.bintray.com/pstavirs/ostinato/ostinato-bin-win32-0.7.1.zip",
         "http://ostinato.org/", "pstavirs@gmail.com", "ostinato-bin-win32-0.7.1.zip", "6925.59 KB",
         D{2015, 6, 16}},
        {"16-emphasize-pad310-version-next.xml", true, "next",
         "http://emphasize.de/util/download.php", "http://emphasize.de", "", "download.php",
         "589 KB", D{2012, 2, 29}},
        {"17-tunnelex-pad311-no-encoding-decl.xml", true, "2.4.5.0",
         "http://download.tunnelex.net/tunnelex_setup.zip", "http://tunnelex.net",
         "support@tunnelex.net", "tunnelex_setup.zip", "4208 KB", D{2012, 3, 21}},
        {"18-dngrep-pad311-crlf-cyrillic.xml", true, "2.7.1",
         "http://code.google.com/p/dngrep/downloads/list", "http://code.google.com/p/dngrep/", "",
         "list", "3172 KB", D{2013, 1, 16}, "Program_Change_Info", "\xD0\xB8mproved"},
        {"19-pwsafe-pad311-crlf-inconsistent.xml", true, "3.49",
         "https://sourceforge.net/projects/passwordsafe/files/passwordsafe/3.34/pwsafe-3.34.exe/"
         "download",
         "https://pwsafe.org", "", "download", "135499.52 KB", D{2019, 4, 30}},
        {"20-digicamcontrol-pad311-crlf-leading-space-version.xml", true, "0.9.494",
         "https://nikon-camera-control.googlecode.com/files/digiCamControlsetup_0.9.494.exe",
         "http://digicamcontrol.com/manual/complete-feature-list", "",
         "digiCamControlsetup_0.9.494.exe", " KB", D{2013, 3, 29}},
        {"21-getxbook-pad311-empty-date-size.xml", true, "1.0",
         "http://njw.me.uk/software/getxbook/getxbook-1.0-win.zip",
         "http://njw.me.uk/software/getxbook", "pad@njw.me.uk", "getxbook-1.0-win.zip", " KB",
         std::nullopt},
        {"22-carddavcleaner-pad310-version-1.2b.xml", true, "1.2b",
         "https://github.com/SRSoftware/CardDavCleaner/raw/master/jar/CardDavCleaner-demo.jar",
         "http://srsoftware.de/CardDAVCleaner", "carddavcleaner@srsoftware.de",
         "CardDavCleaner-demo.jar", "60 KB", D{2014, 1, 21}},
        {"23-redaxscript-pad40-version-beta-space.xml", true, "4.0.0 Beta 3",
         "https://redaxscript.com/files/releases/redaxscript-4.0.0-beta.4-lite.zip",
         "https://redaxscript.com/features", "info@redaxmedia.com",
         "redaxscript-4.0.0-beta.4-lite.zip", " KB", D{2019, 2, 2}},
        {"24-smplayer-pad40-crlf-multilingual.xml", true, "0.8.3",
         "http://downloads.sourceforge.net/smplayer/smplayer-0.8.3-ps-win32.exe",
         "http://smplayer.info", "smplayer.dev@gmail.com", "smplayer-0.8.3-ps-win32.exe",
         "16482 KB", D{2012, 12, 21}},
        {"25-finalcrypt-pad40-signature-malformed.xml", true, "2.4.0",
         "https://github.com/ron-from-nl/FinalCrypt/releases/download/latest/"
         "FinalCrypt_Windows_Installer.msi",
         "https://sites.google.com/site/ronuitholland/home/finalcrypt", "ronuitzaandam@gmail.com",
         "FinalCrypt_Windows_Installer.msi", "72613 KB", D{2018, 9, 4}},
    };

    std::vector<std::string> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml")
            inFolder.push_back(entry.path().filename().string());
    }
    // Kept in table order while the folder list is sorted, because directory iteration has no
    // fixed order. A new sample therefore needs a row at its sorted place, or the comparison
    // fails.
    std::vector<std::string> inTable;
    for (const Case& c : cases)
        inTable.emplace_back(c.file);
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(inFolder, inTable) << "every sample has a row, and every row a sample";

    for (const Case& c : cases) {
        TIniRec rec;
        // The raw bytes go straight into the record, without a conversion to one encoding first.
        rec.PadText = freshen::ReadTextFile((folder / c.file).string());
        PadDetails details;
        EXPECT_EQ(ReadPadInfo(rec, details), c.complete) << c.file;
        EXPECT_EQ(rec.PadVersion, c.version) << c.file;
        EXPECT_EQ(rec.UpdateUrl, c.updateUrl) << c.file;
        EXPECT_EQ(rec.InfoUrl, c.infoUrl) << c.file;
        EXPECT_EQ(rec.SupportEmail, c.email) << c.file;
        EXPECT_EQ(rec.UpdateFileName, c.fileName) << c.file;
        EXPECT_EQ(details.fileSize, c.size) << c.file;
        EXPECT_EQ(freshen::ReleaseDateText(details),
                  c.released ? platform::FormatShortDate(*c.released) : "")
            << c.file;
        if (c.element) {
            const std::string raw =
                TagText(rec.PadText, "<"s + c.element + ">", "</"s + c.element + ">");
            EXPECT_NE(DisplayText(raw).find(c.shownPart), std::string::npos) << c.file;
        }
    }
}

} // namespace
