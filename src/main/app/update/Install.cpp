#include "app/update/Install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <fmt/format.h>

#include <csignal>
#include <fstream>
#include <system_error>

#include "app/update/UpdateBuild.h"
#include "common/crypto/Ed25519.h"
#include "common/crypto/Sha512.h"
#include "common/encoding/Base64.h"
#include "common/files/PrivateTemp.h"
#include "common/os/ErrorText.h"
#include "common/os/Executable.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"
#include "common/process/ChildProcess.h"
#include "common/text/Utf8.h"

namespace marvokel::update {
namespace {

constexpr int kMaxSearchDepth = 4;

InstallResult failed(std::string message) { return {InstallOutcome::Failed, std::move(message)}; }

std::expected<void, std::string> write_script(const std::filesystem::path& path) {
  os::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file) return std::unexpected(os::error_message(errno));
  if (auto written = os::write_all(file.get(), kApplyScript); !written) return std::unexpected(written.error().message());
  int synced;
  do synced = ::fsync(file.get());
  while (synced != 0 && errno == EINTR);
  if (synced != 0) return std::unexpected(os::error_message(errno));
  if (::fchmod(file.get(), 0755) != 0) return std::unexpected(os::error_message(errno));
  return {};
}

std::expected<void, std::string> unpack(const InstallEnvironment& environment, const std::filesystem::path& archive,
                                        const std::filesystem::path& staging) {
  if (environment.tar_program.empty()) return std::unexpected(std::string("tar is not installed"));
  // GNU tar refuses absolute and ".." member names on its own.
  auto child = process::ChildProcess::spawn(
      {.argv = {environment.tar_program.string(), "--no-same-owner", "-x", "-z", "-f", archive.string(), "-C",
                staging.string()}});
  if (!child) return std::unexpected(child.error());
  const auto status = child->wait_for(kUnpackTimeout);
  if (!status) {
    child->kill(SIGKILL);
    child->wait();
    return std::unexpected(std::string("unpacking the update took too long"));
  }
  if (!status->success()) return std::unexpected(std::string("failed to unpack the update"));
  return {};
}

}  // namespace

const char* const kApplyScript = R"(#!/bin/sh
pid="$1"
src="$2"
dst="$3"
staging="$4"
i=0
while kill -0 "$pid" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 300 ]; then
    exit 1
  fi
  sleep 0.2
done
backup="${dst}.backup.$$"
rm -rf "$backup"
if [ -e "$dst" ]; then
  mv "$dst" "$backup" || exit 1
fi
if ! mv "$src" "$dst"; then
  if [ -e "$backup" ]; then
    mv "$backup" "$dst" >/dev/null 2>&1 || true
  fi
  exit 1
fi
rm -rf "$backup" "$staging"
rm -f "$0"
exec "$dst/bin/marvokel-app"
)";

std::filesystem::path bundle_program(const std::filesystem::path& bundle) { return bundle / "bin" / "marvokel-app"; }

InstallEnvironment default_install_environment() {
  InstallEnvironment environment;
  if (auto folder = files::private_temp_dir()) environment.temp_folder = *folder;
  environment.public_key = std::string(build::kReleasePublicKey);
  if (auto exe = os::current_executable()) environment.executable = *exe;
  environment.pid = static_cast<int>(::getpid());
  environment.tar_program = QStandardPaths::findExecutable(QStringLiteral("tar")).toStdString();
  environment.start_detached = [](const std::string& program, const std::vector<std::string>& args)
      -> std::expected<void, std::string> {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const auto& arg : args) list << QString::fromStdString(arg);
    process.setArguments(list);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) return std::unexpected(fmt::format("{} could not be started", program));
    return {};
  };
  // Ends the event loop outright, as the app's quit does: Qt's quit() asks
  // every window to close first and gives up when one declines (the history
  // window does), which left the app running while the script waited for it.
  environment.quit = [] { QCoreApplication::exit(0); };
  return environment;
}

std::optional<std::filesystem::path> find_app_in(const std::filesystem::path& folder, int depth) {
  if (depth > kMaxSearchDepth) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::optional<std::filesystem::path> fallback;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::filesystem::path path = it->path();
    std::error_code type_error;
    const bool directory = it->is_directory(type_error) && !type_error;
    if (path.extension() == ".app" && directory) {
      if (path.filename() == "Marvokel.app") return path;
      fallback = path;
    } else if (directory) {
      if (auto found = find_app_in(path, depth + 1)) return found;
    }
  }
  return fallback;
}

bool installed_bundle(const std::filesystem::path& executable) {
  for (const auto& part : executable)
    if (part == "target") return false;
  return running_bundle(executable).has_value();
}

std::optional<std::filesystem::path> running_bundle(const std::filesystem::path& executable) {
  for (std::filesystem::path p = executable; !p.empty(); p = p.parent_path()) {
    if (p.extension() == ".app") return p;
    if (p == p.parent_path()) break;
  }
  return std::nullopt;
}

bool archive_signature_valid(const std::filesystem::path& archive, const std::string& signature_base64,
                             const std::string& public_key_base64) {
  const auto key = encoding::base64_decode(text::trim_unicode_whitespace(public_key_base64));
  const auto signature = encoding::base64_decode(text::trim_unicode_whitespace(signature_base64));
  if (!key || !signature) return false;
  std::ifstream in(archive, std::ios::binary);
  if (!in) return false;
  crypto::Sha512Hasher hasher;
  std::vector<char> buffer(65536);
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    const auto n = in.gcount();
    if (n > 0) hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), std::size_t(n)));
  }
  if (in.bad()) return false;
  const crypto::Sha512 digest = hasher.finish();
  return crypto::ed25519_verify(*key, digest, *signature);
}

PreparedInstall prepare_install(const UpdateStatus& status, const InstallEnvironment& environment) {
  const auto fail = [](std::string message) { return PreparedInstall{failed(std::move(message)), {}, {}}; };
  if (status.kind != UpdateStatus::Kind::Ready) return {};
  if (environment.temp_folder.empty()) return fail("no private temporary folder is available");

  const std::filesystem::path staging = environment.temp_folder / fmt::format("marvokel-update-{}", environment.pid);
  std::error_code error;
  if (std::filesystem::symlink_status(staging, error).type() != std::filesystem::file_type::not_found) {
    std::filesystem::remove_all(staging, error);
    if (error) return fail(error.message());
  }
  std::filesystem::create_directories(staging, error);
  if (error) return fail(error.message());

  // Downloaded code is run only when the maker's key signed it: checked
  // before anything is unpacked.
  if (!archive_signature_valid(status.installer_path, status.signature, environment.public_key))
    return fail("the update failed signature verification");
  if (auto unpacked = unpack(environment, status.installer_path, staging); !unpacked) return fail(unpacked.error());

  const auto ready = [](std::string program, std::vector<std::string> args) {
    return PreparedInstall{{InstallOutcome::HandedOver, {}}, std::move(program), std::move(args)};
  };
  const auto new_bundle = find_app_in(staging);
  if (!new_bundle) return ready("xdg-open", {status.installer_path.string()});

  std::optional<std::filesystem::path> running;
  if (environment.executable && installed_bundle(*environment.executable))
    running = running_bundle(*environment.executable);
  if (!running) return ready(bundle_program(*new_bundle).string(), {});

  const std::filesystem::path script = environment.temp_folder / fmt::format("marvokel-apply-{}.sh", environment.pid);
  if (auto written = write_script(script); !written) return fail(written.error());
  return ready("nohup", {"sh", script.string(), std::to_string(environment.pid), new_bundle->string(),
                         running->string(), staging.string()});
}

InstallResult hand_over(const PreparedInstall& prepared, const InstallEnvironment& environment) {
  if (prepared.result.outcome != InstallOutcome::HandedOver) return prepared.result;
  if (auto started = environment.start_detached(prepared.program, prepared.args); !started)
    return failed(started.error());
  environment.quit();
  return prepared.result;
}

InstallResult install_update(const UpdateStatus& status, const InstallEnvironment& environment) {
  return hand_over(prepare_install(status, environment), environment);
}

}  // namespace marvokel::update
