#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calibrate/calibration.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/file_lines.hpp"
#include "platform/text_checks.hpp"
#include "platform/sha256.hpp"
#include "io/csv_table.hpp"
#include "test_support.hpp"

using namespace arbolab;
using arbolab::test::readText;
using arbolab::test::TempDir;
using arbolab::test::writeText;

namespace {

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// Small and large contents, over nothing, over a file, and twice in a row
// over the same name: the new bytes are in place at once and only the file
// itself stays.
TEST(ReplacingFiles, NewContentInPlaceAndNothingLeftBeside) {
    TempDir dir;
    const std::string path = dir / "out.dat";
    for (const std::size_t size : {std::size_t{10}, std::size_t{3} << 20}) {
        for (char fill : {'a', 'b', 'c'}) {
            const std::string content(size, fill);
            writeFileAtomically(path, content);
            ASSERT_EQ(readText(path), content);
        }
        StagedFile staged(path);
        staged.create(std::string(size, 'd'));
        staged.append("tail");
        staged.commit();
        staged.create("again");  // a committed file can be started anew
        staged.commit();
        ASSERT_EQ(readText(path), "again");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.dat"});
}

// A staged file that is never committed leaves the old one; a directory in
// the way is an error and stays a directory with its content.
TEST(ReplacingFiles, FailuresKeepWhatWasThere) {
    TempDir dir;
    const std::string path = dir / "out.dat";
    writeText(path, "old");
    {
        StagedFile staged(path);
        staged.create(std::string(1 << 20, 'n'));
    }
    EXPECT_EQ(readText(path), "old");

    const std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    writeText(folder + "/inside.txt", "kept");
    EXPECT_THROW(writeFileAtomically(folder, std::string(1 << 20, 'x')), InputOutputError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(readText(folder + "/inside.txt"), "kept");
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

// A reader that opened a result file keeps reading the bytes it opened,
// however often the file is written again; a file somebody linked to keeps
// its content; nothing but the files is left.
TEST(ReplacingFiles, ReadersAndLinksKeepTheOldBytes) {
    TempDir dir;
    const std::string path = dir / "out.dat";
    const std::string first(3 << 20, 'a');
    writeFileAtomically(path, first);
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const std::string backup = dir / "backup.dat";
    std::filesystem::create_hard_link(path, backup);
    for (const std::size_t size : {std::size_t{10}, std::size_t{4} << 20, std::size_t{1}, std::size_t{3} << 20}) {
        const std::string content(size, static_cast<char>('b' + size % 7));
        writeFileAtomically(path, content);
        ASSERT_EQ(readText(path), content);
    }
    std::string seen(first.size() + 1, '\0');
    EXPECT_EQ(::pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(first.size()));
    seen.resize(first.size());
    EXPECT_EQ(seen, first);
    ::close(reader);
    EXPECT_EQ(readText(backup), first);
    std::vector<std::string> names = namesIn(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"backup.dat", "out.dat"}));
}

// A process killed while it writes leaves nothing beside the files: killed
// at several points of its writing, three times, then the folder holds only
// what was committed before.
TEST(ReplacingFiles, AKilledWriterLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir / "out.dat";
    writeFileAtomically(path, "committed");
    for (const int microseconds : {200, 2000, 20000}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string block(1 << 16, 'x');
            for (;;) {
                StagedFile staged(path + ".big");
                staged.create(block);
                for (int k = 0; k < 1000; ++k) staged.append(block);
            }
        }
        ::usleep(static_cast<useconds_t>(microseconds));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.dat"});
    EXPECT_EQ(readText(path), "committed");
}

// An error thrown in a library loaded on demand arrives as its own type,
// text and caption: the calibration library refuses a key it does not know.
TEST(LoadedModules, ErrorsKeepTheirType) {
    void* library = ::dlopen(ARBOLAB_CALIBRATION_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using Entry = CalibrateFunction (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, "arbolab_calibration_entry"));
    ASSERT_NE(entry, nullptr);
    PreparedSite site;
    CalibrationSettings settings;
    settings.freeKeys = {"P99"};
    try {
        (void)entry()(site, settings, nullptr, {});
        ADD_FAILURE() << "nothing thrown";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown parameter key \"P99\""), std::string::npos) << e.what();
        EXPECT_EQ(e.caption(), "Error");
    }
}

// A file read in 64 KB pieces gives the lines the whole text gives: lines
// and CR LF pairs across a piece's end, a line longer than a piece, a
// byte-order mark, no newline at the end, blank lines, an empty file.
TEST(FileLines, SameLinesAsTheWholeText) {
    TempDir dir;
    const std::size_t piece = std::size_t{1} << 16;
    std::string across(piece - 3, 'a');
    across += "\r\nnext\n";
    std::string crSplit(piece - 1, 'b');
    crSplit += "\r\nafter";
    test::Lcg random{7};
    std::string many;
    while (many.size() < 5 * piece) {
        many += std::string(random.below(120), 'x');
        many += random.below(2) ? "\r\n" : "\n";
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"one line, no newline", "1,2,3"},
        {"byte-order mark and blank lines", "\xEF\xBB\xBF" "date,prcp\n\n\r\n2001-01-01,3\n"},
        {"a line ends across a piece", across},
        {"CR LF split between pieces", crSplit},
        {"a line three pieces long", "head\n" + std::string(3 * piece + 17, 'c') + "\nshort\n"},
        {"CR alone ends the lines", "date,prcp\r2001-01-01,3\r\r2001-01-02,4"},
        {"CR alone, a CR the last byte", std::string("date,prcp\r") + std::string(piece, 'd') + "\r"},
        {"many lines of random length", many},
    };
    for (const auto& c : cases) {
        const std::string path = dir / "lines.txt";
        writeText(path, c.text);
        std::vector<std::string> whole, pieces;
        LineReader reader(c.text);
        while (std::optional<std::string_view> l = reader.next()) whole.emplace_back(*l);
        FileLines file(path);
        EXPECT_EQ(file.size(), c.text.size()) << c.name;
        while (std::optional<std::string_view> l = file.next()) pieces.emplace_back(*l);
        EXPECT_EQ(pieces, whole) << c.name;
        EXPECT_EQ(file.number(), reader.number()) << c.name;
    }
    for (const std::string& bad : {dir / "none.txt", dir.path()}) {
        try {
            FileLines file(bad);
            ADD_FAILURE() << bad;
        } catch (const InputOutputError& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

// What is no text of lines is refused naming the file (and the line), and
// never held whole: a first line beyond 64 KB, a line beyond 1 MB, a NUL
// byte, UTF-16; a 2 GB sparse file of NULs and /dev/zero end at once.
TEST(FileLines, RefusesWhatIsNoTextOfLines) {
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"header beyond 64 KB", std::string(65 << 10, 'h') + "\n1\n", "its first line (a header) is longer than 64 KB"},
        {"line beyond 1 MB", "head\nok\n" + std::string((1 << 20) + 2, 'x') + "\n", "line 3, is longer than 1 MB"},
        {"NUL in line 2", std::string("a\nb\0c\n", 6), "line 2, holds a NUL byte"},
        {"UTF-16 with its mark", std::string("\xFF\xFE" "d\0a\0", 6), "is in UTF-16"},
        {"UTF-16 without a mark", std::string("d\0a\0t\0", 6), "is in UTF-16"},
    };
    for (const auto& c : cases) {
        writeText(dir / "bad.txt", c.text);
        try {
            FileLines file(dir / "bad.txt");
            while (file.next()) {
            }
            ADD_FAILURE() << c.name;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(dir / "bad.txt"), std::string::npos) << c.name;
        }
    }
    // A line of exactly the limit is read.
    writeText(dir / "edge.txt", "h\n" + std::string(1 << 20, 'y') + "\r\n");
    FileLines edge(dir / "edge.txt");
    edge.next();
    EXPECT_EQ(edge.next()->size(), std::size_t{1} << 20);

    writeText(dir / "sparse", "");
    ASSERT_EQ(::truncate((dir / "sparse").c_str(), off_t{2} << 30), 0);
    for (const std::string& path : {dir / "sparse", std::string("/dev/zero")}) {
        EXPECT_THROW(
            {
                FileLines file(path);
                while (file.next()) {
                }
            },
            InputError)
            << path;
        try {
            (void)readTextFile(path, CHRONOLOGY_TEXT);
            ADD_FAILURE() << path;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(path == "/dev/zero" ? "larger than a chronology file can be (64 MB at most)"
                                                                     : "larger than a chronology file can be"),
                      std::string::npos)
                << e.what();
        }
    }
}

// An input text read whole: its UTF-8 mark dropped, NUL and UTF-16 refused
// with the line, a file larger than its form refused before it is read.
TEST(TextFiles, CheckedAsTheyAreRead) {
    TempDir dir;
    writeText(dir / "bom.crn", "\xEF\xBB\xBF" "1950 1.0\n");
    EXPECT_EQ(readTextFile(dir / "bom.crn", CHRONOLOGY_TEXT), "1950 1.0\n");
    writeText(dir / "nul.par", std::string("one\r\ntwo\rthree\0\n", 16));
    try {
        (void)readTextFile(dir / "nul.par", PARAMETER_TEXT);
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3, holds a NUL byte"), std::string::npos) << e.what();
    }
    writeText(dir / "big.par", std::string((4 << 20) + 1, ' '));
    try {
        (void)readTextFile(dir / "big.par", PARAMETER_TEXT);
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than a parameter file can be (4 MB at most)"), std::string::npos) << e.what();
    }
    std::string content;
    EXPECT_FALSE(readTextFileIfPresent(dir / "none", content, PARAMETER_TEXT));
}

// A value in a message: at most 80 characters, cut at a character's start,
// control bytes escaped.
TEST(TextFiles, QuotedValues) {
    EXPECT_EQ(quotedValue("abc"), "\"abc\"");
    EXPECT_EQ(quotedValue(std::string("a\0b\t\r\n\x7f", 7)), "\"a\\x00b\\t\\r\\n\\x7f\"");
    EXPECT_EQ(quotedValue(std::string(50'000'000, 'v')), "\"" + std::string(80, 'v') + "...\" (50000000 bytes)");
    std::string umlauts;
    for (int i = 0; i < 100; ++i) umlauts += "\xC3\xA4";
    std::string shown;
    for (int i = 0; i < 80; ++i) shown += "\xC3\xA4";
    EXPECT_EQ(quotedValue(umlauts), "\"" + shown + "...\" (200 bytes)");
}

// SHA-256 against the FIPS 180-4 examples; a file read in pieces gives the
// digest of its whole bytes; a pipe, which can be read only once, has none.
TEST(Sha256, KnownDigestsFilesAndPipes) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    arbolab::test::TempDir dir;
    const std::string million(1000000, 'a');  // FIPS 180-4: one million times "a", over 15 reads
    arbolab::test::writeText(dir / "a.txt", million);
    EXPECT_EQ(fileSha256(dir / "a.txt"), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(fileSha256(dir / "none.txt"), std::nullopt);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_EQ(fileSha256("/dev/fd/" + std::to_string(fds[0])), std::nullopt);
    ::close(fds[0]);
    ::close(fds[1]);
}
