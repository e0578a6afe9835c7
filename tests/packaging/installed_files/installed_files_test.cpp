/*
 * Checks the files of an installed tree against what they must agree with: the output of the
 * installed programs, the source folder's LICENSE and docs, and the core's own icon drawing.
 * GoogleTest builds a new fixture, and so a new tree object, for each test, so the tests pass
 * nothing to one another and can run in any order. The version that peakwell reports is the common
 * reference for the AppStream release, the changelog entry and the manual page headers.
 * Validators, gzip, date and groff run as outside programs through runTool, and the tests judge
 * their exit codes and output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "core/display/application_icon.hpp"
#include "core/display/svg_document.hpp"
#include "installed_tree.hpp"
#include "support/build_folders.hpp"

namespace peakwell::testing {
namespace {

namespace fs = std::filesystem;

// One list serves two tests: a size added here must have an installed PNG, and that PNG must match
// the core's drawing at the same size.
const std::vector<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256};
const std::vector<std::string> kPrograms = {"peakwell", "peakwell-peer", "peakwell-sim"};

class InstalledFilesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can use the
    // tree without asking again whether it is ok.
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.log(); }

    // The one AppStream file; its name is the component ID.
    fs::path metainfo() const {
        // With no file or with several the result is an empty path, which callers must check
        // before they use it.
        const auto files = filesUnder(tree / "share/metainfo");
        return files.size() == 1 ? tree / "share/metainfo" / files.front() : fs::path();
    }

    InstalledTree tree;
};

TEST_F(InstalledFilesTest, HoldsTheProgramsTheLauncherEntryIconsMetadataAndManualPages) {
    // The list is exact in both directions: a file newly installed by the build fails the test
    // until it is added here.
    std::vector<std::string> expected = {
        "bin/peakwell",
        "bin/peakwell-peer",
        "bin/peakwell-sim",
        "lib/systemd/user/peakwell.service",
        "share/applications/peakwell.desktop",
        "share/doc/peakwell/changelog.gz",
        "share/doc/peakwell/copyright",
    };
    for (const int size : kIconSizes) {
        expected.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/peakwell.png");
    }
    expected.emplace_back("share/icons/hicolor/scalable/apps/peakwell.svg");
    for (const auto& program : kPrograms) expected.push_back("share/man/man1/" + program + ".1.gz");
    ASSERT_FALSE(metainfo().empty()) << "no single file in share/metainfo";
    // This name comes from the tree itself, so the comparison cannot fail on it; the AppStream
    // test is the one that ties the name to the component ID.
    expected.push_back(fs::relative(metainfo(), tree.prefix()).string());
    // Vectors compare by position, so the list must have plain string order, not the order of the
    // sizes: "128x128" comes before "16x16".
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(filesUnder(tree.prefix()), expected);
    for (const auto& program : kPrograms) {
        EXPECT_EQ(::access((tree / ("bin/" + program)).c_str(), X_OK), 0) << program << " is not executable";
    }
}

TEST_F(InstalledFilesTest, LauncherEntryIsValidAndStartsTheProgramWithItsIcon) {
    const fs::path entry = tree / "share/applications/peakwell.desktop";
    const auto validation = runTool("desktop-file-validate", {entry.string()});
    EXPECT_EQ(exitCode(validation), 0) << joined(validation);
    // The validator may exit with 0 and still print warnings or hints, so its output has to be
    // empty as well.
    EXPECT_EQ(joined(validation), "") << "warnings or hints";

    const auto keys = desktopEntryKeys(entry);
    // A missing key makes at() throw, which GoogleTest reports as a failure of this test.
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Peakwell");
    EXPECT_FALSE(keys.at("Comment").empty());
    EXPECT_EQ(keys.at("Categories"), "AudioVideo;Audio;");
    // The whole Exec value is used as a file name under bin/, so an argument or a field code such
    // as %U in it would fail here.
    EXPECT_TRUE(fs::exists(tree / ("bin/" + keys.at("Exec")))) << keys.at("Exec");
    EXPECT_TRUE(fs::exists(tree / ("share/icons/hicolor/scalable/apps/" + keys.at("Icon") + ".svg")));
    // The class of the program's windows (Qt's WM_CLASS is the executable's
    // name and the application name); the running program is checked in the
    // desktop session tests.
    EXPECT_EQ(keys.at("StartupWMClass"), "Peakwell");
}

// `systemctl --user enable --now peakwell` starts the program installed beside it.
TEST_F(InstalledFilesTest, UserUnitStartsTheInstalledProgramForTheSession) {
    const std::string unit = readText(tree / "lib/systemd/user/peakwell.service");
    // The line breaks around the text make it match whole lines: ExecStart must come directly
    // after the section header, and nothing may follow the program's path.
    EXPECT_NE(unit.find("\n[Service]\nExecStart=" + (tree / "bin/peakwell").string() + "\n"), std::string::npos)
        << unit;
    EXPECT_NE(unit.find("\n[Install]\nWantedBy=default.target\n"), std::string::npos) << unit;
    EXPECT_EQ(unit.find('@'), std::string::npos) << "a placeholder was left: " << unit;
}

TEST_F(InstalledFilesTest, AppStreamMetadataValidatesAndDescribesThisRelease) {
    const fs::path file = metainfo();
    ASSERT_FALSE(file.empty());
    // --no-net keeps the validator from looking up the URLs in the file, so the result does not
    // depend on a connection.
    const auto validation = runTool("appstreamcli", {"validate", "--no-net", file.string()});
    EXPECT_EQ(exitCode(validation), 0) << joined(validation);

    const std::string text = readText(file);
    std::smatch match;
    // 13 is the length of ".metainfo.xml": "a.b.metainfo.xml" has 16 characters and leaves "a.b".
    // For a shorter name the subtraction wraps around, substr returns the whole name and the next
    // check fails.
    const std::string stem = file.filename().string().substr(0, file.filename().string().size() - 13);
    EXPECT_EQ(file.filename().string(), stem + ".metainfo.xml");
    EXPECT_NE(text.find("<id>" + stem + "</id>"), std::string::npos) << "the component ID is not the file's name";
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">peakwell.desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, match, std::regex("<project_license>([^<]+)</project_license>")));
    // The licence the metadata names is the one LICENSE states, installed
    // where a Debian system looks for it.
    EXPECT_EQ(match[1].str(), "MIT");
    const std::string licence = readText(fs::path(testing::sourceFolder()) / "LICENSE");
    // rfind with position 0 can match only at the very start, so 0 means that the text begins with
    // these lines.
    EXPECT_EQ(licence.rfind("MIT License\n\nCopyright (c) 2026 the Peakwell developers\n", 0), 0u);
    EXPECT_EQ(readText(tree / "share/doc/peakwell/copyright"), licence);

    // The release is the version the program reports.
    const auto version = runTool((tree / "bin/peakwell").string(), {"--version"});
    ASSERT_EQ(version.lines.size(), 1u);
    // The search stops at the first match, so where the metadata lists several releases, the
    // topmost has to be the program's version.
    ASSERT_TRUE(
        std::regex_search(text, match, std::regex("<release version=\"([^\"]+)\" date=\"\\d{4}-\\d\\d-\\d\\d\"")));
    EXPECT_EQ(version.lines.front(), "peakwell " + match[1].str());

    // The screenshots are the README's of this desktop, from docs/ (those of
    // other systems are in folders of their own there).
    std::set<std::string> shown;
    // The greedy part before the slash runs to the last one, so only the file name is captured:
    // "docs/pictures/main.png" gives "main.png".
    const std::regex image("<image[^>]*>[^<]*/([^/<]+)</image>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it) {
        shown.insert((*it)[1].str());
    }
    std::set<std::string> documented;
    for (const auto& name : filesUnder(fs::path(testing::sourceFolder()) / "docs")) {
        if (name.ends_with(".png") && name.find('/') == std::string::npos) documented.insert(name);
    }
    // Without this, a docs folder with no pictures and metadata with no screenshots would compare
    // as equal.
    EXPECT_FALSE(documented.empty());
    EXPECT_EQ(shown, documented);
}

// A component of a colour as stored in 8 bits.
int eightBits(double component) { return static_cast<int>(std::lround(component * 255)); }

// Red, green and blue may each be off by one step for rounding, but opacity must be exact. A
// component of 0.5 is 127.5 of 255 and rounds to 128, so 127 to 129 pass.
bool near(QRgb pixel, const Color& color) {
    return std::abs(qRed(pixel) - eightBits(color.red)) <= 1 && std::abs(qGreen(pixel) - eightBits(color.green)) <= 1 &&
           std::abs(qBlue(pixel) - eightBits(color.blue)) <= 1 && qAlpha(pixel) == eightBits(color.alpha);
}

TEST_F(InstalledFilesTest, EachIconHasTheSizeOfItsFolderAndTheCoresDrawingOnItsPixels) {
    for (const int size : kIconSizes) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const QImage image =
            QImage(QString::fromStdString((tree / ("share/icons/hicolor/" + folder + "/apps/peakwell.png")).string()))
                .convertToFormat(QImage::Format_ARGB32);
        // A file that is missing or unreadable gives a null image, which stays null through the
        // conversion, so this catches both cases.
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), size);
        ASSERT_EQ(image.height(), size);

        const DisplayList drawing = ApplicationIcon::draw(size);
        // The drawing must begin with the rounded tile: std::get throws if the first command is of
        // another kind.
        const auto& tile = std::get<FillRoundedRect>(drawing.front());
        // Rounded up so that the skipped squares cover the whole curve: a radius of 3.2 skips
        // squares of 4.
        const int corner = static_cast<int>(std::ceil(tile.cornerRadius));
        int checked = 0;
        int mismatched = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Colours are decided at the pixel's centre, so pixel 0 is tested at 0.5.
                const double cx = x + 0.5, cy = y + 0.5;
                const bool inTile =
                    cx > tile.rect.minX() && cx < tile.rect.maxX() && cy > tile.rect.minY() && cy < tile.rect.maxY();
                // Both conditions are needed: a pixel near only one edge lies on a straight side
                // and is still compared.
                const bool nearCorner = (cx < tile.rect.minX() + corner || cx > tile.rect.maxX() - corner) &&
                                        (cy < tile.rect.minY() + corner || cy > tile.rect.maxY() - corner);
                if (inTile && nearCorner) continue;  // the rounded corners are smoothed
                // The last fill covering the pixel decides its colour; outside the tile nothing.
                Color expected{0, 0, 0, 0};
                for (const DrawCommand& command : drawing) {
                    std::visit(
                        [&](const auto& fill) {
                            // Only commands with both a rect and a color are considered; other
                            // kinds compile to nothing here and leave the expected colour as it
                            // was.
                            if constexpr (requires {
                                              fill.rect;
                                              fill.color;
                                          }) {
                                if (cx > fill.rect.minX() && cx < fill.rect.maxX() && cy > fill.rect.minY() &&
                                    cy < fill.rect.maxY()) {
                                    expected = fill.color;
                                }
                            }
                        },
                        command);
                }
                const QRgb pixel = image.pixel(x, y);
                // Where nothing is drawn only the opacity is compared, as the colour stored in a
                // fully transparent pixel is never seen.
                const bool match = expected.alpha == 0 ? qAlpha(pixel) == 0 : near(pixel, expected);
                // The count goes up for each mismatch, but only the first five are printed, so a
                // wholly wrong icon does not flood the log.
                if (!match && ++mismatched <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel << std::dec;
                }
                ++checked;
            }
        }
        EXPECT_EQ(mismatched, 0);
        // Guards against a corner radius so large that nearly everything is skipped: at 16 pixels
        // at least 129 of the 256 must have been compared.
        EXPECT_GT(checked, size * size / 2);
    }
}

TEST_F(InstalledFilesTest, ScalableIconIsTheCoresDrawing) {
    EXPECT_EQ(readText(tree / "share/icons/hicolor/scalable/apps/peakwell.svg"),
              svgDocument(ApplicationIcon::draw(256), {256, 256}).value_or("(no SVG form)"));
}

// The options a text names: "--word-word" and "-h", with roff's "\-" read as "-".
std::set<std::string> optionsIn(std::string text) {
    // The text is a copy, so it can be rewritten: "\-\-start\-at\-login" becomes
    // "--start-at-login". Each pass removes one backslash, so the loop ends.
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    std::set<std::string> options;
    // The first group keeps a match from starting inside a word, and the closing \b keeps "-help"
    // from being read as "-h". Group 2 is the option without the character before it.
    const std::regex option("(^|[^A-Za-z0-9-])(--[a-z][a-z-]*[a-z]|-h)\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        options.insert((*it)[2].str());
    }
    return options;
}

// The options --help describes: its lines that begin with options, up to
// the gap before their description.
std::set<std::string> optionsDescribedByHelp(const std::vector<std::string>& lines) {
    std::set<std::string> options;
    for (const auto& line : lines) {
        if (!line.starts_with("  -")) continue;
        // The search starts at 2 to pass over the indentation. "  -h, --help  Show this" is cut at
        // 12, which keeps both options and drops any that the description mentions; with no gap
        // the whole line is read.
        options.merge(optionsIn(line.substr(0, line.find("  ", 2))));
    }
    return options;
}

// The options a manual page describes: the tags of its .TP paragraphs.
std::set<std::string> optionsDescribedByPage(const std::string& roff) {
    std::set<std::string> options;
    std::istringstream lines(roff);
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        // The flag is read before it is set again, so just the one line after each .TP counts as a
        // tag. A .TP with an indent argument is not recognised.
        if (tag) options.merge(optionsIn(line));
        tag = line == ".TP";
    }
    return options;
}

// The changelog a Debian system keeps beside the copyright: its one entry is
// for the version the program reports, dated on the AppStream release's day
// with that day's own weekday.
TEST_F(InstalledFilesTest, ChangelogEntryIsForThisVersionAndRelease) {
    const auto version = runTool((tree / "bin/peakwell").string(), {"--version"});
    ASSERT_EQ(version.lines.size(), 1u);
    const fs::path text = tree.scratch("changelog") / "changelog";
    // The paths are passed as $1 and $2 (the second "sh" is $0), so the shell never parses them
    // and they need no quoting of their own.
    const auto unpacked = runTool("sh", {"-c", "gzip -dc \"$1\" > \"$2\"", "sh",
                                         (tree / "share/doc/peakwell/changelog.gz").string(), text.string()});
    ASSERT_EQ(exitCode(unpacked), 0) << joined(unpacked);
    const auto parsed = runTool("dpkg-parsechangelog", {"-l", text.string()});
    ASSERT_EQ(exitCode(parsed), 0) << joined(parsed);
    std::map<std::string, std::string> fields;
    for (const auto& line : parsed.lines) {
        const auto colon = line.find(": ");
        // Indented lines continue a field, such as the text of the changes, and a colon in them
        // must not start a new one.
        if (!line.starts_with(' ') && colon != std::string::npos) {
            fields[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    EXPECT_EQ(fields["Source"], "peakwell");
    EXPECT_EQ("peakwell " + fields["Version"], version.lines.front());
    EXPECT_EQ(fields["Distribution"], "unstable");

    std::smatch match;
    const std::string metadata = readText(metainfo());
    ASSERT_TRUE(std::regex_search(metadata, match, std::regex("<release version=\"[^\"]+\" date=\"([^\"]+)\"")));
    // With -u the day is read as midnight UTC, so the changelog entry must carry exactly that
    // time; a later hour of the same day fails.
    const auto releaseDay = runTool("date", {"-u", "-d", match[1].str(), "+%s"});
    ASSERT_EQ(releaseDay.lines.size(), 1u) << joined(releaseDay);
    EXPECT_EQ(fields["Timestamp"], releaseDay.lines.front());
    // Writing the timestamp out again gives the day's true weekday, so a Date field with a wrong
    // one differs even though its timestamp is right.
    const auto written = runTool("date", {"-u", "-R", "-d", "@" + fields["Timestamp"]});
    ASSERT_EQ(written.lines.size(), 1u) << joined(written);
    EXPECT_EQ(fields["Date"], written.lines.front());
}

TEST_F(InstalledFilesTest, EachProgramsManualPageDescribesTheOptionsOfItsHelp) {
    const auto version = runTool((tree / "bin/peakwell").string(), {"--version"});
    ASSERT_EQ(version.lines.size(), 1u);
    for (const auto& program : kPrograms) {
        SCOPED_TRACE(program);
        const auto help = runTool((tree / ("bin/" + program)).string(), {"--help"});
        ASSERT_EQ(exitCode(help), 0) << joined(help);
        const fs::path page = tree / ("share/man/man1/" + program + ".1.gz");
        const auto source = runTool("gzip", {"-dc", page.string()});
        ASSERT_EQ(exitCode(source), 0) << joined(source);
        const std::string roff = joined(source);

        const auto described = optionsDescribedByHelp(help.lines);
        // Two empty sets would be equal, so the help must yield at least three options before the
        // comparison means anything.
        EXPECT_GE(described.size(), 3u) << joined(help);
        EXPECT_EQ(optionsDescribedByPage(roff), described);
        // "peakwell " is 9 characters, so "peakwell 1.2.3" gives "Peakwell 1.2.3" in quotes. The
        // pages of the other two programs must name this same version.
        EXPECT_NE(roff.find("\"Peakwell " + version.lines.front().substr(9) + "\""), std::string::npos)
            << "the page's header names another version";
        // groff reads it without a single warning.
        const auto lint = runTool("sh", {"-c", "gzip -dc \"$1\" | groff -man -ww -z", "sh", page.string()});
        // The exit code of the pipeline is groff's alone; that gzip can read the page was already
        // checked above.
        EXPECT_EQ(exitCode(lint), 0);
        // -z suppresses the formatted page, and warnings need not change the exit code, so the
        // output is checked too.
        EXPECT_EQ(joined(lint), "");
    }
}

}  // namespace
}  // namespace peakwell::testing
