#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/theme/Palette.h"
#include "app/video/decoder/VideoProbe.h"
#include "app/windows/video_editor/commands/ExportPanelModel.h"
#include "app/windows/video_editor/model/StyleSettings.h"
#include "app/windows/video_editor/panels/PanelRows.h"

class QWidget;

namespace marvokel::theme {
class ThemeProvider;
}

// The sidebar panel of the "export" tab: the export settings, the upload
// after export with its status, and the export action with its progress.
namespace marvokel::panels {

using ChoicePairs = std::vector<std::pair<std::string, std::string>>;

// (value, label) in the order the selects list them.
const ChoicePairs& export_format_choices();
const ChoicePairs& export_resolution_choices();
const ChoicePairs& export_quality_choices();
const ChoicePairs& export_frame_rate_choices();
// The resolutions and frame rates a format allows, in table order (what
// ExportSettings::normalize keeps).
ChoicePairs allowed_resolutions(std::string_view format);
ChoicePairs allowed_frame_rates(std::string_view format);

enum class ExportField : std::uint8_t { format, resolution, quality, frame_rate };

// What the export will write, for the panel's summary.
struct ExportOutputFacts {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // none until the video is loaded
  std::uint32_t frame_rate = 60;
  bool gif = false;
  bool sound = false;                          // an audible track or click sounds
  std::vector<decoder::SoundFormat> sources;  // of the audible tracks, where known
};
// "The file: 1918x1080, 30 FPS, AAC stereo, 48 kHz"; the note says when a
// source's further audio tracks are left out and which sources are mixed to
// stereo or resampled to 48 kHz (none when nothing is).
std::string export_output_summary(const ExportOutputFacts& facts);
std::optional<std::string> export_output_note(const ExportOutputFacts& facts);
// "The file will be 1916x1078"; none while the size is not known.
std::optional<std::string> export_output_size(const ExportOutputFacts& facts);

// What the controls call.
struct ExportPanelActions {
  std::function<void(ExportField, std::string)> choose;
  std::function<void(bool)> set_open_in_finder;
  std::function<void(bool)> set_upload_after_export;
  std::function<void()> dismiss_cloud_status;
  std::function<void()> copy_share_link;
  std::function<void()> open_share_link;
  std::function<void()> start_export;
  std::function<void()> cancel_export;
};

// The export button's label for a format.
std::string_view export_button_label(std::string_view format);

// The panel, root "video-export-panel"; `fields_scroll` keeps the position
// of its settings area.
QWidget* build_export_panel(const ExportPanelModel& model, const ExportPanelActions& actions,
                            const theme::ThemeProvider& provider, const theme::Palette& palette,
                            SharedScroll fields_scroll);

// The "Upload to cloud after export" row with its switch.
QWidget* render_cloud_upload_toggle(bool checked, const theme::Palette& palette, std::function<void(bool)> changed);

}  // namespace marvokel::panels
