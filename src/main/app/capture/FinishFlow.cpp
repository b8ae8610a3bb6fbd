// What follows a saved screenshot, in this order: sound, preview, clipboard
// read, history update, clipboard write, preview completion, editor.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <fmt/format.h>

#include "app/capture/Background.h"
#include "app/capture/Clipboard.h"
#include "app/capture/Coordinator.h"
#include "app/config/SettingsStore.h"
#include "app/intents/ShellActions.h"
#include "app/system/memory/IdleReclaim.h"
#include "common/files/FileIo.h"

namespace marvokel::capture {

void Coordinator::write_clipboard(std::uint64_t token, const std::string& bytes) {
  if (clipboard_counter_ != token) return;  // a newer capture's copy wins
  set_clipboard_image(bytes);
  memory::trim_malloc_heap();  // the buffers can be large
}

void Coordinator::finish_screenshot(const std::filesystem::path& path, bool scroll_capture, std::function<void()> done) {
  const config::SettingsConfig settings = services_.settings->store()->snapshot();
  const auto& shot = settings.screenshot;

  if (settings.general.play_sound_on_screenshot && !scroll_capture) (void)spawn_job(ports_.play_sound);

  bool copy = false;
  bool preview_opened = false;
  if (shot.capture_to_clipboard) {
    copy = true;
  } else if (shot.show_preview) {
    intents::log_unavailable(fmt::format("the capture preview (for {})", path.string()));
    copy = shot.auto_copy_to_clipboard;
  } else {
    copy = shot.auto_copy_to_clipboard;
  }

  std::optional<QFuture<std::optional<std::string>>> read;
  std::uint64_t token = 0;
  if (copy) {
    token = ++clipboard_counter_;
    read = spawn_job([path]() -> std::optional<std::string> {
      auto bytes = files::read_file(path);
      if (!bytes) return std::nullopt;
      return std::move(*bytes);
    });
  }
  const bool open_editor = !shot.capture_to_clipboard && !preview_opened;

  auto finish = [this, path, open_editor, done] {
    if (open_editor)
      intents::log_unavailable(fmt::format("the screenshot editor (for {})", path.string()));
    if (done) done();
  };
  if (!read) {
    finish();
    return;
  }
  read->then(tasks(), [this, token, finish](std::optional<std::string> bytes) {
    if (bytes) write_clipboard(token, *bytes);  // a read error is dropped silently
    finish();
  });
}

}  // namespace marvokel::capture
