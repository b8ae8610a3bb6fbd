#pragma once

#include <QFuture>
#include <QString>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QWidget;

// Alerts and the background-image open panel. Widgets live on the UI thread
// only, so both are shown there without blocking it: the caller gets a future
// that completes when the user is done.
namespace marvokel::dialog {

enum class AlertLevel { information = 0, warning = 1, error = 2 };

inline constexpr const char* kBackgroundImageTitle = "Choose background image";

// A message alert with a single OK button; the future completes when it is
// dismissed (or at once when there is no application to show it in). May be
// called from any thread.
QFuture<void> run_on_dialog_thread(std::string title, std::string description, AlertLevel level);

// "<name> (*.<ext> ...)": a panel's file filter.
QString name_filter(std::string_view name, std::span<const std::string_view> extensions);

// "Images (*.png *.jpg ...)": the filter of the background-image panel.
QString background_image_filter();

// An open panel for one existing file, titled `title`, showing the files
// `filter` admits, attached to `window` (may be null). The future gives the
// chosen path, or none when cancelled. UI thread.
QFuture<std::optional<std::filesystem::path>> choose_file(QWidget* window, const QString& title,
                                                          const QString& filter);

// A panel for one existing folder, titled `title`, attached to `window` (may
// be null); Qt's own panel, so that it looks and behaves the same on every
// desktop. The future gives the folder, or none when cancelled. UI thread.
QFuture<std::optional<std::filesystem::path>> choose_folder(QWidget* window, const QString& title);

// An open panel for one image file, attached to `window` (may be null). The
// future gives the chosen path, or none when cancelled. UI thread.
QFuture<std::optional<std::filesystem::path>> choose_background_image(QWidget* window);

// A save panel titled `title`, opening in `start_folder` with the file name
// `default_name` filled in and one file filter, attached to `window` (may
// be null). The future gives the chosen path, or none when cancelled. UI
// thread.
QFuture<std::optional<std::filesystem::path>> choose_save_path(QWidget* window, const QString& title,
                                                               const std::filesystem::path& start_folder,
                                                               const QString& default_name, const QString& filter);

}  // namespace marvokel::dialog
