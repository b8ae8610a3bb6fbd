#include "app/windows/settings/AboutPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/intents/ShellActions.h"
#include "app/main/AppIcon.h"
#include "app/state/AppContext.h"
#include "app/system/Desktop.h"
#include "app/system/Notification.h"
#include "app/theme/Theme.h"
#include "app/ui/QtText.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/update/UpdateBuild.h"
#include "app/update/UpdateFlow.h"
#include "app/windows/settings/SettingsStyle.h"
#include "app/windows/settings/SettingsWindow.h"

namespace marvokel::settings {
namespace {

constexpr std::string_view kMakerSite = "https://kestrawin.com";
constexpr std::string_view kProductSite = "https://kestrawin.com/marvokel";
constexpr std::string_view kSourceRepository = "https://github.com/Kestrawin/Marvokel";
constexpr std::string_view kUpstreamRepository = "https://github.com/Kestrawin/Nuvex";

// The notes line by line: a final line feed adds no empty line, an empty
// line keeps its height as a no-break space.
QStringList notes_lines(const std::string& notes) {
  QStringList lines = QString::fromStdString(notes).split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) line = QString(QChar(0x00A0));
  }
  return lines;
}

}  // namespace

int download_percent(float progress) {
  const double percent = std::floor(double(progress) * 100.0);
  if (std::isnan(percent)) return 0;
  return static_cast<int>(std::clamp(percent, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

void SettingsWindow::check_for_updates() {
  if (update::check_for_updates(context(), release_check_)) request_render();
}
void SettingsWindow::download_update() {
  update::start_download(context());
  request_render();
}
void SettingsWindow::install_update() { update::install(context()); }
void SettingsWindow::update_status_changed() { request_render(); }

QWidget* build_about_page(SettingsWindow& window) {
  const theme::Palette palette = theme::current_palette(window.context().theme);
  auto& provider = *window.context().theme.provider();
  const QColor text = palette.qcolor(theme::Palette::kText);
  const QColor muted = palette.qcolor(theme::Palette::kMutedText);

  auto* page = new QWidget;
  page->setObjectName("settings-page-about");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QWidget(page);
  auto* header_layout = new QHBoxLayout(header);
  header_layout->setContentsMargins(0, 0, 0, 0);
  header_layout->setSpacing(16);
  QWidget* tile = main::app_icon_element(64, 3, header);
  if (!tile) {
    tile = new QWidget(header);
    tile->setFixedSize(64, 64);
    tile->setStyleSheet(QString("background:%1;border-radius:3px;").arg(palette.qcolor(theme::Palette::kAccent).name()));
    auto* tile_layout = new QVBoxLayout(tile);
    tile_layout->setContentsMargins(16, 16, 16, 16);
    auto* aperture = icon::icon_element("aperture", 32, tile);
    primitives::set_text_color(aperture, palette[theme::Palette::kOnAccent]);
    tile_layout->addWidget(aperture);
  }
  header_layout->addWidget(tile);
  auto* names = new QWidget(header);
  auto* names_layout = new QVBoxLayout(names);
  names_layout->setContentsMargins(0, 0, 0, 0);
  names_layout->setSpacing(2);
  auto* wordmark = styled_label(QString("Marvo<span style='color:%1'>.</span><span style='font-weight:600'>kel</span>")
                                    .arg(palette.qcolor(theme::Palette::kAccent).name()),
                                24, 700, text, names);
  wordmark->setTextFormat(Qt::RichText);
  names_layout->addWidget(wordmark);
  auto* version = styled_label(qs(fmt::format("Version {}", update::build::kAppVersion)), 13, 400, muted, names);
  version->setObjectName("about-version");
  names_layout->addWidget(version);
  header_layout->addWidget(names, 1);
  layout->addWidget(header);
  layout->addSpacing(12);
  layout->addWidget(styled_label(
      "Capture, annotate, record, edit, and share from one focused workspace on your Linux desktop.", 13, 400, muted,
      page));
  layout->addSpacing(16);

  // The update status, read afresh at each render.
  const update::UpdateStatus status = update::status(window.context());
  using Kind = update::UpdateStatus::Kind;
  const Kind kind = status.kind;
  auto* status_row = new QWidget(page);
  auto* status_layout = new QHBoxLayout(status_row);
  status_layout->setContentsMargins(0, 0, 0, 0);
  status_layout->setSpacing(8);
  if (kind == Kind::Checking || kind == Kind::Downloading) {
    status_layout->addWidget(new icon::Loader("about-update-spinner", 16, status_row));
  } else {
    const char* icon_name = kind == Kind::UpToDate || kind == Kind::Ready ? "check-circle"
                            : kind == Kind::Available                      ? "download"
                            : kind == Kind::Failed || kind == Kind::Unavailable ? "alert-circle"
                                                                            : "refresh-cw";
    const QColor colour = kind == Kind::UpToDate      ? kSuccessText
                          : kind == Kind::Failed      ? kDangerText
                          : kind == Kind::Unavailable ? muted
                                                      : text;
    auto* status_icon = icon::icon_element(icon_name, 16, status_row);
    QPalette tint = status_icon->palette();
    tint.setColor(QPalette::WindowText, colour);
    status_icon->setPalette(tint);
    status_layout->addWidget(status_icon);
  }
  const char* line = kind == Kind::Checking      ? "Checking for updates..."
                     : kind == Kind::UpToDate    ? "You are up to date"
                     : kind == Kind::Available   ? "Update available"
                     : kind == Kind::Downloading ? "Downloading update..."
                     : kind == Kind::Ready       ? "Update ready to install"
                     : kind == Kind::Failed      ? "Update check failed"
                     : kind == Kind::Unavailable ? "Automatic updates are not available for this installation"
                                                 : "Check for updates";
  auto* status_line = styled_label(line, 14, 400, text, status_row);
  status_line->setObjectName("about-update-status");
  status_layout->addWidget(status_line, 1);
  if (kind == Kind::Idle || kind == Kind::UpToDate || kind == Kind::Failed) {
    auto* check = primitives::icon_text_button(provider, "about-check-updates", "refresh-cw", 14, "Check", 6, status_row);
    check->set_style_name("settings-secondary");
    QObject::connect(check, &QAbstractButton::clicked, &window, [w = &window] { w->check_for_updates(); });
    status_layout->addWidget(check);
  }
  layout->addWidget(status_row);
  if (kind == Kind::Downloading) {
    const int percent = download_percent(status.progress);
    auto* bar = new QProgressBar(page);
    bar->setObjectName("about-update-progress");
    bar->setRange(0, 100);
    bar->setValue(std::clamp(percent, 0, 100));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    layout->addSpacing(12);
    layout->addWidget(bar);
    auto* percent_label = styled_label(QString("%1%").arg(percent), 12, 400, muted, page);
    percent_label->setObjectName("about-update-percent");
    layout->addWidget(percent_label);
  }
  if (kind == Kind::Available || kind == Kind::Ready) {
    layout->addSpacing(12);
    auto* box = new QWidget(page);
    box->setObjectName("about-update-box");
    box->setStyleSheet(QString("#about-update-box{border:1px solid %1;border-radius:2px;background:rgba(34,197,94,13);}")
                           .arg(palette.qcolor(theme::Palette::kBorder).name()));
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(12, 12, 12, 12);
    box_layout->setSpacing(8);
    box_layout->addWidget(styled_label(qs(fmt::format("Version {} is available", status.version)), 14, 500, text, box));
    if (status.notes) {
      box_layout->addWidget(styled_label("What's New:", 12, 500, text, box));
      auto* notes = new QScrollArea(box);
      notes->setObjectName("about-release-notes");
      notes->setMaximumHeight(128);
      notes->setWidgetResizable(true);
      notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      notes->verticalScrollBar()->setObjectName("about-release-notes-scrollbar");
      auto* lines = new QWidget(notes);
      auto* lines_layout = new QVBoxLayout(lines);
      lines_layout->setContentsMargins(0, 0, 0, 0);
      for (const QString& note : notes_lines(*status.notes)) {
        auto* note_label = styled_label(note, 12, 400, muted, lines);
        note_label->setObjectName("about-release-note");
        lines_layout->addWidget(note_label);
      }
      notes->setWidget(lines);
      box_layout->addWidget(notes);
    }
    layout->addWidget(box);
    layout->addSpacing(12);
    const bool ready = kind == Kind::Ready;
    auto* action = primitives::icon_text_button(provider, ready ? "about-install-update" : "about-download-update",
                                                "download", 14, ready ? "Install Update" : "Download Update", 6, page);
    QObject::connect(action, &QAbstractButton::clicked, &window, [w = &window, ready] {
      if (ready) w->install_update();
      else w->download_update();
    });
    layout->addWidget(action, 0, Qt::AlignLeft);
  }
  if (kind == Kind::Failed) {
    auto* message = styled_label(qs(status.message), 12, 400, kDangerText, page);
    message->setObjectName("about-update-error");
    message->setWordWrap(true);
    layout->addWidget(message);
  }
  layout->addSpacing(16);

  const std::string source = fmt::format("{}/tree/v{}", kSourceRepository, update::build::kAppVersion);
  const struct {
    const char* id;
    const char* icon;
    const char* label;
    std::string url;
  } links[] = {
      {"about-kestrawin", "globe", "Kestrawin website", std::string(kMakerSite)},
      {"about-marvokel", "globe", "Marvokel website", std::string(kProductSite)},
      {"about-source", "code-2", "This version's source", source},
      {"about-upstream", "code-2", "Original Nuvex project", std::string(kUpstreamRepository)},
  };
  for (const auto& link : links) {
    auto* button = primitives::icon_text_button(provider, link.id, link.icon, 16, link.label, 12, page);
    button->set_style_name("muted");
    QObject::connect(button, &QAbstractButton::clicked, &window, [url = link.url] { desktop::open_url(url); });
    layout->addWidget(button, 0, Qt::AlignLeft);
  }
  auto* made = new QWidget(page);
  auto* made_layout = new QHBoxLayout(made);
  made_layout->setContentsMargins(0, 4, 0, 4);
  made_layout->setSpacing(12);
  made_layout->addWidget(icon::icon_element("heart", 16, made));
  made_layout->addWidget(styled_label("Made for people who capture, explain, and share", 13, 400, muted, made), 1);
  layout->addWidget(made);
  layout->addSpacing(16);

  auto* footer = new QWidget(page);
  auto* footer_layout = new QHBoxLayout(footer);
  footer_layout->setContentsMargins(0, 0, 0, 0);
  footer_layout->setSpacing(8);
  const struct {
    const char* id;
    const char* label;
    std::string url;
  } foot[] = {
      {"about-source-button", "Source", source},
      {"about-license", "License", fmt::format("{}/blob/v{}/LICENSE", kSourceRepository, update::build::kAppVersion)},
      {"about-notices", "Notices", fmt::format("{}/blob/v{}/THIRD_PARTY_NOTICES.md", kSourceRepository, update::build::kAppVersion)},
  };
  for (const auto& item : foot) {
    auto* button = primitives::button_from_str(provider, item.id, footer);
    button->content()->addWidget(styled_label(item.label, 12, 500, text, button));
    button->set_style_name("settings-secondary");
    QObject::connect(button, &QAbstractButton::clicked, &window, [url = item.url] { desktop::open_url(url); });
    footer_layout->addWidget(button);
  }
  footer_layout->addStretch(1);
  layout->addWidget(footer);
  layout->addSpacing(16);
  for (const char* notice : {"Marvokel is free software, released under the licence in its source repository.",
                             "It comes with no warranty, to the extent permitted by law.",
                             "Third-party components keep their own licences; see the notices file.",
                             "Marvokel and Kestrawin are names of their respective owners."}) {
    layout->addWidget(styled_label(notice, 11, 400, muted, page));
    layout->addSpacing(4);
  }
  return page;
}

}  // namespace marvokel::settings
