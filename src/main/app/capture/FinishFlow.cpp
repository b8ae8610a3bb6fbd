// What follows a saved screenshot, in this order: sound, preview, clipboard
// read, history update, clipboard write, preview completion, editor.
#include <QByteArray>

#include <chrono>
#include <future>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/CaptureFiles.h"
#include "app/capture/Clipboard.h"
#include "app/capture/Coordinator.h"
#include "app/config/ConfigDir.h"
#include "app/config/SettingsStore.h"
#include "app/editor/window/OpenEditor.h"
#include "app/intents/ShellActions.h"
#include "app/system/Clipboard.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "common/files/FileIo.h"

namespace marvokel::capture {
namespace {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

HistoryLink Coordinator::link_history_update(std::uint64_t limit) {
  auto [sender, receiver] = thread::make_one_shot();
  std::optional<thread::OneShotReceiver> previous = std::exchange(history_chain_, std::move(receiver));
  return HistoryLink{std::move(sender), std::move(previous), limit};
}

QFuture<history_store::HistoryAddReport> Coordinator::spawn_background_job(history_store::HistoryItem item,
                                                                           HistoryLink link) {
  auto shared_link = std::make_shared<HistoryLink>(std::move(link));
  // Where the trim may delete the files of dropped entries.
  std::vector<std::filesystem::path> capture_folders;
  if (services_.settings) capture_folders = coordinator::capture_folders(*services_.settings->store());
  return util::run_job([item = std::move(item), shared_link, folder = config::config_dir(),
                    capture_folders = std::move(capture_folders)]() mutable {
    HistoryLink& l = *shared_link;
    if (l.previous) {
      // Updates write history.json in the order their captures finished.
      std::promise<void> previous_done;
      auto waited = previous_done.get_future();
      l.previous->on_complete([&previous_done](thread::OneShotOutcome) { previous_done.set_value(); });
      waited.wait();
      l.previous.reset();
    }
    auto report = history_store::add_item(folder, std::move(item), l.limit, capture_folders);
    l.own.fire();  // lets the next update go
    return report;
  });
}

void Coordinator::write_clipboard(std::uint64_t token, const std::string& bytes) {
  if (clipboard_counter_ != token) return;  // a newer capture's copy wins
  const std::string_view type = image_mime_type(bytes);
  clipboard::write_image(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), type);
  memory::trim_malloc_heap();  // the buffers can be large
}

void Coordinator::finish_screenshot(const std::filesystem::path& path, bool scroll_capture, std::function<void()> done) {
  // 1: one settings snapshot for the whole flow.
  const config::SettingsConfig settings = services_.settings->store()->snapshot();
  const auto& shot = settings.screenshot;
  std::optional<HistoryLink> link;
  if (settings.history.enabled) link = link_history_update(history_store::limit_from_setting(settings.history.max_items));

  // 2: the sound, not waited for.
  if (settings.general.play_sound_on_screenshot && !scroll_capture) (void)util::run_job(ports_.play_sound);

  // 3: presentation.
  bool copy = false;
  bool preview_opened = false;
  std::shared_ptr<thread::OneShotSender> preview_done;
  if (shot.capture_to_clipboard) {
    copy = true;
  } else if (shot.show_preview) {
    std::optional<thread::OneShotReceiver> completion;
    if (shot.auto_copy_to_clipboard || settings.history.enabled) {
      auto [sender, receiver] = thread::make_one_shot();
      preview_done = std::make_shared<thread::OneShotSender>(std::move(sender));
      completion = std::move(receiver);
    }
    preview::CapturePreviewWindow::open(context_, path, std::move(completion));
    preview_opened = true;
    copy = shot.auto_copy_to_clipboard;
  } else {
    copy = shot.auto_copy_to_clipboard;
  }

  // 4: the file's bytes for the clipboard.
  std::optional<QFuture<std::optional<std::string>>> read;
  std::uint64_t token = 0;
  if (copy) {
    token = ++clipboard_counter_;
    read = util::run_job([path]() -> std::optional<std::string> {
      auto bytes = files::read_file(path);
      if (!bytes) return std::nullopt;
      return std::move(*bytes);
    });
  }

  // 5: the editor's turn comes last.
  const bool open_editor = !shot.capture_to_clipboard && !preview_opened;

  // 7 to 9, once the history update (6) is over.
  auto after_history = [this, path, read, token, preview_done, open_editor, done]() mutable {
    auto finish = [this, path, preview_done, open_editor, done](std::optional<std::string> bytes, std::uint64_t tok) {
      if (bytes) write_clipboard(tok, *bytes);  // a read error is dropped silently
      if (preview_done) preview_done->fire();
      if (open_editor) editor::open_image_path(context_, path);
      if (done) done();
    };
    if (!read) return finish(std::nullopt, token);
    read->then(tasks(), [finish, token](std::optional<std::string> bytes) { finish(std::move(bytes), token); });
  };

  // 6: the history entry.
  if (!link) return after_history();
  history_store::HistoryItem item;
  item.id = coordinator::unique_token();
  item.timestamp = now_ms();
  item.original_path = path.string();
  item.kind = history_store::HistoryItemKind::Screenshot;
  spawn_background_job(std::move(item), std::move(*link))
      .then(tasks(), [this, after_history](history_store::HistoryAddReport report) mutable {
        if (auto toast = history_store::report_prune_result(report, "screenshot")) notify(toast->first, toast->second);
        after_history();
      });
}

}  // namespace marvokel::capture
