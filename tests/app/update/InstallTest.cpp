#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include "app/state/AppContext.h"
#include "app/state/UpdateState.h"
#include "app/update/Install.h"
#include "app/update/UpdateFlow.h"
#include "common/crypto/Sha512.h"
#include "common/encoding/Base64.h"
#include "common/process/ChildProcess.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/TempTree.h"

namespace marvokel::update {
namespace {

namespace fs = std::filesystem;

// An Ed25519 key pair for signing test archives.
struct SigningKey {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};

  SigningKey() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
      throw std::runtime_error("no Ed25519 key");
    key.reset(raw);
  }
  std::string public_base64() const {
    std::vector<std::uint8_t> out(32);
    std::size_t length = out.size();
    EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length);
    return encoding::base64_encode(out);
  }
  // The signature of the file's SHA-512 digest.
  std::string sign_file(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    crypto::Sha512Hasher hasher;
    hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto digest = hasher.finish();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    if (EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), signature.data(), &length, digest.data(), digest.size()) != 1)
      throw std::runtime_error("signing failed");
    return encoding::base64_encode(signature);
  }
};

void write_file(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

process::ExitStatus run(std::vector<std::string> argv) {
  auto child = process::ChildProcess::spawn({.argv = std::move(argv)});
  if (!child) throw std::runtime_error(child.error());
  return child->wait();
}

// A tar.gz of everything below `content`.
fs::path make_archive(const test::TempTree& temp, const fs::path& content) {
  const fs::path archive = temp / "Marvokel-1.0.8-x86_64-linux.tar.gz";
  EXPECT_TRUE(run({"/usr/bin/tar", "-czf", archive.string(), "-C", content.string(), "."}).success());
  return archive;
}

struct InstallFixture {
  test::TempTree temp;
  SigningKey key;
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  int quits = 0;

  InstallEnvironment environment(std::optional<fs::path> executable) {
    InstallEnvironment e;
    e.temp_folder = temp / "private";
    fs::create_directories(e.temp_folder);
    e.public_key = key.public_base64();
    e.executable = std::move(executable);
    e.pid = 4242;
    e.tar_program = "/usr/bin/tar";
    e.start_detached = [this](const std::string& program, const std::vector<std::string>& args)
        -> std::expected<void, std::string> {
      started.emplace_back(program, args);
      return {};
    };
    e.quit = [this] { ++quits; };
    return e;
  }

  UpdateStatus ready(const fs::path& archive, std::string signature) {
    UpdateStatus s = UpdateStatus::of(UpdateStatus::Kind::Ready);
    s.version = "1.0.8";
    s.installer_path = archive;
    s.signature = std::move(signature);
    return s;
  }
};

TEST(UpdateInstall, FindsTheApplicationFolderWithinFourLevels) {
  test::TempTree temp;
  temp.add({"two/a/Other.app/", "two/b/x.txt"});
  EXPECT_EQ(find_app_in(temp / "two"), temp / "two/a/Other.app");
  temp.add({"deep/1/2/3/4/5/Marvokel.app/"});
  EXPECT_EQ(find_app_in(temp / "deep"), std::nullopt);
  temp.add({"mixed/Zeta.app/", "mixed/Marvokel.app/", "mixed/Alpha.app/", "mixed/inner/Marvokel.app/"});
  EXPECT_EQ(find_app_in(temp / "mixed"), temp / "mixed/Marvokel.app");
  temp.add({"file/Thing.app"});  // a file, not a folder
  EXPECT_EQ(find_app_in(temp / "file"), std::nullopt);
}

TEST(UpdateInstall, InstalledMeansInsideAnAppFolderOutsideTarget) {
  EXPECT_TRUE(installed_bundle("/opt/Marvokel.app/bin/marvokel-app"));
  EXPECT_FALSE(installed_bundle("/home/me/target/Marvokel.app/bin/marvokel-app"));
  EXPECT_FALSE(installed_bundle("/home/me/build/bin/marvokel-app"));
  EXPECT_EQ(running_bundle("/opt/Marvokel.app/bin/marvokel-app"), fs::path("/opt/Marvokel.app"));
}

TEST(UpdateInstall, OnlyArchivesSignedByTheKeyAreUnpacked) {
  InstallFixture f;
  write_file(f.temp / "content/Marvokel.app/bin/marvokel-app", "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path archive = make_archive(f.temp, f.temp / "content");
  const std::string good = f.key.sign_file(archive);
  EXPECT_TRUE(archive_signature_valid(archive, good, f.key.public_base64()));
  EXPECT_FALSE(archive_signature_valid(archive, good, SigningKey().public_base64()));
  EXPECT_FALSE(archive_signature_valid(archive, "", f.key.public_base64()));
  EXPECT_FALSE(archive_signature_valid(archive, good, ""));  // a build without a key installs nothing

  const auto installed = fs::path(f.temp / "opt/Marvokel.app/bin/marvokel-app");
  auto environment = f.environment(installed);
  const InstallResult unsigned_result = install_update(f.ready(archive, ""), environment);
  EXPECT_EQ(unsigned_result.outcome, InstallOutcome::Failed);
  EXPECT_EQ(unsigned_result.message, "the update failed signature verification");
  EXPECT_FALSE(fs::exists(environment.temp_folder / "marvokel-update-4242/Marvokel.app"));
  EXPECT_EQ(f.quits, 0);
  EXPECT_TRUE(f.started.empty());

  EXPECT_EQ(install_update(UpdateStatus::of(UpdateStatus::Kind::Downloading), environment).outcome,
            InstallOutcome::NotReady);
}

TEST(UpdateInstall, AnInstalledBuildHandsTheSwapToTheScriptAndQuits) {
  InstallFixture f;
  write_file(f.temp / "content/nested/Marvokel.app/bin/marvokel-app", "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path archive = make_archive(f.temp, f.temp / "content");
  const auto installed = fs::path(f.temp / "opt/Marvokel.app/bin/marvokel-app");
  auto environment = f.environment(installed);
  const InstallResult result = install_update(f.ready(archive, f.key.sign_file(archive)), environment);
  ASSERT_EQ(result.outcome, InstallOutcome::HandedOver) << result.message;
  EXPECT_EQ(f.quits, 1);
  ASSERT_EQ(f.started.size(), 1u);
  const fs::path staging = environment.temp_folder / "marvokel-update-4242";
  const fs::path script = environment.temp_folder / "marvokel-apply-4242.sh";
  EXPECT_EQ(f.started[0].first, "nohup");
  EXPECT_EQ(f.started[0].second,
            (std::vector<std::string>{"sh", script.string(), "4242", (staging / "nested/Marvokel.app").string(),
                                      (f.temp / "opt/Marvokel.app").string(), staging.string()}));
  EXPECT_EQ(test::file_mode(script), 0755u);
  EXPECT_TRUE(fs::exists(staging / "nested/Marvokel.app/bin/marvokel-app"));
}

TEST(UpdateInstall, ADevelopmentRunStartsTheNewProgramFromStaging) {
  InstallFixture f;
  write_file(f.temp / "content/Marvokel.app/bin/marvokel-app", "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path archive = make_archive(f.temp, f.temp / "content");
  auto environment = f.environment(fs::path("/home/me/target/Marvokel.app/bin/marvokel-app"));
  const InstallResult result = install_update(f.ready(archive, f.key.sign_file(archive)), environment);
  ASSERT_EQ(result.outcome, InstallOutcome::HandedOver) << result.message;
  ASSERT_EQ(f.started.size(), 1u);
  EXPECT_EQ(f.started[0].first, (environment.temp_folder / "marvokel-update-4242/Marvokel.app/bin/marvokel-app").string());
}

// The About page's install press returns while the archive is still being
// unpacked; the hand-over follows on the UI thread once tar is done.
TEST(UpdateInstall, ThePressReturnsWhileTheArchiveIsUnpacked) {
  using namespace std::chrono_literals;
  test::qt_app();
  InstallFixture f;
  write_file(f.temp / "content/Marvokel.app/bin/marvokel-app", "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path archive = make_archive(f.temp, f.temp / "content");
  // A tar that first waits (at most 15 s) for the test to open the gate.
  const fs::path gate = f.temp / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  write_file(f.temp / "gated-tar",
             "#!/bin/sh\ntimeout 15 sh -c 'read line < \"$0\"' '" + gate.string() + "'\nexec /usr/bin/tar \"$@\"\n",
             fs::perms::owner_all);
  auto environment = f.environment(fs::path("/home/me/target/Marvokel.app/bin/marvokel-app"));
  environment.tar_program = f.temp / "gated-tar";
  state::AppContext context;
  context.update_state->set_status(f.ready(archive, f.key.sign_file(archive)));

  update::install(context, environment);
  EXPECT_EQ(f.quits, 0) << "the press waited for the archive";
  EXPECT_TRUE(f.started.empty());

  // Open the gate (once tar waits at it), then the hand-over arrives.
  ASSERT_TRUE(test::run_until(
      [&] {
        const int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        return written;
      },
      20s));
  ASSERT_TRUE(test::run_until([&] { return f.quits == 1; }, 30s));
  ASSERT_EQ(f.started.size(), 1u);
  EXPECT_EQ(f.started[0].first, (environment.temp_folder / "marvokel-update-4242/Marvokel.app/bin/marvokel-app").string());
}

TEST(UpdateInstall, TheScriptSwapsTheFoldersAfterTheProcessEndsAndStartsTheNewProgram) {
  test::TempTree temp;
  const fs::path marker = temp / "started";
  write_file(temp / "installed/Marvokel.app/bin/marvokel-app", "old", fs::perms::owner_all);
  write_file(temp / "staging/Marvokel.app/bin/marvokel-app", "#!/bin/sh\necho new > '" + marker.string() + "'\n",
             fs::perms::owner_all);
  write_file(temp / "apply.sh", kApplyScript, fs::perms::owner_all);

  // A process that has already ended stands for the quitting application.
  auto ended = process::ChildProcess::spawn({.argv = {"/bin/true"}});
  ASSERT_TRUE(ended);
  const std::string pid = std::to_string(ended->pid());
  ended->wait();

  const auto status = run({"/bin/sh", (temp / "apply.sh").string(), pid, (temp / "staging/Marvokel.app").string(),
                           (temp / "installed/Marvokel.app").string(), (temp / "staging").string()});
  EXPECT_TRUE(status.success());
  EXPECT_TRUE(test::run_until([&] { return fs::exists(marker); }));
  EXPECT_FALSE(fs::exists(temp / "staging"));
  EXPECT_FALSE(fs::exists(temp / "apply.sh"));
  std::ifstream in(temp / "installed/Marvokel.app/bin/marvokel-app");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "#!/bin/sh");
  for (const auto& entry : fs::directory_iterator(temp / "installed"))
    EXPECT_EQ(entry.path().filename(), "Marvokel.app");  // no backup left
}

TEST(UpdateInstall, TheScriptRestoresTheOldFolderWhenTheNewOneCannotMove) {
  test::TempTree temp;
  write_file(temp / "installed/Marvokel.app/bin/marvokel-app", "old", fs::perms::owner_all);
  write_file(temp / "apply.sh", kApplyScript, fs::perms::owner_all);
  auto ended = process::ChildProcess::spawn({.argv = {"/bin/true"}});
  ASSERT_TRUE(ended);
  const std::string pid = std::to_string(ended->pid());
  ended->wait();
  const auto status = run({"/bin/sh", (temp / "apply.sh").string(), pid, (temp / "missing/Marvokel.app").string(),
                           (temp / "installed/Marvokel.app").string(), (temp / "staging").string()});
  EXPECT_FALSE(status.success());
  std::ifstream in(temp / "installed/Marvokel.app/bin/marvokel-app");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
}

// The app's own quit after the hand-over ends the app even while a window
// declines to close (the history window closes itself later): the script
// waits for this process to end before it swaps the folders.
TEST(UpdateInstall, TheQuitAfterTheHandOverEndsTheAppThoughAWindowStaysOpen) {
  using namespace std::chrono_literals;
  test::qt_app();
  struct Stubborn : QWidget {
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
  } window;
  window.show();
  const InstallEnvironment environment = default_install_environment();
  ASSERT_TRUE(environment.quit);
  QTimer::singleShot(0, &window, [&] { environment.quit(); });
  QTimer::singleShot(10s, &window, [] { QCoreApplication::exit(1); });  // the app went on
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
}  // namespace marvokel::update
