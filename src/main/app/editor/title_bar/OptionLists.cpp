#include "app/editor/title_bar/OptionLists.h"

#include <QPainter>

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/editor/toolbar/OptionList.h"
#include "app/theme/ThemeProvider.h"
#include "app/theme/color/Color.h"
#include "app/ui/icon/Icon.h"

namespace marvokel::title_bar {
namespace {

struct Thickness {
  double width;
  int bar_height;
};
constexpr std::array<Thickness, 5> kThickness{{{1, 2}, {3, 4}, {8, 6}, {13, 8}, {21, 10}}};
constexpr int kUnlistedBarHeight = 4;
constexpr double kThicknessTolerance = 0.01;

constexpr std::array<double, 5> kOpacities{0.2, 0.3, 0.4, 0.5, 0.6};
constexpr double kOpacityTolerance = 0.001;

struct ArrowStyle {
  std::string_view value;
  std::string_view label;
  std::string_view path;
};
constexpr std::array<ArrowStyle, 4> kArrowStyles{{
    {"standard", "Standard", "M 20 12 L 4 12 M4 12 L8 8 M4 12 L8 16"},
    {"curved", "Curved", "M20 6 Q12 6 8 18 M8 18 L12 14 M8 18 L4 14"},
    {"double", "Double", "M 20 12 L 4 12 M4 12 L8 8 M4 12 L8 16 M20 12 L16 8 M20 12 L16 16"},
    {"double-curved", "Double Curved", "M11 19H5v-6 M13 5h6v6 M19 5 5 19"},
}};

struct FillMode {
  std::string_view value;
  std::string_view label;
};
constexpr std::array<FillMode, 2> kFillModes{{{"outline", "Outline"}, {"filled", "Filled"}}};

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// A box holding a bar of the given size, filled with one colour.
class Bar : public QWidget {
 public:
  Bar(QSize box, int bar_width, int bar_height, QColor color, QWidget* parent)
      : QWidget(parent), bar_width_(bar_width), bar_height_(bar_height), color_(color) {
    setFixedSize(box);
    setProperty("barHeight", bar_height);
  }
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    const QRectF bar((width() - bar_width_) / 2.0, (height() - bar_height_) / 2.0, bar_width_, bar_height_);
    painter.drawRoundedRect(bar, bar_height_ / 2.0, bar_height_ / 2.0);
  }

 private:
  int bar_width_, bar_height_;
  QColor color_;
};

// The shape-fill swatch: a 16 px box with a 14 px square of 2 px corners,
// bordered in the colour and filled with it when filled.
class FillSwatch : public QWidget {
 public:
  FillSwatch(QColor color, bool filled, QWidget* parent) : QWidget(parent), color_(color), filled_(filled) {
    setFixedSize(16, 16);
    setProperty("filled", filled);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 1.5));
    painter.setBrush(filled_ ? QBrush(color_) : Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.75, 1.75, 12.5, 12.5), 2, 2);
  }

 private:
  QColor color_;
  bool filled_;
};

QWidget* arrow_icon(std::string_view style, int size, QWidget* parent) {
  return new icon::Icon(std::string(arrow_style_path(style)), size, icon::kDefaultStrokeWidth, parent);
}

}  // namespace

int thickness_bar_height(double stroke_width) {
  for (const auto& entry : kThickness) {
    if (std::abs(stroke_width - entry.width) <= kThicknessTolerance) return entry.bar_height;
  }
  return kUnlistedBarHeight;
}

std::string_view arrow_style_path(std::string_view style) {
  for (const auto& entry : kArrowStyles) {
    if (entry.value == style) return entry.path;
  }
  return kArrowStyles[0].path;
}

QWidget* thickness_list(const theme::ThemeProvider& provider, const theme::Palette& palette, double stroke_width,
                        const toolbar::OptionCallback& on_option, QWidget* parent) {
  const QColor bar_color = palette.qcolor(theme::Palette::kText);
  std::vector<toolbar::ListEntry> entries;
  for (const auto& entry : kThickness) {
    const int height = entry.bar_height;
    entries.push_back(toolbar::ListEntry{
        .label = QString::fromStdString(fmt::format("{}px", entry.width)),
        .preview = [height, bar_color] { return new Bar(QSize(32, 16), 32, height, bar_color, nullptr); },
        .picked = std::abs(stroke_width - entry.width) <= kThicknessTolerance,
        .on_click = [on_option, width = entry.width] { on_option(editor::StyleChange::number(editor::StyleKind::StrokeWidth, width)); },
    });
  }
  auto* trigger = new Bar(QSize(16, 16), 16, thickness_bar_height(stroke_width), bar_color, nullptr);
  trigger->setObjectName(QStringLiteral("tool-option-thickness-bar"));
  return new toolbar::OptionList(provider, QStringLiteral("tool-option-thickness"), "toolbar",
                                 QStringLiteral("Line thickness"), trigger, std::move(entries), parent);
}

QWidget* highlight_opacity_list(const theme::ThemeProvider& provider, double opacity,
                                const toolbar::OptionCallback& on_option, QWidget* parent) {
  std::vector<toolbar::ListEntry> entries;
  for (double value : kOpacities) {
    entries.push_back(toolbar::ListEntry{
        .label = QString::fromStdString(fmt::format("{}%", static_cast<long>(std::round(value * 100)))),
        .picked = std::abs(opacity - value) <= kOpacityTolerance,
        .on_click = [on_option, value] { on_option(editor::StyleChange::number(editor::StyleKind::HighlightOpacity, value)); },
    });
  }
  return new toolbar::OptionList(provider, QStringLiteral("tool-option-highlight"), "toolbar",
                                 QStringLiteral("Highlight opacity"), icon::icon_element("highlighter", 16),
                                 std::move(entries), parent);
}

QWidget* arrow_style_list(const theme::ThemeProvider& provider, std::string_view style,
                          const toolbar::OptionCallback& on_option, QWidget* parent) {
  std::vector<toolbar::ListEntry> entries;
  for (const auto& entry : kArrowStyles) {
    entries.push_back(toolbar::ListEntry{
        .label = qstring(entry.label),
        .preview = [value = entry.value] { return arrow_icon(value, 24, nullptr); },
        .picked = entry.value == style,
        .on_click = [on_option, value = std::string(entry.value)] {
          on_option(editor::StyleChange::text(editor::StyleKind::ArrowStyle, value));
        },
    });
  }
  return new toolbar::OptionList(provider, QStringLiteral("tool-option-arrow"), "toolbar", QStringLiteral("Arrow style"),
                                 arrow_icon(style, 20, nullptr), std::move(entries), parent);
}

QWidget* shape_fill_list(const theme::ThemeProvider& provider, std::string_view mode, std::string_view color,
                         const toolbar::OptionCallback& on_option, QWidget* parent) {
  const QColor swatch_color = color::quantize_to_hsla(color::parse_css_color(color)).to_qcolor();
  std::vector<toolbar::ListEntry> entries;
  for (const auto& entry : kFillModes) {
    const bool filled = entry.value == "filled";
    entries.push_back(toolbar::ListEntry{
        .label = qstring(entry.label),
        .preview = [swatch_color, filled] { return new FillSwatch(swatch_color, filled, nullptr); },
        .picked = entry.value == mode,
        .on_click = [on_option, value = std::string(entry.value)] {
          on_option(editor::StyleChange::text(editor::StyleKind::ShapeFillMode, value));
        },
    });
  }
  auto* trigger = new FillSwatch(swatch_color, mode == "filled", nullptr);
  trigger->setObjectName(QStringLiteral("tool-option-shape-swatch"));
  return new toolbar::OptionList(provider, QStringLiteral("tool-option-shape"), "toolbar", QStringLiteral("Shape fill"),
                                 trigger, std::move(entries), parent);
}

}  // namespace marvokel::title_bar
