#include "app/editor/toolbar/ToolOptions.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/editor/toolbar/ChoiceTables.h"
#include "app/editor/toolbar/OptionList.h"
#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/text_render/TextRender.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/color_picker/ColorPickerTrigger.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/primitives/PopupPlacement.h"

namespace marvokel::toolbar {
namespace {

constexpr int kIconSize = 16;
constexpr int kBadgeBox = 20;
constexpr double kBadgeSquare = 16.67;
constexpr double kBadgeGlyph = 9.17;
constexpr int kChoiceGap = 12;
constexpr int kFontLabelWidth = 64;
constexpr int kSampleSize = 12;
constexpr int kCaptionSize = 12;

struct PopoverSpec {
  editor::EditorTool tool;
  std::string_view id;
  std::string_view name;
  int width;
};

constexpr PopoverSpec kPopovers[] = {
    {editor::EditorTool::Text, kTextPopover, "Text options", 160},
    {editor::EditorTool::Number, kNumberPopover, "Number options", 192},
    {editor::EditorTool::Redact, kRedactPopover, "Redaction options", 160},
};

const PopoverSpec* spec_of(std::string_view id) {
  for (const auto& spec : kPopovers) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

const PopoverSpec& spec_of(editor::EditorTool tool) {
  for (const auto& spec : kPopovers) {
    if (spec.tool == tool) return spec;
  }
  return kPopovers[0];
}

// The font a text annotation of that family shows on screen.
QFont font_for_family(std::string_view family) {
  QFont font(text_render::font_family_name(family));
  return font;
}

QFont sized_font(int pixels, int weight) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

class Badge : public QWidget {
 public:
  Badge(QColor fill, QColor glyph_color, QString glyph, QWidget* parent)
      : QWidget(parent), fill_(fill), glyph_color_(glyph_color), glyph_(std::move(glyph)) {
    setFixedSize(kBadgeBox, kBadgeBox);
    setObjectName(QStringLiteral("number-style-badge"));
    setAccessibleName(glyph_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = (kBadgeBox - kBadgeSquare) / 2;
    const QRectF square(inset, inset, kBadgeSquare, kBadgeSquare);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(square, 3, 3);
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(kBadgeGlyph)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(glyph_color_);
    painter.drawText(square, Qt::AlignCenter, glyph_);
  }

 private:
  QColor fill_, glyph_color_;
  QString glyph_;
};

class CloseWatcher : public QObject {
 public:
  CloseWatcher(QWidget* watched, std::function<void()> on_close) : QObject(watched), on_close_(std::move(on_close)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close && on_close_) on_close_();
    return false;
  }

 private:
  std::function<void()> on_close_;
};

class OptionRow : public QWidget {
 public:
  OptionRow(QColor border, QWidget* parent) : QWidget(parent), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), border_);
  }

 private:
  QColor border_;
};

// One row of the choice list.
QWidget* render_choice(const theme::ThemeProvider& provider, const theme::Palette& palette, editor::EditorTool tool,
                       const Choice& choice, bool picked, std::function<void()> on_click, QWidget* parent) {
  auto* row = new primitives::KitButton(provider, parent);
  row->setObjectName(QString::fromStdString(fmt::format("tool-choice-{}-{}", tool_info(static_cast<std::uint8_t>(tool)).id, choice.value)));
  auto* layout = row->content();
  layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->setSpacing(kChoiceGap);
  auto* mark = picked ? static_cast<QWidget*>(icon::icon_element("check", kCheckSize, row)) : new QWidget(row);
  mark->setFixedSize(kCheckSize, kCheckSize);
  mark->setObjectName(picked ? QStringLiteral("picked") : QString());
  layout->addWidget(mark);
  const QString label = QString::fromUtf8(choice.label.data(), static_cast<int>(choice.label.size()));
  switch (tool) {
    case editor::EditorTool::Text: {
      QFont font = font_for_family(choice.value);
      font.setWeight(QFont::Medium);
      auto* name = new QLabel(label, row);
      name->setFont(font);
      name->setFixedWidth(kFontLabelWidth);
      auto* sample = new QLabel(QStringLiteral("Aa"), row);
      QFont sample_font = font;
      sample_font.setPixelSize(kSampleSize);
      sample->setFont(sample_font);
      QPalette muted = sample->palette();
      muted.setColor(QPalette::WindowText, palette.qcolor(theme::Palette::kMutedText));
      sample->setPalette(muted);
      layout->addWidget(name);
      layout->addWidget(sample);
      break;
    }
    case editor::EditorTool::Number:
      layout->addWidget(number_style_badge(palette, choice.value, row));
      layout->addWidget(new QLabel(label, row));
      break;
    default:
      layout->addWidget(icon::icon_element(redaction_style_icon(choice.value, "square"), kIconSize, row));
      layout->addWidget(new QLabel(label, row));
      break;
  }
  QObject::connect(row, &QAbstractButton::clicked, row, [on_click = std::move(on_click)] { on_click(); });
  return row;
}

}  // namespace

std::string number_text(double value) { return fmt::format("{}", value); }

QWidget* number_style_badge(const theme::Palette& palette, std::string_view number_style, QWidget* parent) {
  return new Badge(palette.qcolor(theme::Palette::kAccent), palette.qcolor(theme::Palette::kOnAccent),
                   QString::fromUtf8(number_style_sample(number_style).data(),
                                     static_cast<int>(number_style_sample(number_style).size())),
                   parent);
}

QWidget* option_row(const theme::Palette& palette, const QString& caption, QWidget* control, QWidget* parent) {
  auto* row = new OptionRow(palette.qcolor(theme::Palette::kBorder), parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  auto* label = new QLabel(caption, row);
  label->setFont(sized_font(kCaptionSize, QFont::Normal));
  QPalette muted = label->palette();
  muted.setColor(QPalette::WindowText, palette.qcolor(theme::Palette::kMutedText));
  label->setPalette(muted);
  layout->addWidget(label);
  layout->addStretch(1);
  control->setParent(row);
  layout->addWidget(control);
  return row;
}

QWidget* option_select(const theme::ThemeProvider& provider, const QString& id, const QString& name, int width,
                       const std::vector<SelectEntry>& entries, const std::string& current,
                       std::function<void(const std::string&)> on_choose, std::optional<QFont> font,
                       QWidget* parent) {
  QString shown = QString::fromStdString(current);
  std::vector<ListEntry> list;
  for (const auto& entry : entries) {
    const bool picked = entry.value == current;
    if (picked) shown = entry.label;
    QFont entry_font = font.value_or(QFont());
    entry_font.setWeight(QFont::Normal);
    list.push_back(ListEntry{.label = entry.label,
                             .picked = picked,
                             .on_click = [on_choose, value = entry.value] { on_choose(value); },
                             .font = entry_font});
  }
  auto* text = new QLabel(shown);
  text->setObjectName(id + QStringLiteral("-current"));
  if (font) text->setFont(*font);
  auto* select = new OptionList(provider, id, "tool-popover", name, text, std::move(list), parent);
  select->setFixedWidth(width);
  return select;
}

ToolOptionsPopover::ToolOptionsPopover(const theme::ThemeProvider& provider, const theme::Palette& palette,
                                       editor::EditorTool tool, std::string_view popover_id, QWidget* trigger_icon,
                                       const editor::StyleDefaults& style, OptionCallback on_option,
                                       std::shared_ptr<PopoverFlags> flags, QWidget* parent)
    : KitButton(provider, parent), provider_(provider), palette_(palette), tool_(tool), id_(popover_id),
      style_(style), on_option_(std::move(on_option)), flags_(std::move(flags)) {
  setObjectName(QString::fromStdString(id_));
  const auto& spec = spec_of(tool_);
  const QString name = QString::fromUtf8(spec.name.data(), static_cast<int>(spec.name.size()));
  setAccessibleName(name);
  tooltip::appkit_hover_tooltip(this, name);
  auto* row = content();
  row->setSpacing(4);
  trigger_icon->setParent(this);
  row->addWidget(trigger_icon, 0, Qt::AlignCenter);
  auto* chevron = color_picker::collapsible_section(palette_.qcolor(theme::Palette::kMutedText), this);
  chevron->set_open(is_open());
  chevron_ = chevron->icon();
  row->addWidget(chevron_, 0, Qt::AlignCenter);
  connect(this, &QAbstractButton::clicked, this, [this] { set_open(!is_open()); });
}

void ToolOptionsPopover::showEvent(QShowEvent* event) {
  KitButton::showEvent(event);
  // A popover left open by the previous render opens again where it is now.
  if (is_open() && !panel_) build_panel();
}

bool ToolOptionsPopover::is_open() const {
  const auto found = flags_->find(id_);
  return found != flags_->end() && found->second;
}

void ToolOptionsPopover::set_open(bool open) {
  (*flags_)[id_] = open;
  if (!open) {
    if (panel_) panel_->close();
    return;
  }
  if (!panel_) build_panel();
}

void ToolOptionsPopover::build_panel() {
  const auto& spec = spec_of(tool_);
  auto* panel = new QFrame(this, Qt::Popup);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QString::fromStdString(id_) + QStringLiteral("-panel"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFixedWidth(spec.width);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);

  auto* choices = new QWidget(panel);
  choices->setObjectName(QStringLiteral("choices"));
  auto* choice_column = new QVBoxLayout(choices);
  choice_column->setContentsMargins(4, 0, 4, 4);
  choice_column->setSpacing(0);
  using editor::StyleChange;
  using editor::StyleKind;
  const auto send_text = [on_option = on_option_](StyleKind kind, std::string text) {
    on_option(StyleChange::text(kind, std::move(text)));
  };
  // List values are the numbers' own texts.
  const auto send_number = [on_option = on_option_](StyleKind kind, const std::string& text) {
    on_option(StyleChange::number(kind, std::stod(text)));
  };

  std::span<const Choice> table;
  std::string current;
  StyleKind kind = StyleKind::RedactStyle;
  switch (tool_) {
    case editor::EditorTool::Text:
      table = font_family_choices(), current = style_.text_font_family, kind = StyleKind::TextFontFamily;
      break;
    case editor::EditorTool::Number:
      table = number_style_choices(), current = style_.number_style, kind = StyleKind::NumberStyle;
      break;
    default:
      table = redaction_style_choices(), current = style_.redact_style, kind = StyleKind::RedactStyle;
      break;
  }
  for (const auto& choice : table) {
    choice_column->addWidget(render_choice(provider_, palette_, tool_, choice, choice.value == current,
                                           [send_text, kind, value = std::string(choice.value)] {
                                             send_text(kind, value);
                                           },
                                           choices));
  }
  column->addWidget(choices);

  const auto numbers = [](std::span<const double> values, const auto& label_of) {
    std::vector<SelectEntry> entries;
    for (double value : values) entries.push_back({number_text(value), label_of(value)});
    return entries;
  };
  const auto plain_label = [](double value) { return QString::fromStdString(number_text(value)); };

  if (tool_ == editor::EditorTool::Text) {
    QFont size_font = font_for_family(style_.text_font_family);
    size_font.setWeight(QFont::Medium);
    column->addWidget(option_row(
        palette_, QStringLiteral("Size:"),
        option_select(provider_, QStringLiteral("text-size"), QStringLiteral("Font size"), 64,
                      numbers(font_size_choices(), plain_label), number_text(style_.text_font_size),
                      [send_number](const std::string& value) { send_number(StyleKind::TextFontSize, value); }, size_font),
        panel));
    auto* background = new QCheckBox(panel);
    background->setObjectName(QStringLiteral("text-background"));
    background->setAccessibleName(QStringLiteral("Text background"));
    background->setChecked(style_.text_background);
    connect(background, &QCheckBox::clicked, background,
            [on_option = on_option_](bool checked) { on_option(editor::StyleChange::flag(editor::StyleKind::TextBackground, checked)); });
    column->addWidget(option_row(palette_, QStringLiteral("Background:"), background, panel));
  } else if (tool_ == editor::EditorTool::Number) {
    const std::string style = style_.number_style;
    column->addWidget(option_row(
        palette_, QStringLiteral("Starting:"),
        option_select(provider_, QStringLiteral("number-start"), QStringLiteral("Starting number"), 56,
                      numbers(one_to_ten(),
                              [style](double value) { return QString::fromStdString(window::format_number_label(style, value)); }),
                      number_text(style_.number_start_value),
                      [send_number](const std::string& value) { send_number(StyleKind::NumberStartValue, value); }),
        panel));
    std::vector<SelectEntry> sizes;
    for (const auto& size : number_size_choices()) {
      sizes.push_back({std::string(size.value), QString::fromUtf8(size.label.data(), int(size.label.size()))});
    }
    column->addWidget(option_row(
        palette_, QStringLiteral("Size:"),
        option_select(provider_, QStringLiteral("number-size"), QStringLiteral("Number size"), 96, sizes,
                      style_.number_size,
                      [send_text](const std::string& value) { send_text(StyleKind::NumberSize, value); }),
        panel));
  } else if (style_.redact_style != "blackout") {
    column->addWidget(option_row(
        palette_, QStringLiteral("Intensity:"),
        option_select(provider_, QStringLiteral("redact-intensity"), QStringLiteral("Redaction intensity"), 56,
                      numbers(one_to_ten(), plain_label), number_text(style_.redact_intensity),
                      [send_number](const std::string& value) { send_number(StyleKind::RedactIntensity, value); }),
        panel));
  }

  // Closed by a click outside, Escape or the trigger: the flag follows. A
  // panel dropped with a rebuilt bar is not closed and keeps the flag.
  new CloseWatcher(panel, [flags = flags_, id = id_] { (*flags)[id] = false; });
  panel_ = panel;
  panel->adjustSize();
  primitives::show_popup_below(panel, this, 4);
}

QWidget* render_tool_options(const theme::ThemeProvider& provider, const theme::Palette& palette,
                             std::string_view popover_id, QWidget* trigger_icon, const editor::StyleDefaults& style,
                             OptionCallback on_option, std::shared_ptr<PopoverFlags> flags, QWidget* parent) {
  const PopoverSpec* spec = spec_of(popover_id);
  if (spec == nullptr) {
    delete trigger_icon;
    return new QWidget(parent);
  }
  return new ToolOptionsPopover(provider, palette, spec->tool, popover_id, trigger_icon, style, std::move(on_option),
                                std::move(flags), parent);
}

}  // namespace marvokel::toolbar
