#include "app/editor/toolbar/OptionList.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/primitives/PopupPlacement.h"

namespace marvokel::toolbar {

OptionList::OptionList(const theme::ThemeProvider& provider, const QString& id, std::string style,
                       const QString& name, QWidget* trigger, std::vector<ListEntry> entries, QWidget* parent)
    : KitButton(provider, parent), provider_(provider), style_(std::move(style)), name_(name),
      entries_(std::move(entries)) {
  setObjectName(id);
  setAccessibleName(name);
  const theme::SelectStyle select = provider_.styles().select(style_);
  setFixedHeight(static_cast<int>(select.field_height.value_or(theme::KitDefaults::kSelectFieldHeight)));
  content()->setContentsMargins(static_cast<int>(select.field_left_padding.value_or(8)), 0, 8, 0);
  content()->addWidget(trigger, 0, Qt::AlignCenter);
  tooltip::appkit_hover_tooltip(this, name);
  connect(this, &QAbstractButton::clicked, this, &OptionList::open_list);
}

void OptionList::open_list() {
  if (list_) {
    list_->close();
    return;
  }
  const theme::SelectStyle select = provider_.styles().select(style_);
  const int padding = static_cast<int>(select.list_padding.value_or(theme::KitDefaults::kSelectListPadding));
  auto* list = new QFrame(this, Qt::Popup);
  list->setAttribute(Qt::WA_DeleteOnClose);
  list->setObjectName(objectName() + QStringLiteral("-list"));
  list->setFrameShape(QFrame::StyledPanel);
  list->setMinimumWidth(static_cast<int>(select.list_min_width.value_or(0)));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(static_cast<int>(select.option_gap.value_or(theme::KitDefaults::kSelectOptionGap)));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ListEntry& entry = entries_[i];
    const QString index = QString::number(i);
    auto* item = new primitives::KitButton(provider_, list);
    item->setObjectName(objectName() + QStringLiteral("-item-") + index);
    item->setCheckable(false);
    auto* row = item->content();
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setSpacing(6);
    auto* mark = entry.picked ? static_cast<QWidget*>(icon::icon_element("check", kCheckSize, item)) : new QWidget(item);
    mark->setFixedSize(kCheckSize, kCheckSize);
    row->addWidget(mark);
    if (entry.preview) {
      QWidget* preview = entry.preview();
      preview->setObjectName(objectName() + QStringLiteral("-content-") + index);
      row->addWidget(preview);
    }
    auto* label = new QLabel(entry.label, item);
    if (entry.font) label->setFont(*entry.font);
    row->addWidget(label);
    connect(item, &QAbstractButton::clicked, this, [this, index] { confirm(index); });
    column->addWidget(item);
  }
  list_ = list;
  list->adjustSize();
  primitives::show_popup_below(list, this, 4);
}

void OptionList::confirm(const QString& index_text) {
  bool ok = false;
  const int index = index_text.toInt(&ok);
  if (list_) list_->close();
  if (!ok || index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  // The handler may rebuild the bar that holds this list: take a copy first.
  const auto handler = entries_[static_cast<std::size_t>(index)].on_click;
  if (handler) handler();
}

}  // namespace marvokel::toolbar
