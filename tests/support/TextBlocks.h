#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "support/DaemonProcess.h"

namespace marvokel::test {

// A block of text as a screen shows it, what it says, and the languages the
// tesseract command line is given to read it.
struct TextBlock {
  std::string name;
  std::string cliLanguages;
  QStringList lines;
  QImage image;
};

struct DrawnLine {
  QString text;
  QString font;
  QColor colour = QColor(0x20, 0x20, 0x20);
};

// Lines drawn one under the other on a light page, each in its own font.
inline QImage drawLines(const std::vector<DrawnLine>& lines, int pixelSize, int lineHeight, int width = 1000,
                        QColor paper = Qt::white) {
  QImage image(width, 2 * pixelSize + lineHeight * int(lines.size()), QImage::Format_RGB32);
  image.fill(paper);
  QPainter painter(&image);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QFont font(lines[i].font);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(lines[i].colour);
    painter.drawText(24, pixelSize + lineHeight * int(i + 1) - lineHeight / 4, lines[i].text);
  }
  return image;
}

inline TextBlock blockInOneFont(std::string name, std::string cliLanguages, const QString& font, int pixelSize,
                                QStringList lines) {
  std::vector<DrawnLine> drawn;
  for (const QString& line : lines) drawn.push_back({line, font});
  QImage image = drawLines(drawn, pixelSize, pixelSize * 2);
  return {std::move(name), std::move(cliLanguages), std::move(lines), std::move(image)};
}

inline TextBlock englishParagraph(int pixelSize = 18) {
  return blockInOneFont("English paragraph", "eng", "DejaVu Sans", pixelSize,
                        {"Release notes for the spring update of the capture tools.",
                         "Screenshots of a scrolling window are now stitched without seams,",
                         "and recordings keep their sound when the microphone is changed.",
                         "The editor remembers the last arrow colour and the blur strength.",
                         "Uploads retry twice on a slow network before they report a failure.",
                         "Shortcuts can be changed in Settings, under the Keyboard section.",
                         "Thanks to everyone who sent feedback and reported problems to us."});
}

inline TextBlock simplifiedChinese(int pixelSize = 20) {
  return blockInOneFont("Simplified Chinese", "chi_sim", "WenQuanYi Micro Hei", pixelSize,
                        {"我们的软件套件由志愿者维护", "这些内容来自许多用户的反馈", "请在设置中选择语言然后重新启动"});
}

inline TextBlock traditionalChinese(int pixelSize = 20) {
  return blockInOneFont("Traditional Chinese", "chi_tra", "WenQuanYi Micro Hei", pixelSize,
                        {"這些內容來自許多用戶的回饋", "我們的軟體套件由志願者維護", "請在設定中選擇語言然後重新啟動"});
}

inline TextBlock japanese(int pixelSize = 20) {
  return blockInOneFont("Japanese", "jpn", "IPAGothic", pixelSize,
                        {"設定画面で言語を選んでから、アプリを再起動してください", "録画は自動的にデスクトップに保存されます",
                         "スクロールしながら長いページを撮影できます"});
}

inline TextBlock hebrew(int pixelSize = 22) {
  return blockInOneFont("Hebrew", "heb", "DejaVu Sans", pixelSize,
                        {"שלום לכולם וברוכים הבאים", "התוכנה שומרת את התמונות בתיקייה", "אפשר לשנות את הקיצורים בהגדרות"});
}

// A code editor's view: monospace, keywords, strings and comments in colours.
inline TextBlock codeEditor(int pixelSize = 15) {
  const QString mono = "DejaVu Sans Mono";
  const QColor keyword(0x00, 0x33, 0xb3), text(0x20, 0x20, 0x20), comment(0x3d, 0x7a, 0x3d), string(0xa3, 0x15, 0x15);
  const std::vector<DrawnLine> drawn{
      {"#include <vector>", mono, keyword},
      {"// Sums the prices of the cart.", mono, comment},
      {"double total(const std::vector<Item>& items) {", mono, text},
      {"  double sum = 0.0;", mono, text},
      {"  for (const Item& item : items) {", mono, keyword},
      {"    if (item.count > 0) sum += item.price * item.count;", mono, text},
      {"  }", mono, text},
      {"  return sum;  // in euros", mono, text},
      {"}", mono, text},
      {"int main() { return total({{\"tea\", 2, 3.5}}) > 10 ? 1 : 0; }", mono, string},
  };
  QStringList lines;
  for (const DrawnLine& line : drawn) lines << line.text;
  return {"Code editor", "eng", lines, drawLines(drawn, pixelSize, pixelSize * 3 / 2, 1000, QColor(0xfb, 0xfb, 0xf8))};
}

// A 9 x 5 table of figures with signs and per cents, with its borders;
// `cramped`, its cells barely wider and taller than their text.
inline TextBlock numberTable(bool cramped = false) {
  const std::vector<QStringList> rows{
      {"Region", "2023", "2024", "2025", "Change"},   {"North", "1,204", "1,310", "1,288", "-1.7%"},
      {"South", "987", "1,062", "1,143", "+7.6%"},    {"East", "2,450", "2,398", "2,511", "+4.7%"},
      {"West", "1,876", "1,905", "1,840", "-3.4%"},   {"Central", "655", "702", "731", "+4.1%"},
      {"Coast", "1,023", "998", "1,010", "+1.2%"},    {"Islands", "312", "340", "329", "-3.2%"},
      {"Total", "8,507", "8,715", "8,852", "+1.6%"},
  };
  const int kCellWidth = cramped ? 80 : 120, kCellHeight = cramped ? 21 : 30, kPadding = cramped ? 3 : 8;
  constexpr int kLeft = 20, kTop = 20;
  QImage image(2 * kLeft + 5 * kCellWidth, 2 * kTop + int(rows.size()) * kCellHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font("DejaVu Sans");
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(QColor(0x90, 0x90, 0x90));
  for (int r = 0; r <= int(rows.size()); ++r)
    painter.drawLine(kLeft, kTop + r * kCellHeight, kLeft + 5 * kCellWidth, kTop + r * kCellHeight);
  for (int c = 0; c <= 5; ++c)
    painter.drawLine(kLeft + c * kCellWidth, kTop, kLeft + c * kCellWidth, kTop + int(rows.size()) * kCellHeight);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  QStringList lines;
  for (int r = 0; r < int(rows.size()); ++r) {
    for (int c = 0; c < 5; ++c) {
      const QRect cell(kLeft + c * kCellWidth + kPadding, kTop + r * kCellHeight, kCellWidth - 2 * kPadding,
                       kCellHeight);
      painter.drawText(cell, Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight), rows[r][c]);
    }
    lines << rows[r].join(' ');
  }
  return {"Table of figures", "eng", lines, image};
}

// Figures and signs on lines of their own under a heading, as a column of a spreadsheet shows them.
inline TextBlock signsAndFigures(int pixelSize = 18) {
  return blockInOneFont("Signs and figures", "eng", "DejaVu Sans", pixelSize,
                        {"Change since the last quarter", "+7.6%", "-1.7%", "+", "1,204.50", "= 42", "+ 3 - 1"});
}

// English, Chinese in both scripts and Japanese on one page.
inline TextBlock mixedScripts() {
  const std::vector<DrawnLine> drawn{
      {"Choose the language in Settings, then restart the app", "DejaVu Sans"},
      {"这些内容来自许多用户的反馈", "WenQuanYi Micro Hei"},
      {"Recordings are saved to the Desktop folder", "DejaVu Sans"},
      {"我們的軟體套件由志願者維護", "WenQuanYi Micro Hei"},
      {"録画は自動的にデスクトップに保存されます", "IPAGothic"},
      {"Version 4.2 was released on 12 March 2026", "DejaVu Sans"},
  };
  QStringList lines;
  for (const DrawnLine& line : drawn) lines << line.text;
  return {"Mixed scripts", "chi_sim+chi_tra+eng+jpn", lines, drawLines(drawn, 20, 40)};
}

// Edit distance of two texts over their code points, white space left out
// (engines differ in where they put blanks between Chinese characters and
// between the cells of a table), per code point of `expected`.
inline double characterErrorRate(const QString& expected, const QString& read) {
  const auto strip = [](const QString& s) {
    std::vector<char32_t> kept;
    for (const char32_t c : s.toUcs4()) {
      if (!QChar::isSpace(c)) kept.push_back(c);
    }
    return kept;
  };
  const std::vector<char32_t> a = strip(expected), b = strip(read);
  if (a.empty()) return b.empty() ? 0.0 : 1.0;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return double(row[b.size()]) / double(a.size());
}

// What `tesseract <file> - -l <languages>` prints; nothing when it fails or
// outlasts `wait`. One OpenMP thread: its teams only spin on a busy machine,
// and the reading is the same.
inline std::optional<QString> tesseractCommandLine(const std::filesystem::path& file, const std::string& languages,
                                                   std::chrono::milliseconds wait) {
  DaemonProcess cli({"/usr/bin/env", "OMP_THREAD_LIMIT=1", "tesseract", file.string(), "-", "-l", languages});
  cli.closeStdin();
  std::string out;
  while (auto line = cli.readLine(wait)) out += *line + "\n";
  const auto status = cli.waitExit(wait);
  if (!status || !status->exited || status->code != 0) return std::nullopt;
  return QString::fromStdString(out);
}

}  // namespace marvokel::test
