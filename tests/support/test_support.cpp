#include "support/test_support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/foundation/platform/platform.hpp"

namespace dq_test {
namespace {

// The RDAP bootstrap registry is never fetched from IANA by a test: unless the
// test's environment names an address, it is a closed loopback port.
const bool rdap_registry_on_loopback = [] {
    ::setenv("DOMAIN_QUORVEL_RDAP_REGISTRY_URL", "http://127.0.0.1:9/rdap/dns.json", 0);
    return true;
}();

}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("dq-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& content) const {
    auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

ScopedEnv::ScopedEnv(std::string key, std::optional<std::string> value) : key_(std::move(key)) {
    if (const char* old = std::getenv(key_.c_str())) old_ = old;
    if (value) {
        domain_quorvel::platform::set_environment(key_, *value);
    } else {
        domain_quorvel::platform::unset_environment(key_);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        domain_quorvel::platform::set_environment(key_, *old_);
    } else {
        domain_quorvel::platform::unset_environment(key_);
    }
}

CaptureConsole::CaptureConsole(int width, bool color, std::string input, bool terminal)
    : out_(std::make_shared<std::string>()),
      in_(std::move(input)),
      console_({width, color, terminal}, [out = out_](std::string_view s) { out->append(s); }, &in_) {}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<ChildResult> run_without_write_access(const std::filesystem::path& folder,
                                                    const std::function<ChildResult()>& body) {
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    std::vector<std::pair<fs::path, fs::perms>> taken;
    if (!root) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            taken.emplace_back(entry.path(), entry.status().permissions());
        }
        taken.emplace_back(folder, fs::status(folder).permissions());
        for (const auto& [path, perms] : taken) {
            fs::permissions(
                path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
    }
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        constexpr uid_t NOBODY = 65534;
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            ::_exit(125);
        }
        if (::access(folder.c_str(), W_OK) == 0) ::_exit(125);  // still writable: no test
        const ChildResult result = body();
        for (size_t done = 0; done < result.text.size();) {
            const ssize_t n =
                ::write(channel[1], result.text.data() + done, result.text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(result.status);
    }
    ::close(channel[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; pid > 0 && (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    for (const auto& [path, perms] : taken) fs::permissions(path, perms);
    if (pid <= 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 125)) return std::nullopt;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace dq_test
