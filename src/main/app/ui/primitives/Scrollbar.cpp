#include "app/ui/primitives/Scrollbar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace marvokel::primitives {

QString scrollbar_style_sheet() {
  // Lightness 100/255 with no saturation is the grey 100, 100, 100.
  return QStringLiteral(
             "QScrollBar{background:transparent;border:none;margin:0;}"
             "QScrollBar:vertical{width:%1px;}QScrollBar:horizontal{height:%1px;}"
             "QScrollBar::handle{background:rgba(100,100,100,128);border-radius:%2px;margin:%3px;}"
             "QScrollBar::handle:vertical{min-height:24px;}QScrollBar::handle:horizontal{min-width:24px;}"
             "QScrollBar::handle:hover,QScrollBar::handle:pressed{background:rgba(100,100,100,179);}"
             "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}"
             "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
      .arg(kScrollbarThickness)
      .arg((kScrollbarThickness - 2 * kScrollbarThumbInset) / 2)
      .arg(kScrollbarThumbInset);
}

void style_scrollbars(QAbstractScrollArea* area, const QString& id) {
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    bar->setObjectName(id + "-scrollbar");
    bar->setStyleSheet(scrollbar_style_sheet());
  }
}

}  // namespace marvokel::primitives
