#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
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

// Small and large contents, over nothing, over a file (which goes to the
// background remover), and twice in a row over the same name: the new bytes
// are in place at once and only the file itself stays.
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
    removeReplacedFiles();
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
    removeReplacedFiles();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(readText(folder + "/inside.txt"), "kept");
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

// Result files are rewritten run after run: the file a commit replaces is
// kept, hidden, and the next file for the same name is written over it.
// Longer and shorter contents come out exact, a file somebody linked to is
// never written over, and nothing but the results is left at the end.
TEST(ReplacingFiles, KeptFilesAreWrittenOverButNeverALinkedOne) {
    TempDir dir;
    const std::string path = dir / "out.dat";
    auto inode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    std::vector<ino_t> inodes;
    for (const std::size_t size : {std::size_t{3} << 20, std::size_t{10}, std::size_t{2} << 20,
                                   (std::size_t{3} << 20) + 5, std::size_t{1}}) {
        const std::string content(size, static_cast<char>('a' + inodes.size()));
        writeFileAtomically(path, content, Replaced::KeepForReuse);
        ASSERT_EQ(readText(path), content);
        inodes.push_back(inode(path));
        for (const std::string& name : namesIn(dir.path()))
            EXPECT_TRUE(name == "out.dat" || name[0] == '.') << name;  // the kept one is hidden
    }
    EXPECT_EQ(inodes[2], inodes[0]);  // written over the file of two runs before
    EXPECT_EQ(inodes[3], inodes[1]);

    const std::string backup = dir / "backup.dat";
    std::filesystem::create_hard_link(path, backup);
    for (const char* content : {"one", "two", "three"}) {
        writeFileAtomically(path, content, Replaced::KeepForReuse);
        ASSERT_EQ(readText(path), content);
    }
    EXPECT_EQ(readText(backup), "e");

    removeReplacedFiles();
    std::vector<std::string> names = namesIn(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"backup.dat", "out.dat"}));
}
