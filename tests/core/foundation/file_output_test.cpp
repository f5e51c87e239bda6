#include "core/foundation/file_output.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
using domain_quorvel::file_output::FileWriteError;
using domain_quorvel::file_output::OutputFile;
using domain_quorvel::file_output::write_file;
using domain_quorvel::file_output::WriteOptions;
using dq_test::TempDir;

namespace {

// The entries of a folder, to see that no temporary file stays behind.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the FileWriteError that `write` throws, or "" when it throws none.
template <class F>
std::string write_error(F write) {
    try {
        write();
    } catch (const FileWriteError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(FileOutput, ReplacesARegularFileWholeAndKeepsItsMode) {
    TempDir dir;
    const fs::path file = dir.write("report.pdf", "old content");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file(file, "new");
    EXPECT_EQ(dq_test::read_file(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new file takes the mode asked for (less the umask); no temporary file stays.
    WriteOptions private_file;
    private_file.new_file_mode = fs::perms::owner_read | fs::perms::owner_write;
    write_file(dir / ".env", "A=1\n", private_file);
    EXPECT_EQ(fs::status(dir / ".env").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".env", "report.pdf"}));

    // Dropped before commit (a failed export), the old file stays as it was.
    {
        OutputFile half(file);
        half.write("half of it");
    }
    EXPECT_EQ(dq_test::read_file(file), "new");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".env", "report.pdf"}));
}

TEST(FileOutput, FollowsSymbolicLinks) {
    TempDir dir;
    const fs::path target = dir.write("target.pdf", "");
    fs::create_symlink("target.pdf", dir / "link.pdf");
    write_file(dir / "link.pdf", "through the link");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.pdf")));
    EXPECT_EQ(dq_test::read_file(target), "through the link");

    // A link to a file still to be made makes that file.
    fs::create_symlink(dir / "later.csv", dir / "dangling.csv");
    write_file(dir / "dangling.csv", "made");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling.csv")));
    EXPECT_EQ(dq_test::read_file(dir / "later.csv"), "made");
}

TEST(FileOutput, WritesThroughANamedPipe) {
    TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = dq_test::read_file(fifo); });
    const std::string big(200000, 'x');  // more than a pipe holds at once
    write_file(fifo, big);
    reader.join();
    EXPECT_EQ(received, big);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"pipe"}));
}

TEST(FileOutput, DevicesStayDevices) {
    write_file("/dev/null", "gone");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));

    EXPECT_EQ(write_error([] { write_file("/dev/full", std::string(100000, 'x')); }),
              "Cannot write /dev/full: No space left on device");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));
}

TEST(FileOutput, AMissingFolderIsAnErrorNamingIt) {
    TempDir dir;
    struct Case {
        fs::path target;
        std::string message;
    };
    const fs::path file = dir.write("file", "");
    for (const auto& c : std::vector<Case>{
             {dir / "no" / "such" / "x.pdf",
              "Cannot write " + (dir / "no" / "such" / "x.pdf").string() + ": the folder " +
                  (dir / "no" / "such").string() + " does not exist"},
             {file / "x.pdf", "Cannot write " + (file / "x.pdf").string() + ": " + file.string() +
                                  " is not a folder"},
             {dir.path(), "Cannot write " + dir.path().string() + ": Is a directory"},
         }) {
        EXPECT_EQ(write_error([&] { write_file(c.target, "x"); }), c.message);
    }
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(FileOutput, ARefusedWriteLeavesEverythingAsItWas) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which the system lets write anywhere";
    }
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    const fs::path kept = locked / "kept.csv";
    { std::ofstream(kept) << "kept"; }
    const fs::path read_only = dir.write("read-only.csv", "mine");
    fs::permissions(read_only, fs::perms::owner_read);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

    for (const fs::path& target : {locked / "new.csv", kept, read_only}) {
        EXPECT_EQ(write_error([&] { write_file(target, "x"); }),
                  "Cannot write " + target.string() + ": Permission denied");
    }
    EXPECT_EQ(dq_test::read_file(kept), "kept");
    EXPECT_EQ(dq_test::read_file(read_only), "mine");
    EXPECT_EQ(entries(locked), (std::vector<std::string>{"kept.csv"}));
    fs::permissions(locked, fs::perms::owner_all);
}
