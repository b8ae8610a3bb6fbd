// Scroll capture over the programs people scroll: each shows numbered lines,
// is captured the user's way (the area dragged over its view, auto-scroll,
// Enter) and the stitched picture is read back with tesseract. A capture is
// right when every line is there once, in order, and nothing was said; where
// the content has gaps no frame bridges (pages), also when it stopped, said
// so, and what it kept runs from the first line without a gap or a seam (no
// line cut in half where two frames meet).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/capture/scroll/ScrollCaptureUser.h"
#include "platform/Windows.h"

namespace marvokel::test::scroll_corpus {

using namespace scroll_user;

// A program showing numbered lines, and where to capture it.
struct Source {
  std::unique_ptr<Program> program;
  platform::Rect area;
  // The column of the stitched picture that holds the numbered text.
  int text_left = 0;
  int text_width = 0;
};

// The client area of the first window on screen whose title `matches`.
std::optional<platform::WindowInfo> window_titled(const std::function<bool(const std::string&)>& matches) {
  std::optional<platform::WindowInfo> found;
  wait_until([&] {
    for (const auto& window : platform::listWindows())
      if (window.onScreen() && window.ordinary() && matches(window.title)) found = window;
    return found.has_value();
  });
  return found;
}

std::function<bool(const std::string&)> titled(const std::string& title) {
  return [title](const std::string& t) { return t == title; };
}

// Its chatter on standard error goes nowhere: nobody reads the pipe, and a
// full one would stall it.
std::unique_ptr<Program> start(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {find_on_path("sh"), "-c", "exec \"$@\" 2>/dev/null", "sh"});
  return std::make_unique<Program>(std::move(argv), environment_with({}));
}

void write_lines(const fs::path& file, int lines) {
  std::ofstream out(file);
  for (int i = 1; i <= lines; ++i) out << "Line " << i << "\n";
}

// A PDF of `pages` pages of `per_page` lines "Line N" in Helvetica, each
// page taller than the screen at 96 dpi so that it scrolls before it turns.
void write_pdf(const fs::path& file, int pages, int per_page) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += decimal(4 + 2 * p) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + decimal(pages) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int p = 0; p < pages; ++p) {
    std::string text = "BT /F1 14 Tf 22 TL 50 950 Td ";
    for (int l = 1; l <= per_page; ++l) text += "(Line " + decimal(p * per_page + l) + ") Tj T* ";
    text += "ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 1000] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + decimal(5 + 2 * p) + " 0 R >>");
    objects.push_back("<< /Length " + decimal(static_cast<int>(text.size())) + " >>\nstream\n" + text + "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(file, std::ios::binary) << pdf;
}

// An xterm with a DejaVu Sans Mono face, as the other terminal captures use.
std::vector<std::string> xterm(const std::string& title, std::vector<std::string> more) {
  std::vector<std::string> argv{"xterm", "-geometry", "60x30+80+60", "-fa", "DejaVu Sans Mono", "-fs", "11", "-title", title};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

// A page of `lines` numbered paragraphs for Chromium's app window; `head`
// adds style and script, `top` what comes before the first line, `between`
// what lies after every tenth.
std::string page(int lines, const std::string& head, const std::string& top, const std::string& between) {
  std::string html = "<!doctype html><html><head><meta charset=utf-8><title>scroll-page</title><style>"
                     "body{font:16px 'DejaVu Sans';margin:0 24px;background:#fff;color:#000} p{margin:0;padding:4px 0}</style>" +
                     head + "</head><body>" + top;
  for (int i = 1; i <= lines; ++i) {
    html += "<p>Line " + decimal(i) + "</p>";
    if (i % 10 == 0 && i < lines) html += between;
  }
  return html + "</body></html>";
}

// Numbered paragraphs below a title and a header bar of `height` pixels
// that sticks to the top of the view.
std::string sticky_header_page(int height, const std::string& font) {
  return page(300,
              "<style>header{position:sticky;top:0;height:" + decimal(height) + "px;background:#2b3a55;color:#fff;font:" +
                  font + " 'DejaVu Sans';padding:10px 0 0 8px}</style>",
              "<h1>Notes</h1><header>Contents</header>", "");
}

Source chromium(const fs::path& work, const std::string& html, int top_inset) {
  std::ofstream(work / "page.html") << html;
  Source source;
  source.program = start({"chromium", "--no-sandbox", "--test-type", "--user-data-dir=" + (work / "profile").string(),
                          "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-smooth-scrolling",
                          "--window-position=100,40", "--window-size=900,760",
                          "--app=file://" + (work / "page.html").string()});
  const auto window = window_titled(titled("scroll-page"));
  if (!window) return source;
  // The page's view fills the app window; its scrollbar is left out.
  const auto& b = window->bounds;
  source.area = {b.x, b.y + top_inset, b.width - 16, b.height - top_inset};
  source.text_left = 0;
  source.text_width = 200;
  return source;
}

struct Case {
  const char* name;
  int lines;
  std::function<Source(const fs::path& work)> show;
  // A stop the app tells of is right too: the content has gaps no frame
  // bridges (the grey between two pages).
  bool may_stop = false;
  // Why the case is skipped for now; none: it runs.
  const char* skipped = nullptr;
  // A row that stays in view as the rest scrolls, to be kept once.
  const char* fixed_row = nullptr;
  // With may_stop: how many lines a told stop must have kept at least.
  int kept_at_least = 1;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"ChromiumPlain", 300,
     [](const fs::path& work) { return chromium(work, page(300, "", "", ""), 0); }},
    // The area taken from the top of the view: a title, then a header that
    // scrolls up to the top of the view and stays there.
    {"ChromiumStickyHeader", 300,
     [](const fs::path& work) { return chromium(work, sticky_header_page(30, "18px"), 0); }, false, nullptr,
     "Contents"},
    // The same with a taller bar.
    {"ChromiumTallStickyHeader", 300,
     [](const fs::path& work) { return chromium(work, sticky_header_page(48, "bold 20px"), 0); }, false,
     nullptr, "Contents"},
    // Pictures that are drawn half a second after they come into view,
    // right of the text column.
    {"ChromiumLateLoadingPictures", 300,
     [](const fs::path& work) {
       return chromium(
           work,
           page(300,
                "<style>canvas{display:block;margin:6px 0 6px 260px;background:#ddd}</style><script>"
                "addEventListener('DOMContentLoaded',()=>{const seen=new IntersectionObserver(es=>es.forEach(e=>{"
                "if(!e.isIntersecting)return;seen.unobserve(e.target);setTimeout(()=>{const c=e.target.getContext('2d');"
                "for(let i=0;i<12;i++){c.fillStyle='hsl('+(i*30)+',70%,50%)';c.fillRect(i*25,0,25,120);}},500);}));"
                "document.querySelectorAll('canvas').forEach(c=>seen.observe(c));});</script>",
                "", "<canvas width=300 height=120></canvas>"),
           0);
     }},
    {"Mousepad", 400,
     [](const fs::path& work) {
       write_lines(work / "lines.txt", 400);
       Source source;
       source.program = start({"mousepad", (work / "lines.txt").string()});
       const auto window = window_titled([](const std::string& t) { return t.find("lines.txt") != std::string::npos; });
       if (!window) return source;
       // The text view, below the menu bar (and the bar that warns root), its scrollbar left out.
       const auto& b = window->bounds;
       int top = 0;
       const auto column = platform::grabScreen({b.x + b.width / 2, b.y, 1, b.height}, platform::ExcludedWindows::keep);
       if (column) {
         int white = 0;
         for (int y = 0; y < b.height && white < 100; ++y) {
           white = rgbAt(*column, 0, y) == 0xffffff ? white + 1 : 0;
           if (white == 1) top = y;
         }
       }
       source.area = {b.x, b.y + top + 2, b.width - 16, b.height - top - 8};
       source.text_left = 0;
       source.text_width = 160;
       return source;
     }},
    {"MupdfMultiPagePdf", 240,
     [](const fs::path& work) {
       write_pdf(work / "lines.pdf", 6, 40);
       Source source;
       source.program = start({"mupdf", "-r", "96", (work / "lines.pdf").string()});
       const auto window = window_titled([](const std::string& t) { return t.starts_with("lines.pdf"); });
       if (!window) return source;
       // As large as the screen allows; the page column is what is captured.
       xdotool({"windowmove", decimal(static_cast<int>(window->id)), "0", "0"});
       xdotool({"windowsize", decimal(static_cast<int>(window->id)), "1900", "1000"});
       std::optional<platform::WindowInfo> grown;
       wait_until([&] {
         grown = window_titled([](const std::string& t) { return t.starts_with("lines.pdf"); });
         return grown && grown->bounds.width == 1900;
       });
       if (!grown) return source;
       const auto& b = grown->bounds;
       source.area = {b.x + (b.width - 560) / 2, b.y, 560, b.height};
       source.text_left = 40;
       source.text_width = 200;
       return source;
     },
     // The first frame shows the first page down to line 33.
     true, nullptr, nullptr, 33},
    {"XtermShellOutput", 300,
     [](const fs::path&) {
       Source source;
       source.program = start(xterm(
           "scroll-shell", {"-sb", "-sl", "2000", "-e", "sh", "-c",
                            "i=1; while [ $i -le 300 ]; do echo \"Line $i\"; i=$((i+1)); done; exec sleep 600"}));
       const auto window = window_titled(titled("scroll-shell"));
       if (!window) return source;
       source.area = window->bounds;
       // Back to the first line: the wheel over the terminal scrolls its history.
       const auto& b = window->bounds;
       xdotool({"mousemove", "--sync", decimal(b.x + b.width / 2), decimal(b.y + b.height / 2)});
       xdotool({"click", "--repeat", "150", "--delay", "2", "4"});
       source.text_left = 16;
       source.text_width = 120;
       return source;
     }},
    {"LessWithLineNumbersInXterm", 400,
     [](const fs::path& work) {
       write_lines(work / "lines.txt", 400);
       Source source;
       source.program = start(xterm(
           "scroll-less", {"-xrm", "XTerm*alternateScroll: true", "-e", "less", "-N", (work / "lines.txt").string()}));
       const auto window = window_titled(titled("scroll-less"));
       if (!window) return source;
       // The text rows; less's prompt on the last row is left out.
       const auto& b = window->bounds;
       source.area = {b.x, b.y, b.width, b.height - b.height / 30};
       source.text_left = 0;
       source.text_width = 220;
       return source;
     },
     false, nullptr},
    {"GtkFileChooserList", 800,
     [](const fs::path& work) {
       const fs::path folder = work / "rows";
       fs::create_directories(folder);
       for (int i = 1; i <= 800; ++i) {
         char name[32];
         std::snprintf(name, sizeof name, "Line %03d.txt", i);
         std::ofstream(folder / name) << "";
       }
       Source source;
       source.program = start({"zenity", "--file-selection", "--title", "scroll-chooser", "--filename", folder.string() + "/"});
       const auto window = window_titled(titled("scroll-chooser"));
       if (!window) return source;
       // The list's rows, right of the places and below the column titles, its scrollbar left out.
       const auto& b = window->bounds;
       source.area = {b.x + 160, b.y + 72, b.width - 160 - 16, b.height - 72 - 48};
       source.text_left = 20;
       source.text_width = 200;
       return source;
     }},
};

class ScrollCaptureCorpus : public ::testing::TestWithParam<Case> {};

// A numbered line where two frames were joined badly: a row read as having
// a number, or as a word of "Line", that is not a whole "Line N" row.
bool seam_row(const std::string& row) {
  static const std::regex whole(R"(^\s*(\d+\s+)?Line \d+(\.txt)?\s*$)");
  static const std::regex part(R"(\d|Lin|ine)");
  return std::regex_search(row, part) && !std::regex_match(row, whole);
}

TEST_P(ScrollCaptureCorpus, EveryLineIsKeptOnceInOrderOrTheStopSaysWhatWasKept) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  const Case& c = GetParam();
  if (c.skipped) GTEST_SKIP() << c.skipped;
  ensureApplication();
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered());
  TempTree work;

  Source source = c.show(work.root());
  ASSERT_GT(source.area.width, 0) << c.name << " did not show" << screen_artifact(std::string("scroll-corpus/") + c.name + "-no-window.png");
  // Its first paint before the overlay freezes the screen.
  const auto settled = screen_artifact(std::string("scroll-corpus/") + c.name + "-source.png");

  ScrollCaptureUser user;
  ASSERT_NO_FATAL_FAILURE(user.open_overlay());
  ASSERT_NO_FATAL_FAILURE(user.scroll_through(source.area, notifications, std::string("scroll-corpus/") + c.name));
  const auto ended = screen_artifact(std::string("scroll-corpus/") + c.name + "-ended.png");
  const fs::path stitched = user.save(std::string("scroll-corpus/") + c.name + ".png");
  ASSERT_FALSE(stitched.empty());

  const auto rows = read_column(stitched, source.text_left, source.text_width, work.root());
  std::vector<int> numbers;
  std::vector<std::string> seams;
  const std::regex last_number(R"((\d+)(\.txt)?\s*$)");
  for (const auto& row : rows) {
    std::smatch match;
    if (std::regex_search(row, match, last_number)) numbers.push_back(std::stoi(match[1].str()));
    if (seam_row(row)) seams.push_back(row);
  }
  std::string read;
  for (const auto& row : rows)
    if (!row.empty()) read += "\n  " + row;
  const std::string why = std::string("the stitched picture: ") + stitched.string() + "\n" + ended +
                          "notifications: " + notes_shown(notifications) + "read:" + read.substr(0, 4000);

  std::vector<int> all(static_cast<std::size_t>(c.lines));
  for (int i = 0; i < c.lines; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  const bool stopped = std::any_of(notifications.shown.begin(), notifications.shown.end(),
                                   [](const auto& shown) { return shown.summary == "Scroll Capture Stopped"; });
  if (c.fixed_row) {
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const std::string& row) { return row.find(c.fixed_row) != std::string::npos; }),
              1)
        << why;
  }
  if (!stopped || !c.may_stop) {
    // The whole content, exactly, and nothing said.
    EXPECT_EQ(numbers, all) << why;
    EXPECT_EQ(scroll_notes(notifications), 0) << why;
    return;
  }
  // A stop that was told: what was kept is the content from its first line on,
  // nothing skipped or doubled, and no row torn at a join.
  ASSERT_GE(static_cast<int>(numbers.size()), c.kept_at_least) << why;
  std::vector<int> prefix(all.begin(), all.begin() + static_cast<long>(std::min(numbers.size(), all.size())));
  EXPECT_EQ(numbers, prefix) << why;
  EXPECT_TRUE(seams.empty()) << why;
}

INSTANTIATE_TEST_SUITE_P(Programs, ScrollCaptureCorpus, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace marvokel::test::scroll_corpus
