// The colour picker's trigger and popover as widgets: opening, closing,
// applying colours from each input, and typing in the hexadecimal field.
#include "app/ui/color_picker/ColorPickerTrigger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::color_picker {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

struct Picker : ::testing::Test {
  Picker() {
    test::qt_app();
    window = std::make_unique<QWidget>();
    window->setGeometry(100, 100, 200, 100);
    auto callback = std::make_shared<const std::function<void(const std::string&)>>(
        [this](const std::string& text) { told.push_back(text); });
    theme.init_provider();
    theme::install(theme, theme::kDark, "default");
    trigger = new ColorPickerTrigger(*theme.provider(), theme::current_palette(theme), "#FF0000",
                                     {"#000000", "#3366ff", "#ffffff"}, callback, window.get());
    trigger->move(10, 20);
    window->show();
  }

  ColorPickerPopover* open() {
    trigger->click();
    EXPECT_TRUE(trigger->is_open());
    return trigger->popover();
  }

  void type(QWidget* into, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(into, &press);
  }

  theme::ThemeContext theme;  // outlives the window
  std::unique_ptr<QWidget> window;
  ColorPickerTrigger* trigger = nullptr;
  std::vector<std::string> told;
};

TEST_F(Picker, TriggerOpensBelowItselfOnTheNormalisedColourAndClosesAgain) {
  EXPECT_EQ(trigger->objectName(), "color-control");
  EXPECT_EQ(trigger->size(), QSize(54, 28));
  EXPECT_EQ(tooltip::hover_tooltip_of(trigger)->text(), "Choose color");

  ColorPickerPopover* popover = open();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->hex_field()->text(), "#ff0000");
  EXPECT_EQ(popover->body()->objectName(), "color-picker-popover");
  EXPECT_EQ(popover->body()->width(), kPopoverWidth);
  EXPECT_EQ(popover->body()->mapToGlobal(QPoint(0, 0)), trigger->mapToGlobal(QPoint(0, 28 + kPopoverOffset)));
  ASSERT_TRUE(test::run_until([&] { return trigger->chevron()->icon()->rotation() == 0.5f; }));

  QPointer<ColorPickerPopover> guard(popover);
  trigger->click();
  EXPECT_FALSE(trigger->is_open());
  EXPECT_EQ(trigger->chevron()->icon()->rotation(), 0.0f);
  EXPECT_TRUE(test::run_until([&] { return guard.isNull(); }));
  EXPECT_TRUE(told.empty());
}

// A trigger at the bottom right corner of its screen: the body opens whole on
// the screen, moved left and above the trigger.
TEST_F(Picker, ThePopoverStaysOnTheScreenOfATriggerInItsCorner) {
  const QRect area = window->screen()->availableGeometry();
  window->setGeometry(area.right() + 1 - 200, area.bottom() + 1 - 100, 200, 100);
  trigger->move(200 - trigger->width(), 100 - trigger->height());
  ASSERT_TRUE(test::run_until([&] { return window->geometry().bottomRight() == area.bottomRight(); }));
  ColorPickerPopover* popover = open();
  ASSERT_NE(popover, nullptr);
  const QRect body(popover->body()->mapToGlobal(QPoint(0, 0)), popover->body()->size());
  EXPECT_TRUE(area.contains(body));
  EXPECT_EQ(body.right(), area.right());
  EXPECT_EQ(body.bottom(), trigger->mapToGlobal(QPoint(0, 0)).y() - kPopoverOffset - 1);
  popover->close();
}

TEST_F(Picker, UnreadableOwnerColourOpensOnBlackAndEscapeCloses) {
  trigger->set_color("not a colour");
  ColorPickerPopover* popover = open();
  EXPECT_EQ(popover->hex_field()->text(), "#000000");
  type(popover, Qt::Key_Escape, QString());
  EXPECT_FALSE(trigger->is_open());
  EXPECT_EQ(trigger->popover(), nullptr);
}

TEST_F(Picker, EachInputAppliesAndTellsTheOwner) {
  ColorPickerPopover* popover = open();
  popover->findChildren<SwatchButton*>().at(1)->click();
  EXPECT_EQ(popover->hex_field()->text(), "#3366ff");

  // Top-right of the area: full saturation and value at the current hue.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(kAreaWidth, 0), QPointF(kAreaWidth, 0), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(popover->area(), &press);
  EXPECT_EQ(popover->hex_field()->text(), "#0040ff");

  QMouseEvent left_end(QEvent::MouseButtonPress, QPointF(0, 5), QPointF(0, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
  QCoreApplication::sendEvent(popover->hue(), &left_end);
  EXPECT_EQ(popover->hex_field()->text(), "#ff0000");
  EXPECT_THAT(told, ElementsAre("#3366ff", "#0040ff", "#ff0000"));
  EXPECT_EQ(trigger->color(), "#ff0000");
}

TEST_F(Picker, TypingInTheFieldIsNeverOverwritten) {
  ColorPickerPopover* popover = open();
  QLineEdit* hex = popover->hex_field();
  popover->activateWindow();
  hex->setFocus();
  ASSERT_TRUE(test::run_until([&] { return hex->hasFocus(); }));

  hex->selectAll();
  for (const char* key : {"#", "A", "B"}) type(hex, Qt::Key_unknown, key);
  EXPECT_EQ(hex->text(), "#AB");
  EXPECT_TRUE(told.empty());

  EXPECT_EQ(popover->random_button()->objectName(), "color-random");
  EXPECT_EQ(tooltip::hover_tooltip_of(popover->random_button())->text(), "Choose a random color");
  popover->random_button()->click();
  EXPECT_EQ(hex->text(), "#AB");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], MatchesRegex("#[0-9a-f]{6}"));

  for (const char* key : {"C", "D", "E", "F"}) type(hex, Qt::Key_unknown, key);
  EXPECT_EQ(hex->text(), "#ABCDEF");
  EXPECT_EQ(told.back(), "#abcdef");
  EXPECT_EQ(popover->model().color(), text_to_hsv("#abcdef"));
}

}  // namespace
}  // namespace marvokel::color_picker
