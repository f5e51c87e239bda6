/*
 * Exercises the report updater from end to end: parsing and comparing versions, fetching and
 * checking the update manifest, streaming the archive to disk with progress, SHA-256 checks,
 * unpacking into a staging directory, the temporary download folder, and the Windows and POSIX
 * swap scripts along with their launch. A fake HTTP server stands in for the update host and
 * records the User-Agent of each request. libzip builds archives whose entry names and Unix modes
 * the test controls. A FIFO lets a spawned script or program report back to the test, and
 * LogCapture checks what the updater logs.
 */
#include "core/reports/updater.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/log.hpp"
#include "fakes/fake_update_server.hpp"
#include "support/test_support.hpp"

// Passed to posix_spawnp so spawned children inherit the test process's environment, including any
// TMPDIR a ScopedEnv has set.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace domain_quorvel;
using reports::Version;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Collects log lines at the given threshold for the scope.
class LogCapture {
public:
    // Saves the current threshold before lowering it so the destructor can restore it; text_ is
    // only read or appended while mutex_ is held.
    explicit LogCapture(log::Level level) : old_(log::threshold()) {
        log::set_threshold(level);
        log::set_sink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            text_ += line;
            text_ += '\n';
        });
    }
    // Clears the sink before restoring the threshold, so no later log line runs the lambda that
    // captured this object after it is gone.
    ~LogCapture() {
        log::set_sink({});
        log::set_threshold(old_);
    }
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    // The threshold in force before this capture, put back on destruction.
    log::Level old_;
    std::mutex mutex_;
    std::string text_;
};

// A ZIP archive built with libzip; `unix_mode` sets the entry's file type and
// permission bits as Unix zip tools record them.
struct Entry {
    std::string name;
    std::string data;
    // Zero leaves the entry's external attributes as libzip writes them, which is how an archive
    // without Unix attributes looks.
    unsigned unix_mode = 0;
};

// Writes a fresh archive at `path`, replacing any existing file, adds the entries in order and
// returns the finished file's bytes. It throws if any entry cannot be added or the archive cannot
// be written.
std::string make_zip(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& e : entries) {
        zip_int64_t index;
        // A name ending in '/' becomes a directory entry, and its data is ignored.
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // With freep set to 0, libzip does not take ownership of the buffer and reads it only
            // when zip_close runs, so `entries` must outlive the close.
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        if (index < 0) throw std::runtime_error("zip add failed: " + e.name);
        if (e.unix_mode != 0) {
            // Unix tools store st_mode in the high 16 bits of the external attributes, so 0100755
            // (a regular file with mode 755) is shifted left by 16.
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, e.unix_mode << 16);
        }
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
    // Returns the archive's bytes so a caller can restore or hash the exact file later.
    return dq_test::read_file(path);
}

// Runs `sh script` in `dir` and waits for it; returns its exit status.
int run_sh(const fs::path& script, const fs::path& dir) {
    std::string s = script.string();
    const char* argv[] = {"sh", s.c_str(), nullptr};
    // posix_spawnp gives the child the parent's working directory at spawn time, so the directory
    // is switched only around the spawn and restored right after it.
    auto cwd = fs::current_path();
    fs::current_path(dir);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    fs::current_path(cwd);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed spawn and an abnormal exit, such as one caused by a signal, both give -1, which no
    // real exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PID of a process that has already ended.
long finished_pid() {
    const char* argv[] = {"true", nullptr};
    pid_t pid = 0;
    // The child is reaped by waitpid below, so the returned PID belongs to a process that has
    // already finished.
    posix_spawnp(&pid, "true", nullptr, nullptr, const_cast<char**>(argv), environ);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// A FIFO that a started program writes one line into. It is open for reading
// (and writing, so that it never reports a hang-up) from creation on.
class Fifo {
public:
    explicit Fifo(fs::path path) : path_(std::move(path)) {
        // If mkfifo fails, fd_ stays -1 and ok() reports false. Opening read-write keeps the open
        // from blocking while no writer exists, and keeps read from seeing end-of-file after a
        // writer closes.
        if (::mkfifo(path_.c_str(), 0600) == 0) fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~Fifo() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Waits for the line, up to ten seconds; returns at once when it arrives.
    std::string line() {
        std::string text;
        // Up to 100 polls of 100 ms each gives the ten-second limit. Text is appended until a
        // newline appears, so a line split across several writes is still collected.
        for (int rounds = 0; rounds < 100 && text.find('\n') == std::string::npos; ++rounds) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) text.append(buf, static_cast<size_t>(n));
            }
        }
        return text;
    }

private:
    fs::path path_;
    int fd_ = -1;
};

// ---- Versions -----------------------------------------------------------------------------

TEST(ParseVersion, ReadsDottedIntegersAndRefusesAnythingElse) {
    // A failed parse is expected to yield {0, 0, 0}, including for a "v" prefix, empty or missing
    // parts, a trailing dot, a suffix, and a part too large for its integer type. Surrounding
    // whitespace and newlines are accepted, and the number of parts varies, so "7" yields {7}.
    const std::vector<std::pair<std::string, Version>> cases = {
        {"1.1.0", {1, 1, 0}},
        {" 1.10.0\n", {1, 10, 0}},
        {"1.2", {1, 2}},
        {"7", {7}},
        {"v2.0.0", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"1..2", {0, 0, 0}},
        {"1.2.x", {0, 0, 0}},
        {"1.2.", {0, 0, 0}},
        {"1.2-beta", {0, 0, 0}},
        {"99999999999999999999.1", {0, 0, 0}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(reports::parse_version(text), expected) << '"' << text << '"';
    }
}

TEST(ParseVersion, ComparesElementByElementWithTheShorterPrefixSmaller) {
    using reports::parse_version;
    // The comparison is numeric per element, not lexical: 10 > 9. When one version is a prefix of
    // the other, the longer one is greater, so 1.1.0 > 1.1.
    EXPECT_GT(parse_version("1.10.0"), parse_version("1.9.9"));
    EXPECT_GT(parse_version("1.1.0"), parse_version("1.1"));
    EXPECT_GT(parse_version("1.2"), parse_version("1.1.0"));
    EXPECT_EQ(parse_version("1.1.0"), parse_version(" 1.1.0 "));
}

// ---- The manifest -----------------------------------------------------------------------

TEST(CheckForUpdate, OffersOnlyAStrictlyNewerVersion) {
    dq_fakes::FakeUpdateServer host;
    struct Case {
        std::string running;
        std::string manifest;
        bool offered;
    };
    // An update is offered only when the manifest's "version" is a string that parses and is
    // strictly greater than the running version. A missing, numeric or unparsable version gives no
    // offer, and so does an equal or older one.
    const std::vector<Case> cases = {
        {"1.1.0", R"({"version": "1.1.1"})", true},   {"1.1.0", R"({"version": "1.2"})", true},
        {"1.9.9", R"({"version": "1.10.0"})", true},  {"1.1", R"({"version": "1.1.0"})", true},
        {"1.1.0", R"({"version": "1.1.0"})", false},  {"1.1.0", R"({"version": "1.0.9"})", false},
        {"1.1.0", R"({"version": "v2.0.0"})", false}, {"1.1.0", R"({"download_url": "x"})", false},
        {"1.1.0", R"({"version": 2})", false},
    };
    for (const auto& c : cases) {
        host.set_manifest(200, c.manifest);
        auto result = reports::check_for_update(c.running, host.manifest_url());
        EXPECT_EQ(result.has_value(), c.offered) << c.running << " against " << c.manifest;
    }
    // Every request the updater made, across all cases, must carry the fixed User-Agent.
    ASSERT_FALSE(host.user_agents().empty());
    for (const auto& agent : host.user_agents()) EXPECT_EQ(agent, "DomainQuorvel-Updater/1.0");
}

TEST(CheckForUpdate, HandsBackTheWholeManifest) {
    dq_fakes::FakeUpdateServer host;
    // Fields the updater does not interpret, such as "extra", and non-ASCII UTF-8 in the notes
    // must come back unchanged.
    host.set_manifest(200, R"({"version": "2.0.0", "download_url": "https://h/u.zip",
        "sha256": "AB", "size_mb": 41.5, "release_notes": "Faster – and nicer", "extra": [1]})");
    auto manifest = reports::check_for_update("1.1.0", host.manifest_url());
    ASSERT_TRUE(manifest);
    EXPECT_EQ((*manifest)["download_url"], "https://h/u.zip");
    EXPECT_EQ((*manifest)["size_mb"], 41.5);
    EXPECT_EQ((*manifest)["release_notes"], "Faster – and nicer");
    EXPECT_EQ((*manifest)["extra"], nlohmann::json::array({1}));
}

TEST(CheckForUpdate, FailsWhenTheManifestCannotBeFetchedOrRead) {
    LogCapture logs(log::Level::DEBUG);
    dq_fakes::FakeUpdateServer host;
    // Each of these must throw UpdateError rather than yield no offer: a non-200 status even with
    // a valid body, malformed JSON, a top-level array, invalid UTF-8 bytes, and nesting 100000
    // levels deep.
    const std::vector<std::pair<int, std::string>> bad = {
        {404, "not here"},
        {500, R"({"version": "9.0.0"})"},
        {200, "{not json"},
        {200, R"(["1.2.0"])"},
        {200, "{\"version\": \"9.0.0\", \"release_notes\": \"\xff\xfe\"}"},  // not UTF-8
        {200, "{\"version\": \"9.0.0\", \"notes\": " + std::string(100000, '[') +
                  std::string(100000, ']') + "}"},
    };
    for (const auto& [status, body] : bad) {
        host.set_manifest(status, body);
        EXPECT_THROW(reports::check_for_update("1.1.0", host.manifest_url()), reports::UpdateError)
            << status << " " << body;
    }
    EXPECT_THAT(logs.text(), HasSubstr("[DEBUG] domain_quorvel.updater: Update check failed: "));
}

TEST(CheckForUpdate, FailsWhenTheHostIsUnreachable) {
    std::string url;
    {
        // The server is destroyed at the end of this block, so the URL it handed out no longer has
        // a server behind it.
        dq_fakes::FakeUpdateServer gone;
        url = gone.manifest_url();
    }
    EXPECT_THROW(reports::check_for_update("1.1.0", url), reports::UpdateError);
}

// ---- Download ------------------------------------------------------------------------------

std::string filler(size_t n) {
    std::string s(n, '\0');
    // Byte i is (i*31 + 7) % 251, so byte 0 is 7 and byte 1 is 38. The pattern repeats every 251
    // bytes, which does not line up with 64 KiB chunk edges, so a misplaced chunk changes the
    // content.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) % 251);
    return s;
}

TEST(DownloadUpdate, StreamsIn64KiBChunksWithProgress) {
    dq_fakes::FakeUpdateServer host;
    dq_test::TempDir dir;
    const std::string body = filler(200000);
    using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

    struct Case {
        bool chunked;
        std::string url;
        std::uint64_t total;
    };
    // Covers three ways of serving the archive: with a Content-Length, where the total is 200000;
    // chunked, where the total is unknown and reported as 0; and through a redirect.
    for (const auto& c :
         {Case{false, host.archive_url(), 200000}, Case{true, host.archive_url(), 0},
          Case{false, host.redirect_url(), 200000}}) {
        host.set_archive(body, c.chunked);
        // An earlier, longer file is truncated.
        auto dest = dir.write("update.zip", std::string(300000, 'x'));
        // The destination is pre-filled with 300000 bytes, more than the body, so a download that
        // did not truncate the file would leave trailing 'x' bytes behind.
        Calls calls;
        bool ok = reports::download_update(
            c.url, dest,
            [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
        ASSERT_TRUE(ok) << c.url;
        EXPECT_EQ(dq_test::read_file(dest), body);
        // 200000 bytes in 65536-byte chunks gives three full chunks (65536, 131072, 196608) and a
        // last chunk of 3392 bytes, for 200000. The callback receives cumulative counts.
        EXPECT_EQ(
            calls,
            (Calls{{65536, c.total}, {131072, c.total}, {196608, c.total}, {200000, c.total}}))
            << "chunked=" << c.chunked << " " << c.url;
    }
    ASSERT_FALSE(host.user_agents().empty());
    for (const auto& agent : host.user_agents()) EXPECT_EQ(agent, "DomainQuorvel-Updater/1.0");
}

TEST(DownloadUpdate, ReportsFailureAsFalseAndLogsIt) {
    LogCapture logs(log::Level::WARNING);
    dq_fakes::FakeUpdateServer host;
    dq_test::TempDir dir;

    // A 404 must not leave the error page's body behind as the archive file.
    host.set_archive("<html>missing</html>", false, 404);
    EXPECT_FALSE(reports::download_update(host.archive_url(), dir / "a.zip"));
    EXPECT_FALSE(fs::exists(dir / "a.zip")) << "an error page is never saved as the archive";

    // A 200 response is still a failure when the destination's parent directory does not exist.
    host.set_archive("data", false, 200);
    EXPECT_FALSE(
        reports::download_update(host.archive_url(), dir / "no" / "such" / "dir" / "a.zip"));

    std::string gone_url;
    {
        dq_fakes::FakeUpdateServer gone;
        gone_url = gone.archive_url();
    }
    EXPECT_FALSE(reports::download_update(gone_url, dir / "b.zip"));
    EXPECT_THAT(logs.text(),
                HasSubstr("[ERROR] domain_quorvel.updater: Download failed: HTTP 404"));
}

// ---- Digest ---------------------------------------------------------------------------------

TEST(VerifySha256, ComparesWithoutCaseButNothingTrimmed) {
    dq_test::TempDir dir;
    auto small = dir.write("abc", "abc");
    // The digest the test expects for the three-byte file "abc".
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    EXPECT_TRUE(reports::verify_sha256(small, digest));
    EXPECT_TRUE(reports::verify_sha256(small, upper));
    // Hex case is ignored, but a trailing space, an empty string or a wrong digest of the right
    // length must all fail.
    EXPECT_FALSE(reports::verify_sha256(small, digest + " "));
    EXPECT_FALSE(reports::verify_sha256(small, ""));
    EXPECT_FALSE(reports::verify_sha256(small, std::string(64, '0')));

    // Larger than one read chunk.
    auto big = dir.write("big", std::string(300000, 'a'));
    // At 300000 bytes, the input is larger than one read chunk, so the hash must span several
    // reads.
    EXPECT_EQ(reports::file_sha256(big),
              "12e1b9b179b29a4f7e5889b185d7ac71bff0ad1f49a7b391d0911b737a0f5381");

    // A missing file throws rather than returning false.
    EXPECT_THROW(reports::verify_sha256(dir / "missing", digest), std::runtime_error);
}

// ---- Unpacking --------------------------------------------------------------------------------

TEST(ExtractUpdate, KeepsEveryEntryInsideTheStagingDirectory) {
    dq_test::TempDir dir;
    const fs::path staging = dir / "app" / "_update_staging";
    // A stale file from an earlier update checks that extraction empties the staging directory
    // before unpacking.
    fs::create_directories(staging / "old");
    dir.write("app/_update_staging/old/stale.txt", "from an earlier update");

    auto archive = dir / "update.zip";
    // Entries with "..", a leading "/", a drive prefix or a backslash separator are expected to
    // land inside staging with those parts dropped. The symlink entry must not be created at all.
    make_zip(archive, {
                          {"DomainQuorvel.exe", "new program", 0100755},
                          {"_internal/lib/core.dll", "library"},
                          {"empty/", ""},
                          {"../escape.txt", "dot-dot"},
                          {"/etc/absolute.txt", "absolute"},
                          {"C:/drive.txt", "drive"},
                          {"a/../../deep.txt", "inner dot-dot"},
                          {"..\\back.txt", "backslash"},
                          {"link", "/etc/passwd", 0120777},
                      });
    // Uses the default limits, since no ExtractLimits is passed.
    reports::extract_update(archive, staging);

    EXPECT_EQ(dq_test::read_file(staging / "DomainQuorvel.exe"), "new program");
    EXPECT_EQ(dq_test::read_file(staging / "_internal" / "lib" / "core.dll"), "library");
    EXPECT_TRUE(fs::is_directory(staging / "empty"));
    EXPECT_EQ(dq_test::read_file(staging / "escape.txt"), "dot-dot");
    EXPECT_EQ(dq_test::read_file(staging / "etc" / "absolute.txt"), "absolute");
    EXPECT_EQ(dq_test::read_file(staging / "drive.txt"), "drive");
    EXPECT_EQ(dq_test::read_file(staging / "a" / "deep.txt"), "inner dot-dot");
    EXPECT_EQ(dq_test::read_file(staging / "back.txt"), "backslash");
    // symlink_status is used so that a dangling link would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging / "link"))) << "links are never created";
    EXPECT_FALSE(fs::exists(staging / "old")) << "the staging directory is emptied first";

    // Nothing beside or above it.
    EXPECT_FALSE(fs::exists(dir / "app" / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "deep.txt"));
    EXPECT_FALSE(fs::exists(dir / "app" / "deep.txt"));
    EXPECT_FALSE(fs::exists(dir / "app" / "back.txt"));

    // Mode 0100755 in the archive must leave the owner execute bit set on the unpacked file.
    auto perms = fs::status(staging / "DomainQuorvel.exe").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none) << "the program stays executable";
}

TEST(ExtractUpdate, ADamagedArchiveFailsAndLeavesTheStagingDirectory) {
    dq_test::TempDir dir;
    auto staging = dir / "_update_staging";
    dir.write("_update_staging/keep.txt", "keep");
    // The first four bytes match a ZIP local header signature, but the rest is not a valid
    // archive.
    auto archive = dir.write("broken.zip", "PK\x03\x04 this is not a zip archive");
    EXPECT_THROW(reports::extract_update(archive, staging), reports::UpdateError);
    EXPECT_THROW(reports::extract_update(dir / "missing.zip", staging), reports::UpdateError);
    // On failure the existing staging contents must remain, so the directory is only emptied once
    // the archive opens.
    EXPECT_TRUE(fs::exists(staging / "keep.txt"));
}

// Reads the mode without following links, keeping only the permission bits.
fs::perms mode_of(const fs::path& p) {
    return fs::symlink_status(p).permissions() & fs::perms::mask;
}

TEST(ExtractUpdate, GivesFilesPlainModesAndSkipsSpecialEntries) {
    dq_test::TempDir dir;
    auto archive = dir / "update.zip";
    struct Case {
        const char* name;
        unsigned unix_mode;
        int mode;  // -1: not unpacked at all
    };
    // The expected rule is: a regular file with an execute bit set becomes 0755 and any other
    // regular file becomes 0644. Write-for-others and setuid bits are dropped, and device, FIFO,
    // socket and link entries are skipped.
    const Case cases[] = {
        {"plain", 0, 0644},  // no Unix attributes (a Windows zip tool)
        {"readable", 0100644, 0644},
        {"everyones", 0100666, 0644},  // world-writable in the archive
        {"program", 0100755, 0755},
        {"open-program", 0100777, 0755},  // world-writable and executable
        {"owner-exec", 0100700, 0755},
        {"setuid", 0104755, 0755},
        {"char-device", 0020666, -1},
        {"block-device", 0060660, -1},
        {"fifo", 0010644, -1},
        {"socket", 0140755, -1},
        {"link", 0120777, -1},
    };
    std::vector<Entry> entries;
    for (const Case& c : cases) entries.push_back({c.name, "x", c.unix_mode});
    make_zip(archive, entries);

    const fs::path staging = dir / "_update_staging";
    // Extraction must not throw even though the archive holds entries it skips.
    reports::extract_update(archive, staging);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode < 0) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(staging / c.name)));
        } else {
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(staging / c.name)));
            EXPECT_EQ(mode_of(staging / c.name), fs::perms(c.mode));
        }
    }
}

TEST(ExtractUpdate, RefusesAnArchiveThatUnpacksToTooMuch) {
    dq_test::TempDir dir;
    const fs::path staging = dir / "_update_staging";
    dir.write("_update_staging/keep.txt", "the last staged update");
    const std::string megabyte(1 << 20, '\0');
    // 2u << 20 is 2 MiB. The entry limit counts directory entries as well.
    const reports::ExtractLimits limits{.max_unpacked_bytes = 2u << 20, .max_entries = 3};

    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* message;
    };
    // Three 1 MiB files total 3 MiB, over the 2 MiB limit, and four entries exceed the limit of
    // three. The messages include each limit.
    const Case cases[] = {
        {"a small zip bomb",
         {{"a", megabyte}, {"b", megabyte}, {"c", megabyte}},
         "The update archive unpacks to more than 2 MiB; it was not installed"},
        {"too many entries",
         {{"a", "1"}, {"b", "2"}, {"c/", ""}, {"d", "4"}},
         "The update archive has 4 entries, more than 3; it was not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = dir / "update.zip";
        make_zip(archive, c.entries);
        // Zero-filled megabytes compress to very little, so the limit must be judged from the
        // unpacked size, not the archive's size.
        EXPECT_LT(fs::file_size(archive), 100000u);
        try {
            reports::extract_update(archive, staging, limits);
            ADD_FAILURE() << "unpacked";
        } catch (const reports::UpdateError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Both refusals must happen before the staging directory is emptied.
        EXPECT_EQ(dq_test::read_file(staging / "keep.txt"), "the last staged update")
            << "refused before the staging directory is touched";
    }

    // Within the limits it unpacks.
    make_zip(dir / "fits.zip", {{"a", megabyte}, {"b", megabyte}, {"c/", ""}});
    // Exactly 2 MiB across exactly three entries passes, so both limits allow a value equal to
    // them.
    reports::extract_update(dir / "fits.zip", staging, limits);
    EXPECT_EQ(fs::file_size(staging / "b"), megabyte.size());
}

TEST(ExtractVerifiedUpdate, ChecksTheDigestOfTheFileAsItIsNow) {
    dq_test::TempDir dir;
    auto archive = dir / "update.zip";
    make_zip(archive, {{"DomainQuorvel.exe", "new"}});
    // The digest is taken from the first archive's bytes and stands in for the value the manifest
    // would give.
    const std::string digest = reports::file_sha256(archive);
    const fs::path staging = dir / "_update_staging";

    // Changed after it was verified: the bytes no longer match the manifest.
    std::string bytes = dq_test::read_file(archive);
    // Rewriting the archive after its digest was taken checks that the digest is computed at
    // extraction time, on the file as it is now.
    make_zip(archive, {{"DomainQuorvel.exe", "swapped"}});
    try {
        reports::extract_verified_update(archive, digest, staging);
        ADD_FAILURE() << "unpacked";
    } catch (const reports::UpdateError& e) {
        EXPECT_STREQ(e.what(), "SHA-256 verification failed; the update was not installed");
    }
    // A missing archive raises UpdateError here, unlike verify_sha256, which throws
    // std::runtime_error.
    EXPECT_THROW(reports::extract_verified_update(dir / "gone.zip", digest, staging),
                 reports::UpdateError);
    // Neither failure created the staging directory.
    EXPECT_FALSE(fs::exists(staging));

    // Putting the original bytes back makes the same digest match again.
    dir.write("update.zip", bytes);
    reports::extract_verified_update(archive, digest, staging);
    EXPECT_EQ(dq_test::read_file(staging / "DomainQuorvel.exe"), "new");
}

TEST(UpdateDownloadFolder, IsPrivateUnguessableAndRemovedAfterwards) {
    dq_test::TempDir tmp;
    // TMPDIR is pointed at a private directory so the test can check where folders are created and
    // that nothing is left behind.
    dq_test::ScopedEnv env("TMPDIR", tmp.path().string());
    fs::path first_path;
    {
        reports::UpdateDownloadFolder first;
        reports::UpdateDownloadFolder second;
        first_path = first.path();
        EXPECT_EQ(first.path().parent_path(), tmp.path());
        EXPECT_NE(first.path(), second.path());
        // Each folder is under TMPDIR, has a distinct name and mode 0700.
        EXPECT_EQ(mode_of(first.path()), fs::perms::owner_all);
        EXPECT_EQ(first.archive(), first.path() / "domainquorvel_update.zip");
        std::ofstream(first.archive()) << "partial download";
    }
    // Destruction removes the folder together with the partial download inside it.
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(StageUpdate, RefusesAnArchiveWhoseDigestDoesNotMatch) {
    dq_test::TempDir dir;
    auto archive = dir / "update.zip";
    std::string bytes = make_zip(archive, {{"DomainQuorvel.exe", "new"}});
    auto staging = dir / "_update_staging";

    // A wrong digest and an empty digest must both be refused before anything is unpacked or any
    // script is written.
    EXPECT_THROW(reports::stage_update(archive, std::string(64, 'a'), dir.path(), staging,
                                       "DomainQuorvel.exe"),
                 reports::UpdateError);
    EXPECT_THROW(reports::stage_update(archive, "", dir.path(), staging, "DomainQuorvel.exe"),
                 reports::UpdateError);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(dir / "_updater.sh"));

    // With the right digest, the archive is unpacked and the returned script path exists.
    auto script = reports::stage_update(archive, reports::file_sha256(archive), dir.path(), staging,
                                        "DomainQuorvel.exe");
    EXPECT_EQ(dq_test::read_file(staging / "DomainQuorvel.exe"), "new");
    EXPECT_TRUE(fs::exists(script));
}

// ---- Updater scripts ---------------------------------------------------------------------------

TEST(GenerateUpdaterBat, WritesTheScriptByteForByte) {
    dq_test::TempDir dir;
    // The old script is longer than the new one, so a write that did not truncate would leave its
    // tail behind.
    dir.write("_updater.bat", "an older, longer script that must disappear entirely\r\n");
    auto path = reports::generate_updater_bat(dir.path(), dir / "_update_staging");
    EXPECT_EQ(path, dir / "_updater.bat");
    // CRLF line endings and UTF-8 codepage. The script loops until the program is no longer
    // running, then removes the old program and _internal, copies the staging contents over the
    // application directory, removes staging, starts the program and deletes itself. Paths are
    // relative to the application directory.
    const std::string expected =
        "@echo off\r\n"
        "chcp 65001 >nul\r\n"
        "echo Updating Domain Quorvel...\r\n"
        ":wait\r\n"
        "tasklist /FI \"IMAGENAME eq DomainQuorvel.exe\" 2>NUL | find /I \"DomainQuorvel.exe\" "
        ">NUL\r\n"
        "if not errorlevel 1 (\r\n"
        "    timeout /t 1 /nobreak >nul\r\n"
        "    goto wait\r\n"
        ")\r\n"
        "rmdir /s /q \"_internal\" 2>nul\r\n"
        "del /f /q \"DomainQuorvel.exe\" 2>nul\r\n"
        "xcopy /s /e /y \"_update_staging\\*\" \".\" >nul\r\n"
        "rmdir /s /q \"_update_staging\" 2>nul\r\n"
        "start \"\" \"DomainQuorvel.exe\"\r\n"
        "del \"%~f0\"\r\n";
    EXPECT_EQ(dq_test::read_file(path), expected);

    // Another executable, and a staging path given with a trailing separator.
    auto other = reports::generate_updater_bat(dir.path(), dir.path() / "stage dir" / "",
                                               "Quorvel Beta.exe");
    // A trailing separator on the staging path is dropped, and names with spaces are kept inside
    // double quotes.
    std::string text = dq_test::read_file(other);
    EXPECT_THAT(text, HasSubstr("start \"\" \"Quorvel Beta.exe\"\r\n"));
    EXPECT_THAT(text, HasSubstr("xcopy /s /e /y \"stage dir\\*\" \".\" >nul\r\n"));
}

TEST(GenerateUpdaterBat, RefusesNamesTheScriptCannotQuote) {
    dq_test::TempDir dir;
    // Each of these is rejected with invalid_argument: a double quote, a percent sign, a path
    // separator, an empty name and a line break. A percent sign in the staging directory is
    // rejected as well.
    for (std::string bad : {"a\"b.exe", "100%.exe", "dir/x.exe", "", "x\r\ny.exe"}) {
        EXPECT_THROW(reports::generate_updater_bat(dir.path(), dir / "_update_staging", bad),
                     std::invalid_argument)
            << bad;
    }
    EXPECT_THROW(reports::generate_updater_bat(dir.path(), dir / "st%PATH%"),
                 std::invalid_argument);
}

TEST(GenerateUpdaterSh, SwapsTheFilesStartsTheNewProgramAndDeletesItself) {
    dq_test::TempDir dir;
    const fs::path app = dir / "My Apps" / "quorvel";
    fs::create_directories(app);
    // .env and the database stand for user files, which the swap must leave in place.
    dir.write("My Apps/quorvel/domainquorvel", "old program");
    dir.write("My Apps/quorvel/_internal/old.so", "old library");
    dir.write("My Apps/quorvel/.env", "KEY=kept");
    dir.write("My Apps/quorvel/database/watchlist.db", "kept data");
    // The FIFO is opened before the script runs, so the new program's write does not block waiting
    // for a reader.
    Fifo started(app / "started.fifo");
    ASSERT_TRUE(started.ok());

    // The new program reports that it runs, from the application directory.
    dir.write("My Apps/quorvel/_update_staging/domainquorvel",
              "#!/bin/sh\necho \"started in $(pwd)\" > started.fifo\n");
    // The staged program is a shell script. It needs execute permission so the updater script can
    // start it.
    fs::permissions(app / "_update_staging" / "domainquorvel", fs::perms::owner_all);
    dir.write("My Apps/quorvel/_update_staging/_internal/new.so", "new library");
    dir.write("My Apps/quorvel/_update_staging/.hidden", "dot file");

    // Passes a PID that has already exited, so the script's wait for the old program ends at once.
    auto script =
        reports::generate_updater_sh(app, app / "_update_staging", "domainquorvel", finished_pid());
    EXPECT_EQ(script, app / "_updater.sh");
    // The script is run from the parent directory, so it succeeds only if it changes to its own
    // directory before working with relative paths.
    ASSERT_EQ(run_sh(script, dir.path()), 0);  // the script finds its own directory

    // The new program started in the application directory, because it wrote to the relative
    // started.fifo there and printed its working directory.
    EXPECT_EQ(started.line(), "started in " + app.string() + "\n");
    EXPECT_EQ(dq_test::read_file(app / "domainquorvel"),
              "#!/bin/sh\necho \"started in $(pwd)\" > started.fifo\n");
    // _internal is replaced as a whole, but hidden files from staging are copied in and files that
    // staging lacks stay.
    EXPECT_FALSE(fs::exists(app / "_internal" / "old.so"));
    EXPECT_EQ(dq_test::read_file(app / "_internal" / "new.so"), "new library");
    EXPECT_EQ(dq_test::read_file(app / ".hidden"), "dot file");
    EXPECT_EQ(dq_test::read_file(app / ".env"), "KEY=kept");
    EXPECT_EQ(dq_test::read_file(app / "database" / "watchlist.db"), "kept data");
    EXPECT_FALSE(fs::exists(app / "_update_staging"));
    EXPECT_FALSE(fs::exists(script));
}

TEST(StartUpdater, RunsTheScriptDetachedInTheApplicationDirectory) {
    dq_test::TempDir dir;
    Fifo ran(dir / "ran.fifo");
    ASSERT_TRUE(ran.ok());
    auto script = dir.write("_updater.sh", "echo \"ran in $(pwd)\" > ran.fifo\n");
    // The script writes to a relative FIFO path, so the line arriving proves it ran with the
    // application directory as its working directory.
    ASSERT_TRUE(reports::start_updater(script, dir.path()));
    EXPECT_EQ(ran.line(), "ran in " + dir.path().string() + "\n");

    // A missing script is reported as false.
    EXPECT_FALSE(reports::start_updater(dir / "missing.sh", dir.path()));
}

}  // namespace
