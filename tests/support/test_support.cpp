#include "support/test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/foundation/platform/platform.hpp"

namespace dq_test {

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

}  // namespace dq_test
