#include "app/windows/video_editor/panels/ExportPanel.h"

#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "support/QtApp.h"

namespace marvokel::panels {
namespace {

std::vector<std::string> values(const ChoicePairs& pairs) {
  std::vector<std::string> out;
  for (const auto& [value, label] : pairs) out.push_back(value);
  return out;
}

TEST(ExportChoices, GifAllowsFewerResolutionsAndFrameRates) {
  EXPECT_EQ(values(allowed_resolutions("gif")), (std::vector<std::string>{"1080p", "720p", "480p"}));
  EXPECT_EQ(values(allowed_frame_rates("gif")), (std::vector<std::string>{"50", "30", "25", "24", "20", "10"}));
  EXPECT_EQ(values(allowed_resolutions("mp4")), values(export_resolution_choices()));
  EXPECT_EQ(values(allowed_frame_rates("mp4")), values(export_frame_rate_choices()));
  EXPECT_EQ(export_button_label("gif"), "Export GIF");
  EXPECT_EQ(export_button_label("mp4"), "Export Video");
  EXPECT_EQ(export_button_label("GIF"), "Export Video");
}

class ExportPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    context.init_provider();
    theme::install(context, theme::kLight, "default");
    palette = theme::current_palette(context);
    actions.choose = [this](ExportField field, std::string value) { chosen.emplace_back(field, std::move(value)); };
    actions.set_open_in_finder = [this](bool v) { calls.push_back(v ? "finder-on" : "finder-off"); };
    actions.set_upload_after_export = [this](bool v) { calls.push_back(v ? "upload-on" : "upload-off"); };
    actions.dismiss_cloud_status = [this] { calls.push_back("dismiss"); };
    actions.copy_share_link = [this] { calls.push_back("copy"); };
    actions.open_share_link = [this] { calls.push_back("open"); };
    actions.start_export = [this] { calls.push_back("start"); };
    actions.cancel_export = [this] { calls.push_back("cancel"); };
  }

  std::unique_ptr<QWidget> build() {
    return std::unique_ptr<QWidget>(build_export_panel(model, actions, *context.provider(), palette, scroll));
  }

  static QString label_text(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>())
      if (label->text() == text) return text;
    return {};
  }

  theme::ThemeContext context;
  theme::Palette palette;
  ExportPanelModel model;
  ExportPanelActions actions;
  SharedScroll scroll = std::make_shared<ScrollHandle>();
  std::vector<std::pair<ExportField, std::string>> chosen;
  std::vector<std::string> calls;
};

TEST_F(ExportPanelTest, FieldsAreWrappedAndSelectsShowTheCurrentChoices) {
  model.settings.format = "gif";
  model.settings.resolution = "720p";
  model.settings.frame_rate = "20";
  model.settings.quality_preset = "web";
  auto panel = build();
  EXPECT_EQ(panel->objectName(), "video-export-panel");
  auto* fields = panel->findChild<QScrollArea*>("video-export-settings");
  ASSERT_NE(fields, nullptr);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(panel->findChild<QWidget*>(QString("video-export-field-%1").arg(i)), nullptr) << i;
  auto* resolution = panel->findChild<QComboBox*>("export-resolution");
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(resolution->count(), 3);
  EXPECT_EQ(resolution->currentText(), "720p (1280x720)");
  auto* rate = panel->findChild<QComboBox*>("export-frame-rate");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->findData("60"), -1);
  auto* start = panel->findChild<QAbstractButton*>("export-start");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->text(), "Export GIF");

  auto* quality = panel->findChild<QComboBox*>("export-quality");
  ASSERT_NE(quality, nullptr);
  Q_EMIT quality->activated(quality->findData("studio"));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], (std::pair<ExportField, std::string>{ExportField::quality, "studio"}));
  start->click();
  EXPECT_EQ(calls, std::vector<std::string>{"start"});
}

TEST(ExportOutput, TheSummarySaysTheSizeFrameRateAndSound) {
  ExportOutputFacts facts;
  facts.size = std::pair(1918u, 1080u);
  facts.frame_rate = 30;
  facts.sound = true;
  EXPECT_EQ(export_output_summary(facts), "The file: 1918x1080, 30 FPS, AAC stereo, 48 kHz");
  EXPECT_EQ(export_output_note(facts), std::nullopt);
  facts.sources = {{48000, "stereo"}, {44100, "5.1(side)"}, {22050, "mono"}, {44100, "5.1"}};
  EXPECT_EQ(export_output_note(facts), "5.1 sound is mixed to stereo. mono sound is mixed to stereo. 44.1 kHz sound is "
                                       "resampled to 48 kHz. 22.05 kHz sound is resampled to 48 kHz.");
  // A source with further audio tracks: only its first is exported.
  facts.sources = {{48000, "stereo", 2}, {48000, "stereo", 1}, {44100, "stereo", 3}, {48000, "stereo", 2}};
  EXPECT_EQ(export_output_note(facts), "Only the first of the file's 2 audio tracks is exported. Only the first of the "
                                       "file's 3 audio tracks is exported. 44.1 kHz sound is resampled to 48 kHz.");
  facts.gif = true;  // a GIF has no sound to convert
  EXPECT_EQ(export_output_summary(facts), "The file: 1918x1080, 30 FPS, no sound");
  EXPECT_EQ(export_output_note(facts), std::nullopt);
  facts = {};
  facts.frame_rate = 60;  // before the video is loaded, without sound
  EXPECT_EQ(export_output_summary(facts), "The file: 60 FPS, no sound");
}

TEST_F(ExportPanelTest, AnUnknownFormatShowsAnEmptySelect) {
  model.settings.format = "webm";
  auto panel = build();
  auto* format = panel->findChild<QComboBox*>("export-format");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->currentIndex(), -1);
  EXPECT_EQ(panel->findChild<QAbstractButton*>("export-start")->text(), "Export Video");
}

TEST_F(ExportPanelTest, CloudSwitchWithoutStorageShowsOffAndTheHint) {
  model.cloud_configured = false;
  model.upload_after_export = true;  // a stale flag never shows as on
  auto panel = build();
  auto* toggle = panel->findChild<QAbstractButton*>("export-upload-cloud");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(label_text(panel.get(), "Configure cloud storage in Settings to enable.").isEmpty());
  toggle->click();
  EXPECT_EQ(calls, std::vector<std::string>{"upload-on"});  // the window decides; it refuses

  model.cloud_configured = true;
  auto configured = build();
  EXPECT_TRUE(configured->findChild<QAbstractButton*>("export-upload-cloud")->isChecked());
  EXPECT_TRUE(label_text(configured.get(), "Configure cloud storage in Settings to enable.").isEmpty());
}

TEST_F(ExportPanelTest, ExportingShowsProgressTimesAndCancel) {
  model.exporting = true;
  model.progress = 0.005f;
  model.elapsed_seconds = 75;
  auto panel = build();
  EXPECT_EQ(panel->findChild<QAbstractButton*>("export-start"), nullptr);
  EXPECT_FALSE(label_text(panel.get(), "Exporting...").isEmpty());
  EXPECT_FALSE(label_text(panel.get(), "1%").isEmpty());
  EXPECT_FALSE(label_text(panel.get(), "1:15 elapsed").isEmpty());
  EXPECT_FALSE(label_text(panel.get(), "Calculating...").isEmpty());
  auto* bar = panel->findChild<QProgressBar*>("video-export-panel-progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 100);
  panel->findChild<QAbstractButton*>("export-cancel")->click();
  EXPECT_EQ(calls, std::vector<std::string>{"cancel"});

  model.progress = 0.004f;
  model.remaining_seconds = 64.5;
  auto later = build();
  EXPECT_FALSE(label_text(later.get(), "0%").isEmpty());
  EXPECT_FALSE(label_text(later.get(), "1:05 remaining").isEmpty());

  model.cancel_requested = true;
  auto canceling = build();
  EXPECT_FALSE(label_text(canceling.get(), "Canceling...").isEmpty());
  EXPECT_TRUE(label_text(canceling.get(), "Exporting...").isEmpty());
  EXPECT_EQ(canceling->findChild<QAbstractButton*>("export-cancel"), nullptr);
}

TEST_F(ExportPanelTest, CloudStatusRows) {
  model.cloud_configured = true;
  model.upload = UploadStatus::uploading;
  auto uploading = build();
  auto* bar = uploading->findChild<QProgressBar*>("export-cloud-progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 0);  // indeterminate
  uploading->findChild<QAbstractButton*>("export-cloud-cancel")->click();

  model.upload = UploadStatus::uploaded;
  auto no_link = build();
  EXPECT_EQ(no_link->findChild<QAbstractButton*>("export-cloud-copy"), nullptr);

  model.share_link = "https://cdn.example.test/v.mp4";
  auto uploaded = build();
  auto* copy = uploaded->findChild<QAbstractButton*>("export-cloud-copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(), "Copy");
  copy->click();
  uploaded->findChild<QAbstractButton*>("export-cloud-open")->click();
  model.link_recently_copied = true;
  EXPECT_EQ(build()->findChild<QAbstractButton*>("export-cloud-copy")->text(), "Copied");

  model.upload = UploadStatus::failed;
  EXPECT_FALSE(label_text(build().get(), "Cloud upload failed. Please try again.").isEmpty());
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "copy", "open"}));
}

TEST_F(ExportPanelTest, TheLastResultShowsAsACaption) {
  model.status_text = "ffmpeg failed: no space left";
  auto panel = build();
  auto* caption = panel->findChild<QLabel*>("video-export-status");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "ffmpeg failed: no space left");
}

}  // namespace
}  // namespace marvokel::panels
