// Which controls a card shows and where.
#include "app/windows/preview/CardControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace marvokel::preview {
namespace {

std::vector<std::string> ids(const std::vector<CardControl>& controls) {
  std::vector<std::string> out;
  for (const auto& c : controls) out.push_back(c.id);
  return out;
}

const CardControl& find(const std::vector<CardControl>& controls, const std::string& id) {
  const auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.id == id; });
  EXPECT_NE(it, controls.end()) << id;
  return *it;
}

TEST(CardControls, ScreenshotAndRecordingCardsOfferTheirOwnActions) {
  const auto now = Clock::now();
  const auto shot = card_controls(screenshot_card(3, "/s.png", false, now), {});
  EXPECT_EQ(ids(shot), (std::vector<std::string>{"preview-close", "preview-delete", "preview-edit", "preview-polish",
                                                 "preview-show-in-folder", "preview-copy", "preview-upload"}));
  EXPECT_EQ(find(shot, "preview-delete").tooltip, "Delete screenshot");
  EXPECT_EQ(find(shot, "preview-close").tooltip, "Close preview");

  PreviewCard recording = recording_card(4, "/r.marvokel", now);
  recording.saving = false;
  const auto rec = card_controls(recording, {.several_displays = true, .polish_tooltip = {}});
  EXPECT_EQ(ids(rec), (std::vector<std::string>{"preview-close", "preview-delete", "preview-copy-video",
                                                "preview-show-in-folder", "preview-upload",
                                                "preview-display-menu-4"}));
  EXPECT_EQ(find(rec, "preview-delete").tooltip, "Delete recording");
  EXPECT_EQ(find(rec, "preview-display-menu-4").icon, "monitor");

  // During an export the Copy pill gives way to its progress and Cancel.
  recording.transfer_busy = true;
  recording.export_cancel = std::make_shared<std::atomic<bool>>(false);
  const auto exporting = ids(card_controls(recording, {}));
  EXPECT_NE(std::find(exporting.begin(), exporting.end(), "preview-exporting"), exporting.end());
  EXPECT_NE(std::find(exporting.begin(), exporting.end(), "preview-cancel-export"), exporting.end());
  EXPECT_EQ(std::find(exporting.begin(), exporting.end(), "preview-copy-video"), exporting.end());
}

TEST(CardControls, BusyStatesChangeTooltipsAndSpinners) {
  PreviewCard card = screenshot_card(5, "/s.png", true, Clock::now());
  EXPECT_EQ(saving_label(card), "Saving capture\u2026");
  card.saving = false;
  EXPECT_EQ(saving_label(card), std::nullopt);
  card.deleting = true;
  card.copying = true;
  const auto controls = card_controls(card, {.several_displays = false, .polish_tooltip = "Copy with \"Ocean\""});
  EXPECT_EQ(find(controls, "preview-delete").tooltip, "Deleting\u2026");
  EXPECT_TRUE(find(controls, "preview-delete").spinner);
  EXPECT_EQ(find(controls, "preview-copy").tooltip, "Copying\u2026");
  EXPECT_TRUE(find(controls, "preview-copy").spinner);
  EXPECT_EQ(find(controls, "preview-polish").tooltip, "Copy with \"Ocean\"");
  EXPECT_EQ(saving_label(recording_card(6, "/r", Clock::now())), "Saving recording\u2026");
}

TEST(CardControls, ControlsLieInsideTheCardWithoutOverlapping) {
  PreviewCard card = screenshot_card(7, "/s.png", false, Clock::now());
  const auto controls = card_controls(card, {.several_displays = true, .polish_tooltip = {}});
  const QRectF bounds(0, 0, kCardWidth, kCardHeight);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(bounds.contains(controls[i].rect)) << controls[i].id;
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i].rect.intersects(controls[j].rect)) << controls[i].id << " " << controls[j].id;
    EXPECT_EQ(control_at(controls, controls[i].rect.center())->id, controls[i].id);
  }
  EXPECT_EQ(control_at(controls, QPointF(100, 100)), nullptr) << "the picture itself is no control";
}

}  // namespace
}  // namespace marvokel::preview
