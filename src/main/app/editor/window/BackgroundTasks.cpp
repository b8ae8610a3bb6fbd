#include "app/editor/window/BackgroundTasks.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/editor/export/BackdropImages.h"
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
constexpr double kThumbnailSize = 49.6;
// The scale the canvas shows a built-in wallpaper at until its stage arrives.
constexpr double kBuiltinStandInScale = 300;
// A background picture stands in behind the image only until the stage
// arrives: a longer side of 1024 looks the same there and paints cheaply.
constexpr int kStandInLimit = 1024;

std::vector<config::CustomBackground> custom_backgrounds(const editor::EditorWindow& window) {
  if (!window.context()) return {};
  const auto settings = state::handles(*window.context()).settings;
  if (!settings) return {};
  return settings->store()->snapshot().wallpaper.custom_backgrounds;
}

std::shared_ptr<const QImage> decode_stand_in(const std::string& source) {
  auto image = decode_preview_image(source);
  if (!image || std::max(image->width(), image->height()) <= kStandInLimit) return image;
  return std::make_shared<const QImage>(
      image->scaled(kStandInLimit, kStandInLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The desktop wallpaper's value and its picture.
using DesktopWallpaper = std::pair<std::string, std::shared_ptr<const QImage>>;

// Asks the daemon for the desktop wallpaper and decodes it with `decode`: a
// value that does not decode is no background at all. Pool thread.
std::optional<DesktopWallpaper> fetch_desktop_wallpaper(const std::shared_ptr<daemon::DaemonClient>& client,
                                                        std::shared_ptr<const QImage> (*decode)(const std::string&)) {
  if (!client) return std::nullopt;
  auto wallpaper = daemon::get_desktop_wallpaper(*client);
  if (!wallpaper) return std::nullopt;
  auto image = decode(wallpaper->value);
  if (!image) return std::nullopt;
  return DesktopWallpaper{wallpaper->value, std::move(image)};
}

void say_wallpaper_unavailable() {
  notification::notify_static("Wallpaper unavailable", "The desktop wallpaper could not be read.");
}

bool is_custom_image(const config::CustomBackground& background, const std::string& url) {
  const auto* image = std::get_if<config::ImageBackgroundData>(&background.data);
  return image && image->image_url == url;
}

void load_desktop_backdrop(editor::EditorWindow& window, state::AppContext& context) {
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      context.continuations.get(),
      [client = state::handles(context).daemon]() -> std::pair<std::optional<std::string>, std::shared_ptr<const QImage>> {
        if (!client) return {};
        auto wallpaper = daemon::get_desktop_wallpaper(*client);
        if (!wallpaper) return {};
        auto thumbnail = render_thumbnail(wallpaper->value, kThumbnailSize);
        if (!thumbnail) return {};
        return {wallpaper->value, std::move(thumbnail)};
      },
      [editor](std::pair<std::optional<std::string>, std::shared_ptr<const QImage>> result) {
        if (!editor) return;
        auto& s = editor->state();
        s.desktop_wallpaper = std::move(result.first);
        s.desktop_thumbnail = std::move(result.second);
        s.desktop_thumbnail_state =
            s.desktop_thumbnail ? editor::ThumbnailState::Loaded : editor::ThumbnailState::Failed;
        editor->render();
      });
}

void load_background_thumbnail(editor::EditorWindow& window, state::AppContext& context, const std::string& url) {
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      context.continuations.get(), [url] { return render_thumbnail(url, kThumbnailSize); },
      [editor, url](std::shared_ptr<const QImage> image) {
        if (!editor) return;
        auto& entry = editor->state().background_thumbnails[url];
        entry.state = image ? editor::ThumbnailState::Loaded : editor::ThumbnailState::Failed;
        entry.image = std::move(image);
        editor->render();
      });
}

void start_sheet_close_timer(editor::EditorWindow& window) {
  auto& s = window.state();
  static std::uint64_t next_generation = 0;
  const std::uint64_t generation = ++next_generation;
  s.sheet_close_generation = generation;
  QPointer<editor::EditorWindow> editor(&window);
  QTimer::singleShot(kSheetCloseMs, &window, [editor, generation] {
    if (!editor || editor->state().sheet_close_generation != generation) return;
    editor->state().outputs.sheet_closing = false;
    editor->state().sheet_close_generation = 0;
    editor->render();
  });
}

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

std::shared_ptr<const QImage> render_thumbnail(const std::string& source, double size) {
  auto image = decode_preview_image(source);
  if (!image) return nullptr;
  const int limit = std::max(int(std::ceil(2 * size)), 1);
  if (std::max(image->width(), image->height()) <= limit) return image;
  return std::make_shared<const QImage>(image->scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void start_sheet_tasks(editor::EditorWindow& window, state::AppContext& context) {
  auto& s = window.state();
  if (s.tool == editor::EditorTool::Wallpaper) {
    if (s.desktop_thumbnail_state == editor::ThumbnailState::NotRequested) {
      s.desktop_thumbnail_state = editor::ThumbnailState::Loading;
      load_desktop_backdrop(window, context);
    }
    if (const auto settings = state::handles(context).settings) {
      for (const auto& background : settings->store()->snapshot().wallpaper.custom_backgrounds) {
        const auto* image = std::get_if<config::ImageBackgroundData>(&background.data);
        if (!image || s.background_thumbnails.contains(image->image_url)) continue;
        s.background_thumbnails[image->image_url] = editor::Thumbnail{};
        load_background_thumbnail(window, context, image->image_url);
      }
    }
  }
  if (s.outputs.sheet_closing && s.sheet_close_generation == 0) start_sheet_close_timer(window);
}

std::shared_ptr<const QImage> decode_preview_image(const std::string& source) {
  auto decoded = images::decode_data_url_upright(source);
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

std::shared_ptr<const QImage> resolve_background_image(const editor::EditorState& s,
                                                       const std::vector<config::CustomBackground>& customs,
                                                       const std::string& url) {
  for (const auto& background : customs) {
    if (!is_custom_image(background, url)) continue;
    const auto it = s.custom_background_images.find(background.id);
    return it == s.custom_background_images.end() ? nullptr : it->second;
  }
  if (s.desktop_wallpaper == url) return s.desktop_wallpaper_image;
  return nullptr;
}

std::shared_ptr<const QImage> resolve_background_image(const editor::EditorWindow& window, const std::string& url) {
  return resolve_background_image(window.state(), custom_backgrounds(window), url);
}

void start_backdrop_tasks(editor::EditorWindow& window) {
  auto& s = window.state();
  if (window.closed()) return;
  QPointer<editor::EditorWindow> editor(&window);
  if (const auto& url = s.wallpaper.background_image) {
    if (s.background_image_loads.contains(*url)) return;
    const auto customs = custom_backgrounds(window);
    const bool custom = std::any_of(customs.begin(), customs.end(), [&](const auto& b) { return is_custom_image(b, *url); });
    // An image known by neither a custom background nor the desktop shows
    // the plain fill until its stage arrives.
    if (!custom && s.desktop_wallpaper != *url) return;
    s.background_image_loads.insert(*url);
    run_output_job(
        &window, [url = *url] { return decode_stand_in(url); },
        [editor, url = *url](std::shared_ptr<const QImage> image) {
          if (!editor || editor->closed()) return;
          auto& state = editor->state();
          for (const auto& background : custom_backgrounds(*editor)) {
            if (is_custom_image(background, url)) state.custom_background_images[background.id] = image;
          }
          if (state.desktop_wallpaper == url && !state.desktop_wallpaper_image) state.desktop_wallpaper_image = image;
          editor->refresh_canvas();
        });
    return;
  }
  if (!s.wallpaper.gradient || !is_builtin_wallpaper(s.wallpaper.gradient->id)) return;
  const std::string id = s.wallpaper.gradient->id;
  if (rendered_builtin_wallpaper(id, kBuiltinStandInScale) || s.builtin_picture_renders.contains(id)) return;
  s.builtin_picture_renders.insert(id);
  run_output_job(
      &window, [id] { return render_builtin_wallpaper(id, kBuiltinStandInScale); },
      [editor, id](const ui_image::SharedUiImage&) {
        if (!editor || editor->closed()) return;
        editor->state().builtin_picture_renders.erase(id);
        editor->refresh_canvas();
      });
}

std::optional<ui_image::SharedUiImage> builtin_stand_in(std::string_view id) {
  return rendered_builtin_wallpaper(id, kBuiltinStandInScale);
}

void read_desktop_wallpaper(editor::EditorWindow& window, state::AppContext& context) {
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      context.continuations.get(),
      // Its picture stands in behind the image until the stage arrives.
      [client = state::handles(context).daemon] { return fetch_desktop_wallpaper(client, decode_stand_in); },
      [editor](std::optional<DesktopWallpaper> wallpaper) {
        if (!wallpaper) {
          say_wallpaper_unavailable();
          return;
        }
        if (!editor || editor->closed()) return;
        auto& state = editor->state();
        const std::string& value = wallpaper->first;
        state.desktop_wallpaper = value;
        state.desktop_wallpaper_image = std::move(wallpaper->second);
        state.background_image_loads.insert(value);
        auto& settings = state.wallpaper;
        if (settings.padding == 0) settings.padding = kPaddingWithBackdrop;
        settings.gradient.reset();
        settings.background_image = value;
        editor->refresh_canvas();
        editor->render();
      });
}

}  // namespace marvokel::window
