#include "app/editor/title_bar/TitleBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <fmt/format.h>

#include "app/editor/title_bar/OptionLists.h"
#include "app/editor/toolbar/ChoiceTables.h"
#include "app/system/hotkeys/ShortcutLabel.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/color_picker/ColorPickerTrigger.h"
#include "app/ui/focus_reveal/FocusReveal.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/primitives/ShortcutText.h"
#include "app/ui/tooltip/HoverTooltip.h"

namespace marvokel::editor {
namespace {

constexpr int kIconSize = 16;

const std::vector<std::string> kColorPalette{"#f43f5e", "#f97316", "#f59e0b", "#22c55e", "#10b981", "#3b82f6",
                                             "#8b5cf6", "#a855f7", "#6366f1", "#64748b", "#000000", "#ffffff"};
const std::vector<std::string> kHighlightPalette{"#FFFF00", "#00FF00", "#FF69B4", "#00BFFF", "#FFA500"};

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The free width between the inset and the cluster: dragging it moves the
// window.
class DragRegion : public QWidget {
 public:
  explicit DragRegion(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editor-title-drag"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr) {
      window()->windowHandle()->startSystemMove();
    }
  }
};

// The control cluster: scrolls sideways when the bar is too narrow, and
// scrolls a control that takes keyboard focus into view
// ("editor-toolbar-scroll").
class ClusterScroll : public QScrollArea {
 public:
  explicit ClusterScroll(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("editor-title-cluster"));
    setProperty("focusRevealState", QStringLiteral("editor-toolbar-scroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { reveal(now); });
  }

  void reveal(QWidget* focused) {
    if (focused == nullptr || widget() == nullptr || !widget()->isAncestorOf(focused)) return;
    const QPoint at = focused->mapTo(widget(), QPoint(0, 0));
    QScrollBar* bar = horizontalScrollBar();
    if (auto start = focus_reveal::reveal_start(bar->value(), viewport()->width(), at.x(), focused->width())) {
      bar->setValue(*start);
    }
  }

  QSize sizeHint() const override {
    if (widget() == nullptr) return QScrollArea::sizeHint();
    return QSize(widget()->sizeHint().width(), kTitleBarHeight);
  }
  QSize minimumSizeHint() const override { return QSize(0, kTitleBarHeight); }
};

// Wraps a child in its focus-reveal element "{template}" with its position.
QWidget* reveal_item(const char* name_template, int position, QWidget* child, QWidget* parent) {
  auto* item = new QWidget(parent);
  item->setObjectName(QString::fromStdString(fmt::format(fmt::runtime(name_template), position)));
  auto* layout = new QHBoxLayout(item);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  child->setParent(item);
  layout->addWidget(child, 0, Qt::AlignCenter);
  child->show();
  return item;
}

class Row {
 public:
  Row(QWidget* parent, const char* name_template) : widget_(new QWidget(parent)), template_(name_template) {
    layout_ = new QHBoxLayout(widget_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kToolbarGap);
    layout_->setAlignment(Qt::AlignCenter);
  }
  void add(QWidget* child) { layout_->addWidget(reveal_item(template_, count_++, child, widget_), 0, Qt::AlignVCenter); }
  QWidget* widget() const { return widget_; }

 private:
  QWidget* widget_;
  QHBoxLayout* layout_;
  const char* template_;
  int count_ = 0;
};

void mark_selected(primitives::KitButton* button, bool selected) {
  button->setProperty("selected", selected);
  if (selected) button->set_look(theme::ButtonLook::accent);
}

void mark_busy(primitives::KitButton* button, bool busy) {
  button->setProperty("busy", busy);
  if (busy) button->setCursor(Qt::BusyCursor);
}

}  // namespace

QString tool_tooltip(EditorTool tool, const config::EditorShortcuts& shortcuts) {
  const auto index = static_cast<std::uint8_t>(tool);
  return QString::fromStdString(primitives::label_with_shortcut(
      toolbar::tool_info(index).label,
      QString::fromStdString(toolbar::tool_shortcut(shortcuts, index)).toUpper().toStdString()));
}

TitleBar::TitleBar(const theme::ThemeProvider& provider, const theme::Palette& palette,
                   toolbar::OptionCallback on_option, ActionCallback on_action, QWidget* parent)
    : QWidget(parent), provider_(provider), palette_(palette), on_option_(std::move(on_option)),
      on_action_(std::move(on_action)), cluster_(new ClusterScroll(this)) {
  setObjectName(QStringLiteral("editor-title-bar"));
  setFixedHeight(kTitleBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kTitleBarPadding, 0, kTitleBarPadding, 0);
  layout->setSpacing(0);
  auto* inset = new QWidget(this);
  inset->setObjectName(QStringLiteral("traffic-light-inset"));
  inset->setFixedWidth(kTrafficLightInset);
  layout->addWidget(inset);
  layout->addWidget(new DragRegion(this), 1);
  // Keeps its place while render swaps its controls out of sight.
  QSizePolicy policy = cluster_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  cluster_->setSizePolicy(policy);
  layout->addWidget(cluster_, 0);
}

TitleBar::~TitleBar() = default;

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kSurface));
}

void TitleBar::render(const TitleBarInputs& inputs) {
  if (built_ && inputs == inputs_) return;
  inputs_ = inputs;
  built_ = true;

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("editor-title-content"));
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kToolbarGap);
  row->addWidget(build_option_row(content), 0, Qt::AlignVCenter);
  row->addWidget(primitives::vertical_divider(palette_, content), 0, Qt::AlignVCenter);
  row->addWidget(build_tool_row(content), 0, Qt::AlignVCenter);
  content->setFixedHeight(kTitleBarHeight);
  content->adjustSize();

  // The old controls may be running the callback that led here: detach them
  // now and let them go once it returns.
  if (QWidget* old = cluster_->takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  // The new controls show only at their final place: shown at once, inside
  // the cluster's old width, the pointer's Enter (and so the tip) would go to
  // whichever control that first layout put under it.
  cluster_->hide();
  cluster_->setWidget(content);
  // The scroll area fills its widget with the window colour; the bar's own shows through.
  content->setAutoFillBackground(false);
  layout()->invalidate();
  layout()->activate();
  cluster_->show();
}

void TitleBar::set_palette(const theme::Palette& palette) {
  if (palette == palette_) return;
  palette_ = palette;
  // The picker was made in the old colours; it goes with the old controls.
  color_trigger_ = nullptr;
  built_ = false;
  render(inputs_);
  update();
}

color_picker::ColorPickerTrigger* TitleBar::color_trigger(QWidget* parent) {
  const bool highlight = inputs_.tool == EditorTool::Highlight;
  const std::string& color = highlight ? inputs_.style.highlight_color : inputs_.style.color;
  if (color_trigger_ && color_trigger_highlight_ == highlight) {
    color_trigger_->setParent(parent);
    color_trigger_->set_color(color);
  } else {
    if (color_trigger_) color_trigger_->deleteLater();
    const auto kind = highlight ? editor::StyleKind::HighlightColor : editor::StyleKind::Color;
    auto handler = std::make_shared<const std::function<void(const std::string&)>>(
        [on_option = on_option_, kind](const std::string& picked) {
          on_option(editor::StyleChange::text(kind, picked));
        });
    color_trigger_ = new color_picker::ColorPickerTrigger(provider_, palette_, color,
                                                          highlight ? kHighlightPalette : kColorPalette,
                                                          std::move(handler), parent);
    color_trigger_->setObjectName(QStringLiteral("editor-color-picker"));
    color_trigger_highlight_ = highlight;
  }
  color_trigger_->set_opacity(highlight ? inputs_.style.highlight_opacity : 1.0);
  return color_trigger_;
}

QWidget* TitleBar::build_option_row(QWidget* parent) {
  Row row(parent, "editor-toolbar-option-{}");
  row.widget()->setObjectName(QStringLiteral("editor-title-options"));
  const editor::StyleDefaults& style = inputs_.style;
  const auto divider = [&] { row.add(primitives::vertical_divider(palette_)); };
  switch (inputs_.tool) {
    case EditorTool::Pen:
    case EditorTool::Rectangle:
    case EditorTool::Circle:
    case EditorTool::Line:
    case EditorTool::Arrow:
      row.add(title_bar::thickness_list(provider_, palette_, style.stroke_width, on_option_, nullptr));
      divider();
      if (inputs_.tool == EditorTool::Arrow) {
        row.add(title_bar::arrow_style_list(provider_, style.arrow_style, on_option_, nullptr));
        divider();
      }
      if (inputs_.tool == EditorTool::Rectangle || inputs_.tool == EditorTool::Circle) {
        row.add(title_bar::shape_fill_list(provider_, style.shape_fill_mode, style.color, on_option_, nullptr));
        divider();
      }
      break;
    case EditorTool::Highlight:
      row.add(title_bar::highlight_opacity_list(provider_, style.highlight_opacity, on_option_, nullptr));
      break;
    case EditorTool::Text:
      row.add(toolbar::render_tool_options(provider_, palette_, toolbar::kTextPopover,
                                           icon::icon_element("type", kIconSize), style, on_option_, flags_));
      divider();
      break;
    case EditorTool::Number:
      row.add(toolbar::render_tool_options(provider_, palette_, toolbar::kNumberPopover,
                                           toolbar::number_style_badge(palette_, style.number_style), style,
                                           on_option_, flags_));
      divider();
      break;
    case EditorTool::Redact:
      row.add(toolbar::render_tool_options(
          provider_, palette_, toolbar::kRedactPopover,
          icon::icon_element(toolbar::redaction_style_icon(style.redact_style, "grid-3x3"), kIconSize), style,
          on_option_, flags_));
      break;
    case EditorTool::Select:
    case EditorTool::Crop:
    case EditorTool::Wallpaper:
      break;
  }
  row.add(color_trigger(nullptr));
  return row.widget();
}

QWidget* TitleBar::build_tool_row(QWidget* parent) {
  Row row(parent, "editor-toolbar-tool-{}");
  row.widget()->setObjectName(QStringLiteral("editor-title-tools"));
  const auto tool_button = [&](EditorTool tool) {
    const toolbar::ToolInfo& info = toolbar::tool_info(static_cast<std::uint8_t>(tool));
    auto* button = primitives::icon_button(provider_, qstring(info.id), info.icon, kIconSize);
    mark_selected(button, inputs_.tool == tool);
    tooltip::appkit_hover_tooltip(button, tool_tooltip(tool, inputs_.shortcuts));
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [on_option = on_option_, tool] { on_option(editor::StyleChange::index(editor::StyleKind::LastTool, static_cast<std::size_t>(tool))); });
    row.add(button);
  };
  const auto action_button = [&](const QString& id, std::string_view icon_name, const QString& tooltip,
                                 TitleBarAction action) {
    auto* button = primitives::icon_button(provider_, id, icon_name, kIconSize);
    tooltip::appkit_hover_tooltip(button, tooltip);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [on_action = on_action_, action] { on_action(action); });
    return button;
  };
  // A 16 px spinner in place of the icon, the button busy.
  const auto spin = [&](primitives::KitButton* button, std::string_view icon_name) {
    QLayout* content = button->content();
    while (QLayoutItem* item = content->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    button->content()->addWidget(
        new icon::Loader(QString::fromStdString(fmt::format("{}-spinner", icon_name)), kIconSize, button), 0,
        Qt::AlignCenter);
    mark_busy(button, true);
  };
  const auto label = [](std::string_view text, std::string_view accelerator) {
    return QString::fromStdString(primitives::label_with_shortcut(text, hotkeys::shortcut_label_compact(accelerator)));
  };

  for (EditorTool tool : {EditorTool::Pen, EditorTool::Highlight, EditorTool::Rectangle, EditorTool::Circle,
                          EditorTool::Line, EditorTool::Arrow, EditorTool::Text, EditorTool::Number,
                          EditorTool::Redact, EditorTool::Select}) {
    tool_button(tool);
  }
  row.add(primitives::vertical_divider(palette_));
  tool_button(EditorTool::Crop);
  tool_button(EditorTool::Wallpaper);

  // The edge picker opens while the secondary modifier is held: Control here.
  auto* capture = action_button(
      QStringLiteral("tool-capture"), "camera",
      QString::fromStdString(primitives::label_with_shortcut(
          "Capture & Attach", fmt::format("hold {} for edge picker", hotkeys::modifier_name("Control")))),
      TitleBarAction::CaptureAttach);
  mark_selected(capture, inputs_.capture_mode);
  row.add(capture);
  row.add(primitives::vertical_divider(palette_));

  auto* undo = action_button(QStringLiteral("undo"), "rotate-ccw", label("Undo", "CommandOrControl+Z"),
                             TitleBarAction::Undo);
  undo->setEnabled(inputs_.can_undo);
  row.add(undo);
  auto* redo = action_button(QStringLiteral("redo"), "rotate-cw", label("Redo", "CommandOrControl+Shift+Z"),
                             TitleBarAction::Redo);
  redo->setEnabled(inputs_.can_redo);
  row.add(redo);

  const std::string_view copy_icon = inputs_.copied ? "check" : "copy";
  auto* copy = action_button(QStringLiteral("action-copy"), copy_icon,
                             label(inputs_.copying ? "Copying\u2026" : "Copy", "CommandOrControl+C"),
                             TitleBarAction::Copy);
  if (inputs_.copying) spin(copy, copy_icon);
  row.add(copy);

  row.add(action_button(QStringLiteral("action-save"), "save", label("Save", "CommandOrControl+S"),
                        TitleBarAction::Save));

  auto* upload = action_button(QStringLiteral("action-cloud"), inputs_.uploaded ? "check" : "cloud-upload",
                               label("Upload to Cloud", inputs_.upload_shortcut), TitleBarAction::Upload);
  if (inputs_.uploading) spin(upload, "loader-2");
  row.add(upload);

  auto* pin = action_button(QStringLiteral("action-pin"), "pin",
                            QString::fromStdString(inputs_.pinning ? "Pinning\u2026" : "Pin Screenshot"),
                            TitleBarAction::Pin);
  if (inputs_.pinning) spin(pin, "pin");
  row.add(pin);
  return row.widget();
}

}  // namespace marvokel::editor
