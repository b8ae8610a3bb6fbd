#include "app/editor/window/BackgroundTasks.h"

#include <QImage>
#include <QPointer>

#include "app/daemon/DaemonRequests.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/export/PixelBytes.h"
#include "app/editor/window/EditorWindow.h"
#include "app/render/images/ImageCodec.h"
#include "app/state/AppContext.h"
#include "app/system/Dialog.h"
#include "app/system/Notification.h"

namespace marvokel::window {
namespace {

constexpr double kPaddingWithBackdrop = 50;

// The form's preview becomes `image` (its earlier one retired), its path `path`.
void install_form_image(editor::EditorState& s, std::string path, std::shared_ptr<const QImage> image) {
  auto& form = s.background_form;
  if (form.preview) s.retired_images.push_back(std::move(form.preview));
  form.preview = std::move(image);
  form.image_path = std::move(path);
}

}  // namespace

bool apply_background_pick(editor::EditorState& s, std::uint64_t token, std::optional<std::string> path,
                           std::shared_ptr<const QImage> image) {
  s.background_pick_in_progress = false;
  // A pick answers only the form it began from, and only while it is open.
  if (!path || !s.background_form.open || s.background_form.token != token) return false;
  install_form_image(s, std::move(*path), std::move(image));
  return true;
}

std::shared_ptr<const QImage> decode_preview_image(const std::string& source) {
  auto decoded = images::decode_data_url(source);
  if (!decoded) return nullptr;
  auto rgba = decoded->layout == images::PixelLayout::Rgba8 ? std::optional(std::move(decoded->bytes))
                                                            : images::to_rgba8(*decoded);
  if (!rgba) return nullptr;
  QImage image = exporting::rgba_image(decoded->width, decoded->height, *rgba);
  if (image.isNull()) return nullptr;
  return std::make_shared<const QImage>(std::move(image));
}

void pick_background_image(editor::EditorWindow& window, state::AppContext& context) {
  auto& s = window.state();
  if (s.background_pick_in_progress || !s.background_form.open) return;
  s.background_pick_in_progress = true;
  const std::uint64_t token = s.background_form.token;
  QPointer<editor::EditorWindow> editor(&window);
  dialog::choose_background_image(&window).then(
      context.continuations.get(), [editor, token, &context](std::optional<std::filesystem::path> chosen) {
        if (!editor) return;
        auto finish = [editor, token](std::optional<std::string> path, std::shared_ptr<const QImage> image) {
          if (!editor) return;
          if (apply_background_pick(editor->state(), token, std::move(path), std::move(image))) editor->refresh_canvas();
          editor->render();
        };
        if (!chosen) {
          finish(std::nullopt, nullptr);
          return;
        }
        std::string path = chosen->string();
        run_output_job(
            context.continuations.get(), [path] { return decode_preview_image(path); },
            [finish, path](std::shared_ptr<const QImage> image) { finish(path, std::move(image)); });
      });
  window.render();
}

void load_form_preview(editor::EditorWindow& window, state::AppContext& context) {
  const auto& form = window.state().background_form;
  if (!form.open || form.image_path.empty() || form.preview) return;
  const std::uint64_t token = form.token;
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      context.continuations.get(), [path = form.image_path] { return decode_preview_image(path); },
      [editor, token](std::shared_ptr<const QImage> image) {
        if (!editor || !image) return;
        auto& state = editor->state();
        if (!state.background_form.open || state.background_form.token != token) return;
        install_form_image(state, state.background_form.image_path, std::move(image));
        editor->render();
      });
}

void read_desktop_wallpaper(editor::EditorWindow& window, state::AppContext& context) {
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      context.continuations.get(),
      [client = state::handles(context).daemon]() -> std::optional<std::string> {
        if (!client) return std::nullopt;
        auto wallpaper = daemon::get_desktop_wallpaper(*client);
        if (!wallpaper) return std::nullopt;
        return wallpaper->value;
      },
      [editor](std::optional<std::string> value) {
        if (!value) {
          notification::notify_static("Wallpaper unavailable", "The desktop wallpaper could not be read.");
          return;
        }
        if (!editor) return;
        auto& state = editor->state();
        state.desktop_wallpaper = *value;
        auto& wallpaper = state.wallpaper;
        if (wallpaper.padding == 0) wallpaper.padding = kPaddingWithBackdrop;
        wallpaper.gradient.reset();
        wallpaper.background_image = *value;
        editor->refresh_canvas();
        editor->render();
      });
}

}  // namespace marvokel::window
