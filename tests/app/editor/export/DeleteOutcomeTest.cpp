// What the editor shows and whether it closes after each deletion outcome.
#include "app/editor/export/DeleteOutcome.h"

#include <gtest/gtest.h>

namespace marvokel::window {
namespace {

using Kind = history_store::HistoryDeleteOutcome::Kind;

TEST(DeleteOutcome, EachOutcomeClosesOrKeepsTheEditorWithItsToast) {
  struct Case {
    history_store::HistoryDeleteOutcome outcome;
    bool notifications_on;
    bool close;
    std::optional<std::pair<std::string, std::string>> toast;
    bool after_update;
  };
  const std::filesystem::path path = "/shots/Screenshot 1.png";
  const std::vector<Case> cases = {
      {{Kind::Removed, {}, {}}, true, true, std::pair<std::string, std::string>{"Screenshot deleted", "Screenshot 1.png"},
       true},
      {{Kind::Removed, {}, {}}, false, true, std::nullopt, false},
      // History warnings show whatever the setting says.
      {{Kind::RemovedWithRecoveryCopy, "/cfg/.history.json.rec", {}}, false, true,
       std::pair<std::string, std::string>{"History recovery copy remains",
                                           "Could not remove the saved recovery copy at /cfg/.history.json.rec"},
       false},
      {{Kind::PersistFailed, {}, "disk full"}, false, true,
       std::pair<std::string, std::string>{
           "History update failed",
           "The screenshot was deleted, but its history entry may return after restart: disk full"},
       false},
      {{Kind::CleanupFailed, {}, {}}, true, false,
       std::pair<std::string, std::string>{"Delete failed", "The screenshot could not be deleted"}, false},
      {{Kind::LoadFailed, {}, "bad json"}, false, false,
       std::pair<std::string, std::string>{"Delete failed", "The screenshot could not be deleted"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.outcome.kind));
    const auto follow = delete_follow_up(c.outcome, path, c.notifications_on);
    EXPECT_EQ(follow.close_editor, c.close);
    ASSERT_EQ(follow.toast.has_value(), c.toast.has_value());
    if (!c.toast) continue;
    EXPECT_EQ(follow.toast->title, c.toast->first);
    EXPECT_EQ(follow.toast->body, c.toast->second);
    EXPECT_EQ(follow.toast->after_update, c.after_update);
  }
}

TEST(DeleteOutcome, APathWithoutFileNameGivesAnEmptyBody) {
  const auto follow = delete_follow_up({Kind::Removed, {}, {}}, "/", true);
  ASSERT_TRUE(follow.toast);
  EXPECT_EQ(follow.toast->body, "");
}

}  // namespace
}  // namespace marvokel::window
