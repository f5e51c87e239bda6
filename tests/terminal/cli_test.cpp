#include "terminal/app.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "fakes/fake_whois_server.hpp"
#include "core/foundation/platform/platform.hpp"
#include "support/cli_runner.hpp"
#include "terminal/window_launch.hpp"
#include "support/test_support.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
namespace platform = domain_quorvel::platform;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

using RunResult = dq_test::CliRun;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }

    RunResult run(std::vector<std::string> args, int width = 100) {
        return dq_test::run_cli(args, width);
    }

    TempDir home_;
};

// The real program, started with its standard output and error sent to the
// given files and standard input from `in_path` (/dev/null unless given).
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& out_path,
            const std::string& err_path, const std::vector<std::string>& extra_env,
            const std::string& in_path = "/dev/null") {
        std::vector<std::string> env = extra_env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            if (!entry.starts_with("DOMAIN_QUORVEL_") && !entry.starts_with("NO_COLOR=") &&
                !entry.starts_with("FORCE_COLOR=")) {
                env.push_back(entry);
            }
        }
        std::vector<std::string> argv_strings{DQ_PROGRAM};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : argv_strings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        error_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return error_ == 0; }
    void interrupt() { ::kill(pid_, SIGINT); }
    // The exit status, or -1 when the program did not exit by itself.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int error_ = 0;
    bool ended_ = false;
};

}  // namespace

TEST_F(CliTest, OutputThatCannotBeWrittenIsAWriteErrorWithStatusOne) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    const auto err = (home_ / "err.txt").string();
    for (const auto& args : std::vector<std::vector<std::string>>{{"watchlist", "list"},
                                                                   {"estimate", "example.com"},
                                                                   {"--help"},
                                                                   {"watchlist", "add", "--help"}}) {
        Program p(args, "/dev/full", err, {"DOMAIN_QUORVEL_HOME=" + home_.path().string()});
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(), 1) << args.front();
        EXPECT_EQ(dq_test::read_file(err), "write error: No space left on device\n") << args.front();
    }
    // Written output is no error.
    Program ok({"watchlist", "list"}, (home_ / "out.txt").string(), err,
               {"DOMAIN_QUORVEL_HOME=" + home_.path().string()});
    ASSERT_TRUE(ok.started());
    EXPECT_EQ(ok.wait(), 0);
    EXPECT_EQ(dq_test::read_file(home_ / "out.txt"), "\nWatchlist is empty.\n\n");
    EXPECT_EQ(dq_test::read_file(err), "");
}

TEST_F(CliTest, AReportToADeviceIsWrittenThroughAndTheDeviceStays) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    dq_fakes::FakeWhoisServer whois;
    whois.set_default_reply("No match for domain.\r\n");
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    const std::vector<std::string> env = {
        "DOMAIN_QUORVEL_HOME=" + home_.path().string(),
        "DOMAIN_QUORVEL_WHOIS_SERVER=" + whois.address(),
        "DOMAIN_QUORVEL_RDAP_URL=" + closed + "/domain/{domain}",
        "DOMAIN_QUORVEL_DNSBL_ZONES=",
        "DOMAIN_QUORVEL_OPR_URL=" + closed,
        "DOMAIN_QUORVEL_COMMONCRAWL_URL=" + closed,
        "DOMAIN_QUORVEL_GODADDY_URL=" + closed,
        "DOMAIN_QUORVEL_SEDO_URL=" + closed,
        "DOMAIN_QUORVEL_AFTERNIC_URL=" + closed,
    };
    const auto err = (home_ / "err.txt").string();

    // Standard output is a pipe: the PDF alone goes down it, the messages to standard error.
    const auto pipe = (home_ / "out.pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so the child's open returns
    ASSERT_GE(reader, 0);
    Program p({"report", "example.com", "-o", "/dev/stdout"}, pipe, err, env);
    ASSERT_TRUE(p.started());
    ::fcntl(reader, F_SETFL, 0);
    std::string pdf;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) pdf.append(buffer, n);
    ::close(reader);
    EXPECT_EQ(p.wait(), 0) << dq_test::read_file(err);
    EXPECT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 100);
    EXPECT_TRUE(contains(pdf, "%%EOF")) << pdf.size();
    EXPECT_TRUE(contains(dq_test::read_file(err), "Report saved: /dev/stdout"))
        << dq_test::read_file(err);

    // A full device is an error with the system's reason; no device is replaced by a file.
    Program full({"report", "example.com", "-o", "/dev/full"}, (home_ / "out.txt").string(), err,
                 env);
    ASSERT_TRUE(full.started());
    EXPECT_EQ(full.wait(), 1);
    EXPECT_TRUE(contains(dq_test::read_file(home_ / "out.txt"),
                         "Cannot write /dev/full: No space left on device"))
        << dq_test::read_file(home_ / "out.txt");
    EXPECT_FALSE(contains(dq_test::read_file(home_ / "out.txt"), "Report saved"));
    Program null({"report", "example.com", "-o", "/dev/null"}, (home_ / "out.txt").string(), err,
                 env);
    ASSERT_TRUE(null.started());
    EXPECT_EQ(null.wait(), 0) << dq_test::read_file(home_ / "out.txt");
    for (const char* device : {"/dev/full", "/dev/null"}) {
        EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(device)))
            << device;
    }
}

TEST_F(CliTest, CtrlCWithOutputInFilesWritesNoTerminalCodes) {
    dq_fakes::FakeWhoisServer whois;
    whois.set_silent(true);  // the lookup waits until the interruption
    const auto out = (home_ / "out.txt").string();
    const auto err = (home_ / "err.txt").string();
    Program p({"check", "example.com"}, out, err,
              {"DOMAIN_QUORVEL_HOME=" + home_.path().string(),
               "DOMAIN_QUORVEL_WHOIS_SERVER=" + whois.address(),
               "DOMAIN_QUORVEL_RDAP_URL=http://127.0.0.1:" +
                   std::to_string(dq_fakes::FakeWhoisServer::closed_port()) + "/domain/{domain}"});
    ASSERT_TRUE(p.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (whois.query_count() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(whois.query_count(), 1u) << "the program never asked the WHOIS server";
    p.interrupt();
    EXPECT_EQ(p.wait(), 1);
    const std::string err_text = dq_test::read_file(err);
    const std::string out_text = dq_test::read_file(out);
    EXPECT_TRUE(contains(err_text, "Aborted!")) << err_text;
    EXPECT_FALSE(contains(err_text, "\x1b")) << err_text;
    EXPECT_FALSE(contains(out_text, "\x1b")) << out_text;
}

TEST_F(CliTest, BatchJsonFromStandardInputStreamsLinesAndCtrlCListsTheRest) {
    dq_fakes::FakeWhoisServer whois;
    whois.set_default_reply("No match for domain.\r\n");
    const auto in = home_.write("names.txt", "# names\nfree-one.com\n\nfree-two.io\n").string();
    const auto out = (home_ / "out.txt").string();
    const auto err = (home_ / "err.txt").string();
    const std::vector<std::string> env{
        "DOMAIN_QUORVEL_HOME=" + home_.path().string(),
        "DOMAIN_QUORVEL_WHOIS_SERVER=" + whois.address(),
        "DOMAIN_QUORVEL_RDAP_URL=http://127.0.0.1:" +
            std::to_string(dq_fakes::FakeWhoisServer::closed_port()) + "/domain/{domain}"};
    auto lines = [&] {
        std::vector<nlohmann::json> objects;
        std::istringstream text(dq_test::read_file(out));
        for (std::string line; std::getline(text, line);) {
            objects.push_back(nlohmann::json::parse(line));  // throws on anything else
        }
        return objects;
    };
    {
        Program p({"batch", "-", "--json"}, out, err, env, in);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(), 0);
        const auto objects = lines();
        ASSERT_EQ(objects.size(), 2u);
        for (const auto& o : objects) EXPECT_EQ(o["status"], "available");
        EXPECT_EQ(dq_test::read_file(err), "");
    }
    // Ctrl-C: the names not answered follow as "checked": false, the status is 1.
    whois.set_silent(true);
    Program p({"batch", "-", "--json"}, out, err, env, in);
    ASSERT_TRUE(p.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (whois.query_count() < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(whois.query_count(), 4u);
    p.interrupt();
    EXPECT_EQ(p.wait(), 1);
    const auto objects = lines();
    ASSERT_EQ(objects.size(), 2u);
    for (const auto& o : objects) EXPECT_EQ(o["checked"], false);
    EXPECT_TRUE(contains(dq_test::read_file(err), "Interrupted: 2 domains not checked.\n"))
        << dq_test::read_file(err);
}

TEST_F(CliTest, RootHelpListsEveryCommandInOrderAndCreatesNoDirectory) {
    auto r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "AI-Powered Domain Quorvel & Intelligence Tool"));
    EXPECT_TRUE(contains(r.out, "Usage: domainquorvel [OPTIONS] COMMAND [ARGS]..."));
    EXPECT_TRUE(contains(r.out, "-V"));
    EXPECT_TRUE(contains(r.out, "Enable debug logging"));
    size_t last = 0;
    for (const char* name : {"check", "batch", "history", "suggest", "estimate", "compare", "buy",
                             "gui", "menu", "watchlist"}) {
        auto pos = r.out.find(std::string("│ ") + name + " ");
        ASSERT_NE(pos, std::string::npos) << name;
        EXPECT_GT(pos, last) << name;
        last = pos;
    }
    EXPECT_FALSE(std::filesystem::exists(home_ / "database"));
    EXPECT_FALSE(std::filesystem::exists(home_ / "exports"));
}

TEST_F(CliTest, CommandHelpShowsArgumentsOptionsAndDefaults) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> texts;
    };
    for (const auto& c : std::vector<Case>{
             {{"check", "--help"},
              {"Check if a domain name is available.", "Domain name to check (e.g., example.com)",
               "--variants", "-v", "Check all common TLD variants", "[OPTIONS] DOMAINS...", "--json"}},
             {{"batch", "--help"}, {"Batch check domains from a text file.",
                                    "Path to text file with one domain per line"}},
             {{"suggest", "--help"},
              {"Get AI-powered domain name suggestions.", "[default: technology]",
               "[default: modern]", "[default: 10]", "Also check availability (slower)", "-c"}},
             {{"buy", "--help"}, {"Get Hostinger purchase link and price estimate for a domain."}},
             {{"watchlist", "--help"}, {"Manage your domain watchlist", "add", "list", "remove",
                                        "export", "stats"}},
             {{"watchlist", "add", "--help"},
              {"Add a domain to your watchlist.", "[default: 3]", "[1<=x<=5]", "Priority 1-5",
               "[default: watching]", "Notes about this domain"}},
             {{"watchlist", "list", "--help"}, {"--sort", "[default: priority]", "Filter by tag"}},
             {{"watchlist", "export", "--help"},
              {"Export format: csv or json", "[default: the --output file's extension, else csv]",
               "Output file path"}},
         }) {
        auto r = run(c.args, 140);
        EXPECT_EQ(r.status, 0) << c.args[0];
        for (const auto& text : c.texts) EXPECT_TRUE(contains(r.out, text)) << text << "\n" << r.out;
    }
    // A command's help runs the root step, so the data directories exist afterwards.
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "database"));
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {{"nosuch"}, "No such command 'nosuch'."},
             {{"--nosuch"}, "No such option: --nosuch"},
             {{"check"}, "Missing argument 'DOMAINS...'."},
             {{"estimate"}, "Missing argument 'DOMAIN'."},
             {{"check", "a.com", "--bogus"}, "No such option: --bogus"},
             {{"estimate", "a.com", "b.com"}, "Got unexpected extra argument (b.com)"},
             {{"watchlist"}, "Missing command."},
             {{"watchlist", "bogus"}, "No such command 'bogus'."},
             {{"check", "-b"}, "No such option: -b"},
             {{"watchlist", "add", "-x"}, "No such option: -x"},
             {{"watchlist", "add", "example.com", "--priority", "6"},
              "Invalid value for '--priority' / '-p': 6 is not in the range 1<=x<=5."},
             {{"watchlist", "add", "example.com", "-p", "0"}, "0 is not in the range 1<=x<=5."},
             {{"suggest", "ai", "--count", "ten"},
              "Invalid value for '--count' / '-n': 'ten' is not a valid integer."},
             {{"suggest", "ai", "-n"}, "Option '-n' requires an argument."},
             {{"--version", "--bogus"}, "No such option: --bogus"},
         }) {
        auto r = run(c.args, 140);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "Usage: domainquorvel")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, ShortFormsAndRootVerboseParse) {
    // -V belongs to the root, -v to check; a domain that looks like a command is an argument.
    EXPECT_NE(run({"-V", "estimate", "example.com"}).status, 2);
    // The root's --verbose is taken after a command's name too.
    EXPECT_NE(run({"estimate", "example.com", "--verbose"}).status, 2);
    EXPECT_NE(run({"watchlist", "stats", "-V"}).status, 2);
    EXPECT_NE(run({"estimate", "menu"}).status, 2);
    EXPECT_NE(run({"watchlist", "add", "x.com", "-p", "5", "-t", "a,b", "-n", "note", "-s", "owned"}).status, 2);
    EXPECT_NE(run({"watchlist", "list", "-s", "owned", "-t", "x", "--sort", "domain"}).status, 2);
    EXPECT_NE(run({"watchlist", "export", "-f", "json", "-o", (home_ / "x.json").string()}).status, 2);
}

TEST_F(CliTest, BareRunAndGuiStartTheWindowProgramOrSayThereIsNoDisplay) {
    std::vector<std::filesystem::path> started;
    cli::set_window_starter([&](const std::filesystem::path& program) {
        started.push_back(program);
        return std::string("not started in a test");
    });
    const std::vector<std::vector<std::string>> window_runs{{}, {"gui"}};
    {
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        for (const auto& args : window_runs) {
            auto r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Cannot start the window: not started in a test\n");
        }
    }
    ASSERT_EQ(started.size(), 2u);
    for (const auto& program : started) {
        EXPECT_EQ(program.filename(), "domainquorvel-gui");
        EXPECT_EQ(program.parent_path(), platform::executable_path().parent_path());
    }
    {
        ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
            platform("QT_QPA_PLATFORM", std::nullopt);
        for (const auto& args : window_runs) {
            auto r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "No display available: the window cannot open. Terminal commands: "
                      "domainquorvel --help\n");
        }
    }
    EXPECT_EQ(started.size(), 2u);  // nothing is started without a display
    cli::set_window_starter(nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "exports"));
}

TEST_F(CliTest, VersionAndShortHelp) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"},
                                                                  {"--version", "check", "a.com"}}) {
        auto r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "domainquorvel, version " + std::string(domain_quorvel::VERSION) + "\n");
        EXPECT_EQ(r.err, "");
    }
    struct Case {
        std::vector<std::string> args;
        const char* usage;
    };
    for (const auto& c : std::vector<Case>{
             {{"-h"}, "Usage: domainquorvel [OPTIONS] COMMAND [ARGS]..."},
             {{"check", "-h"}, "Usage: domainquorvel check [OPTIONS]"},
             {{"watchlist", "add", "-h"}, "Usage: domainquorvel watchlist add [OPTIONS] DOMAIN"},
         }) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_TRUE(contains(r.out, c.usage)) << r.out;
        auto help_row = r.out.substr(r.out.find("│ --help"));
        help_row = help_row.substr(0, help_row.find('\n'));
        EXPECT_TRUE(contains(help_row, " -h ")) << help_row;
    }
}
