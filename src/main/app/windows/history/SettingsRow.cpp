#include "app/windows/history/SettingsRow.h"

#include <QHBoxLayout>
#include <QWidget>

#include "app/ui/primitives/TextStyles.h"

namespace marvokel::history_window {

QWidget* settings_row(const QString& title, const QString& description, QWidget* control,
                      const theme::Palette& palette, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(12);
  layout->addWidget(primitives::title_with_description(title, description, palette), 1);
  layout->addWidget(control, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace marvokel::history_window
