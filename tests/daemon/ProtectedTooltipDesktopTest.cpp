#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

#include "daemon/panels/DisplayCoordinates.h"
#include "daemon/recording/control/RecordingControlModule.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/LoggedErrors.h"
#include "support/RecordingLineWriter.h"
#include "support/StderrCapture.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Params;

class ProtectedTooltipDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  void SetUp() override {
    for (const auto& window : platform::listWindows()) {
      if (window.id == owner.ids().front()) ownerBounds = window.bounds;
    }
    ASSERT_FALSE(ownerBounds.empty());
    // The mouse inside the owner window unless a test moves it.
    mouse = {ownerBounds.x + 50, ownerBounds.y + 50};
    module.setPointSource([this] {
      return UpPoint{static_cast<double>(mouse.x()), DisplayCoordinates::primaryHeight() - mouse.y()};
    });
  }

  Json setTooltip(std::uint64_t sequence, std::optional<std::string> text, const std::string& id) {
    send(sequence, std::move(text), id);
    return answer(id);
  }

  // `element`: an owner frame in screen coordinates with y down, sent in the
  // bottom-left space as the app sends it.
  void send(std::uint64_t sequence, std::optional<std::string> text, const std::string& id,
            std::optional<QRect> element = std::nullopt) {
    Params params{{"ownerId", Json(owner.ids().front())}, {"sequence", Json(sequence)}, {"dark", Json(true)}};
    if (text) params["text"] = Json(*text);
    if (element) {
      params["ownerFrame"] = Json{{"x", double(element->x())},
                                  {"y", DisplayCoordinates::primaryHeight() - element->y() - element->height()},
                                  {"width", double(element->width())},
                                  {"height", double(element->height())}};
    }
    module.handle("setTooltip", params, id);
  }

  Json answer(const std::string& id) {
    Json found;
    EXPECT_TRUE(test::waitUntil([&] {
      for (const auto& line : out.lines()) {
        const Json parsed = json::parse_strict(line).value();
        if (parsed["id"] == id) {
          found = parsed;
          return true;
        }
      }
      return false;
    })) << id;
    return found;
  }

  static Json visible(const std::string& id, bool value) {
    return Json{{"id", id}, {"success", true}, {"result", {{"visible", value}}}};
  }

  // The owner, and a window under the place where its tooltip goes.
  test::TestWindows owner{{"400x300+200+150:Owner:3060C0", "600x300+100+470:Below:E0E0E0"}};
  platform::Rect ownerBounds;
  QPoint mouse;
  RecordingCaptureWindowRegistry registry;
  std::shared_ptr<ProtectedTooltip> tooltip = std::make_shared<ProtectedTooltip>(registry);
  test::RecordingLineWriter out;
  RecordingControlModule module{out, std::make_shared<SystemIOSDeviceSource>(), tooltip};
};

TEST(TooltipLabelText, WrapsIntoAtMostFourLinesAndEndsACutTextWithAnEllipsis) {
  test::ensureApplication();
  const QFont font;
  const double width = 120;
  const QFontMetricsF metrics(font);

  const QString shortText = QStringLiteral("Pause");
  EXPECT_EQ(tooltipLabelText(shortText, font, width, 4), shortText);

  QString longText;
  for (int i = 0; i < 40; ++i) longText += QStringLiteral("word%1 ").arg(i);
  const QStringList lines = tooltipLabelText(longText, font, width, 4).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
  EXPECT_TRUE(lines.front().startsWith(QStringLiteral("word0")));
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();

  // Exactly four lines' worth is shown whole.
  const QStringList whole = tooltipLabelText(lines.mid(0, 3).join(QLatin1Char(' ')) + QStringLiteral(" end"), font, width, 4)
                                .split(QLatin1Char('\n'));
  EXPECT_FALSE(whole.back().endsWith(QChar(0x2026)));
}

TEST_F(ProtectedTooltipDesktopTest, ShownUnderItsOwnerAndAbsentFromOurGrabs) {
  EXPECT_EQ(setTooltip(1, "Stop recording", "t1"), visible("t1", true));
  TooltipPanel* panel = tooltip->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowOpacity(), 1.0);
  EXPECT_EQ(panel->geometry().top(), ownerBounds.bottom() + 4) << "4 points under the owner window";
  EXPECT_EQ(registry.currentWindowIDs(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(panel->winId())});

  ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible(); }));
  const QRect g = panel->geometry();
  const platform::Rect area{g.x(), g.y(), g.width(), g.height()};
  const auto dark = [](std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
  };
  // The panel's dark fill is on screen when we ask to keep marked windows...
  std::uint32_t seen = 0;
  ASSERT_TRUE(test::waitUntil([&] {
    const auto kept = platform::grabScreen(area, platform::ExcludedWindows::keep);
    if (kept) seen = test::rgbAt(*kept, 3, g.height() / 2);
    return kept && dark(seen);
  })) << std::hex << seen;
  // ...and our ordinary grabs show what lies beneath it.
  const auto without = platform::grabScreen(area);
  ASSERT_TRUE(without);
  const std::uint32_t beneath = test::rgbAt(*without, 3, g.height() / 2);
  EXPECT_NE(beneath, seen);

  // A repeated sequence changes nothing.
  EXPECT_EQ(setTooltip(1, "Other", "t2"), visible("t2", false));
  EXPECT_EQ(tooltip->panel(), panel);

  // A newer sequence without text hides it, and the panel leaves the registry.
  EXPECT_EQ(setTooltip(2, std::nullopt, "t3"), visible("t3", false));
  EXPECT_EQ(tooltip->panel(), nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return registry.currentWindowIDs().empty(); }));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto after = platform::grabScreen(area, platform::ExcludedWindows::keep);
    return after && test::rgbAt(*after, 3, g.height() / 2) == beneath;
  }));
}

// The owner window's own bounds from the window list place the tooltip; a
// frame the request states, on the window or off it, does not move it.
TEST_F(ProtectedTooltipDesktopTest, TheOwnerWindowsBoundsPlaceTheTooltipWhateverFrameIsSent) {
  const QRect button(ownerBounds.x + 40, ownerBounds.y + 40, 28, 28);
  const QRect elsewhere(ownerBounds.x + ownerBounds.width + 300, ownerBounds.y, 28, 28);
  struct Case {
    QRect frame;
    int expected_top;
  };
  std::uint64_t sequence = 0;
  for (const Case& c : {Case{button, ownerBounds.y + ownerBounds.height + 4},
                        Case{elsewhere, ownerBounds.y + ownerBounds.height + 4}}) {
    const std::string id = "e" + std::to_string(++sequence);
    send(sequence, "Pen (P)", id, c.frame);
    EXPECT_EQ(answer(id), visible(id, true)) << c.frame.x();
    TooltipPanel* panel = tooltip->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry().top(), c.expected_top) << c.frame.x();
    const std::string hide = "h" + std::to_string(++sequence);
    send(sequence, std::nullopt, hide);
    answer(hide);
  }
}

// An owner the window manager does not list (an override-redirect bar, as
// the scroll-capture controls are) still gets its tooltip, placed by the
// frame the request states.
TEST_F(ProtectedTooltipDesktopTest, AnOwnerTheWindowManagerDoesNotListIsPlacedByItsStatedFrame) {
  QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  bar.setGeometry(300, 600, 168, 52);
  bar.show();
  const auto id = static_cast<std::uint32_t>(bar.winId());
  ASSERT_TRUE(test::waitUntil([&] { return !platform::existingWindows({id}).empty(); }));
  mouse = {bar.x() + 40, bar.y() + 20};
  Params params{{"ownerId", Json(id)}, {"sequence", Json(1)}, {"dark", Json(true)}, {"text", Json("Done (Enter)")}};
  params["ownerFrame"] = Json{{"x", double(bar.x())},
                              {"y", DisplayCoordinates::primaryHeight() - bar.y() - bar.height()},
                              {"width", double(bar.width())},
                              {"height", double(bar.height())}};
  module.handle("setTooltip", params, "o1");
  EXPECT_EQ(answer("o1"), visible("o1", true));
  TooltipPanel* panel = tooltip->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->geometry().top(), bar.y() + bar.height() + 4);
  module.handle("setTooltip", Params{{"ownerId", Json(id)}, {"sequence", Json(2)}, {"dark", Json(true)}}, "o2");
  answer("o2");
}

TEST_F(ProtectedTooltipDesktopTest, MouseOutsideTheOwnerShowsNothing) {
  mouse = {ownerBounds.x - 20, ownerBounds.y + 20};
  EXPECT_EQ(setTooltip(1, "Pause", "m1"), visible("m1", false));
  EXPECT_EQ(tooltip->panel(), nullptr);
  EXPECT_TRUE(registry.currentWindowIDs().empty());
}

TEST_F(ProtectedTooltipDesktopTest, ALaterRequestWinsOverOneStillBeingPresented) {
  // A screenshot in progress holds presentations back.
  registry.beginScreenshot();
  send(1, "First", "q1");
  ASSERT_TRUE(test::waitUntil([&] { return tooltip->panel() != nullptr; }));
  const TooltipPanel* first = tooltip->panel();
  send(2, "Second", "q2");
  ASSERT_TRUE(test::waitUntil([&] { return tooltip->panel() != nullptr && tooltip->panel() != first; }));
  EXPECT_TRUE(out.lines().empty());
  registry.finishScreenshot();
  EXPECT_EQ(answer("q1"), visible("q1", false));
  EXPECT_EQ(answer("q2"), visible("q2", true));
  ASSERT_NE(tooltip->panel(), nullptr);
  EXPECT_EQ(tooltip->panel()->label().text(), "Second");
  EXPECT_TRUE(test::waitUntil([&] { return registry.currentWindowIDs().size() == 1; }));
}

TEST_F(ProtectedTooltipDesktopTest, APanelBeingRetiredLeavesTheRegistryAfterItsTooltipIsGone) {
  const std::uint32_t ownerId = owner.ids().front();
  const auto point = [this] {
    return UpPoint{static_cast<double>(mouse.x()), DisplayCoordinates::primaryHeight() - mouse.y()};
  };
  // Gone right after the newer request, and after the retirement has had a turn.
  for (const bool retirementStarted : {false, true}) {
    SCOPED_TRACE(retirementStarted);
    auto own = std::make_shared<ProtectedTooltip>(registry);
    std::optional<bool> shown;
    ASSERT_TRUE(own->accept(1, ownerId, "Pause"));
    own->show(1, ownerId, "Pause", false, point, [] { return std::optional<UpRect>(); },
              [&](bool visible, std::optional<std::string>) { shown = visible; });
    ASSERT_TRUE(test::waitUntil([&] { return shown.has_value(); }));
    ASSERT_TRUE(*shown);
    ASSERT_EQ(registry.currentWindowIDs().size(), 1u);

    registry.beginScreenshot();
    EXPECT_FALSE(own->accept(2, ownerId, std::nullopt));
    if (retirementStarted) QCoreApplication::processEvents();
    own.reset();
    registry.finishScreenshot();
    EXPECT_TRUE(test::waitUntil([&] { return registry.currentWindowIDs().empty(); }));
  }
}

TEST_F(ProtectedTooltipDesktopTest, AFailedFilterPushRetiresThePanelAndIsReported) {
  registry.setFilterUpdater(std::nullopt, [](std::vector<std::uint32_t>,
                                             RecordingCaptureWindowRegistry::FailableContinuation finish) {
    finish(RecordingCaptureFilterError::unavailableDisplay(7).description());
  });
  test::AllowLoggedErrors failing_filter;
  test::StderrCapture errors;
  const Json failed = setTooltip(1, "Pause", "f1");
  EXPECT_EQ(failed["error"], (Json{{"code", "CAPTURE_ERROR"},
                                   {"message", "The screen capture could not resolve recording display ID: 7"}}));
  EXPECT_EQ(tooltip->panel(), nullptr);
  EXPECT_TRUE(registry.currentWindowIDs().empty());
  // The retiring panel's own filter push fails too: only logged.
  EXPECT_NE(errors.text().find("[tooltip] failed to update capture exclusions: "
                               "The screen capture could not resolve recording display ID: 7"),
            std::string::npos)
      << errors.text();
  registry.setFilterUpdater();
}

}  // namespace
}  // namespace marvokel::daemon
