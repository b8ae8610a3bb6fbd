// Hover tooltips end to end: reports from trigger widgets, through a window's
// tooltip state, to the scripted fake daemon or to the native tooltip.
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/tooltip/TooltipService.h"
#include "app/ui/tooltip/WindowTooltips.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

#include "app/main/WindowClosed.h"
#include "app/system/native/WindowNumber.h"
#include "common/json/Json.h"
#include "support/Collector.h"
#include "support/FakeDaemon.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::tooltip {
namespace {

using json::Json;
using test::FakeDaemon;
using namespace std::chrono_literals;

void enter(QWidget* widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &event);
}

void press_key(QWidget* widget) {
  QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(widget, &event);
}

// A shown window with two buttons that have hover tooltips.
struct TestWindow {
  explicit TestWindow(TooltipService& service) {
    window = std::make_unique<QWidget>();
    window->setGeometry(40, 50, 300, 200);
    WindowTooltips::attach(window.get(), service);
    pause = new QPushButton("P", window.get());
    pause->setObjectName("pause");
    pause->setGeometry(10, 10, 28, 28);
    stop = new QPushButton("S", window.get());
    stop->setGeometry(50, 10, 28, 28);
    appkit_hover_tooltip(pause, "Pause");
    appkit_hover_tooltip(stop, "Stop");
    window->show();
  }
  WindowTooltips& state() const { return WindowTooltips::of(window.get()); }

  std::unique_ptr<QWidget> window;
  QPushButton* pause = nullptr;
  QPushButton* stop = nullptr;
};

struct TooltipWithDaemon : ::testing::Test {
  TooltipWithDaemon() {
    test::qt_app();
    daemon::DaemonClientOptions options;
    options.timings.quit_grace = 50ms;
    options.diagnostics = [d = diagnostics](const std::string& line) { d->add(line); };
    client = daemon::DaemonClient::create(FakeDaemon::program(), std::move(options));
    EXPECT_TRUE(client->ensure_started());
  }
  ~TooltipWithDaemon() override { client->shutdown(); }

  // The setTooltip params received so far.
  std::vector<Json> tooltips() const {
    std::vector<Json> out;
    for (const auto& line : fake.received()) {
      const Json request = Json::parse(line);
      if (request.at("method") == "setTooltip") out.push_back(request.at("params"));
    }
    return out;
  }
  bool wait_for_tooltips(std::size_t n) {
    return test::run_until([&] { return tooltips().size() >= n; });
  }

  FakeDaemon fake{"ready\nserve"};
  std::shared_ptr<test::Collector<std::string>> diagnostics = std::make_shared<test::Collector<std::string>>();
  std::shared_ptr<daemon::DaemonClient> client;
};

TEST_F(TooltipWithDaemon, HoversSendIncreasingSequencesOnceAndAKeyPressHides) {
  TooltipService service(client, [] { return true; });
  TestWindow w(service);
  const auto number = native::window_number_of(w.window.get());
  ASSERT_TRUE(number);

  enter(w.pause);
  ASSERT_TRUE(wait_for_tooltips(1));
  enter(w.pause);  // the same report again: nothing goes out
  EXPECT_EQ(service.last_sequence(), 1u);
  enter(w.stop);
  ASSERT_TRUE(wait_for_tooltips(2));
  press_key(w.pause);
  ASSERT_TRUE(wait_for_tooltips(3));
  leave(w.stop);  // already hidden by the key

  const auto sent = tooltips();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["sequence"], 1);
  EXPECT_EQ(sent[0]["text"], "Pause");
  EXPECT_EQ(sent[0]["ownerId"], *number);
  EXPECT_EQ(sent[0]["dark"], true);
  // Whichever button is hovered, the frame sent is the owner window's, in
  // the bottom-left space of the primary screen.
  const QRect g = w.window->geometry();
  const double primary = QGuiApplication::primaryScreen()->geometry().height();
  const Json window_frame{{"x", double(g.x())}, {"y", primary - g.y() - g.height()}, {"width", 300.0}, {"height", 200.0}};
  EXPECT_EQ(sent[0]["ownerFrame"], window_frame);
  EXPECT_EQ(sent[1]["ownerFrame"], window_frame);
  EXPECT_EQ(sent[1]["sequence"], 2);
  EXPECT_EQ(sent[1]["text"], "Stop");
  EXPECT_EQ(sent[2]["sequence"], 3);
  EXPECT_TRUE(sent[2]["text"].is_null());
  EXPECT_EQ(sent[2]["ownerId"], *number);
  EXPECT_FALSE(w.state().shown());
  EXPECT_FALSE(service.current());
  EXPECT_EQ(service.last_sequence(), 3u);
  EXPECT_TRUE(diagnostics->items().empty());
}

TEST_F(TooltipWithDaemon, HoverEndHidesOnlyItsOwnTooltipAndOtherWindowsSendNothing) {
  TooltipService service(client, [] { return false; });
  TestWindow w(service), other(service);

  enter(w.pause);
  ASSERT_TRUE(wait_for_tooltips(1));
  leave(w.stop);  // not the trigger shown
  clear_for_window(other.window.get());  // does not own the protected tooltip
  EXPECT_EQ(service.last_sequence(), 1u);
  ASSERT_TRUE(service.current());
  EXPECT_EQ(service.current()->text, "Pause");

  // A text change while hovered is a new report.
  appkit_hover_tooltip(w.pause, "Resume");
  ASSERT_TRUE(wait_for_tooltips(2));
  leave(w.pause);
  ASSERT_TRUE(wait_for_tooltips(3));
  const auto sent = tooltips();
  EXPECT_EQ(sent[1]["text"], "Resume");
  EXPECT_EQ(sent[1]["dark"], false);
  EXPECT_TRUE(sent[2]["text"].is_null());
  EXPECT_EQ(w.window->toolTip(), QString());
}

TEST_F(TooltipWithDaemon, AWindowClosedUnderItsTooltipHidesIt) {
  TooltipService service(client, [] { return false; });
  auto w = std::make_unique<TestWindow>(service);
  enter(w->stop);
  ASSERT_TRUE(wait_for_tooltips(1));
  w.reset();
  ASSERT_TRUE(wait_for_tooltips(2));
  EXPECT_TRUE(tooltips()[1]["text"].is_null());
  EXPECT_FALSE(service.current());
}

TEST_F(TooltipWithDaemon, AClosedWindowNoLongerOwnsTheProtectedTooltip) {
  TooltipService service(client, [] { return false; });
  TestWindow w(service), other(service);
  // As the launch subscribes it.
  const auto closes = main::watch_window_closes(clear_for_closed_window);
  const auto number = native::window_number_of(w.window.get());
  ASSERT_TRUE(number);

  // A tooltip for the whole window: no trigger whose hover could end.
  show_text(w.window.get(), QStringLiteral("Recording"));
  ASSERT_TRUE(wait_for_tooltips(1));
  EXPECT_EQ(tooltips()[0]["ownerFrame"]["width"], 300.0);
  other.window->close();  // not the owner: nothing to hide
  EXPECT_EQ(service.last_sequence(), 1u);
  w.window->close();
  ASSERT_TRUE(wait_for_tooltips(2));
  const auto sent = tooltips();
  EXPECT_EQ(sent[1]["sequence"], 2);
  EXPECT_TRUE(sent[1]["text"].is_null());
  EXPECT_EQ(sent[1]["ownerId"], *number);
  EXPECT_FALSE(service.current());

  // A window that never had a tooltip gets no tooltip state from closing.
  QWidget plain;
  plain.show();
  plain.close();
  EXPECT_EQ(plain.findChild<WindowTooltips*>(), nullptr);
  EXPECT_EQ(service.last_sequence(), 2u);
}

TEST(Tooltip, WithoutADaemonTheNativeTooltipShows) {
  test::qt_app();
  TooltipService service;  // no daemon client set yet
  TestWindow w(service);
  enter(w.pause);
  EXPECT_EQ(w.window->toolTip(), "Pause");
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w.pause->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(w.pause, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Pause");
  EXPECT_FALSE(service.current());

  press_key(w.stop);
  EXPECT_EQ(w.window->toolTip(), QString());
  enter(w.stop);
  EXPECT_EQ(w.window->toolTip(), "Stop");
  leave(w.stop);
  EXPECT_EQ(w.window->toolTip(), QString());
  EXPECT_EQ(service.last_sequence(), 0u);
  QToolTip::hideText();
}

TEST(Tooltip, OwnerFrameIsInTheBottomLeftSpaceAndOnlyWhenValid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto f = owner_frame_of(QRectF(10, 20, 300, 200), 1080);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->x, 10);
  EXPECT_EQ(f->y, 1080 - 20 - 200);
  EXPECT_EQ(f->width, 300);
  EXPECT_EQ(f->height, 200);
  for (const QRectF& bad : {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, -1), QRectF(nan, 0, 10, 10), QRectF(0, inf, 10, 10)})
    EXPECT_FALSE(owner_frame_of(bad, 1080)) << bad.x() << " " << bad.y() << " " << bad.width() << " " << bad.height();
  EXPECT_FALSE(owner_frame_of(QRectF(0, 0, 10, 10), std::nullopt));
}

TEST(Tooltip, HoverElementIdAndReplacement) {
  test::qt_app();
  QWidget trigger;
  trigger.setObjectName("color-random");
  auto* first = appkit_hover_tooltip(&trigger, "One");
  EXPECT_EQ(first->objectName(), "color-random-appkit-hover-tooltip");
  EXPECT_EQ(appkit_hover_tooltip(&trigger, "Two"), first);
  EXPECT_EQ(hover_tooltip_of(&trigger)->text(), "Two");
}

}  // namespace
}  // namespace marvokel::tooltip
