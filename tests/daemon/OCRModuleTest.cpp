#include "daemon/recognition/OCRModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "daemon/platform/TesseractTextRecognizer.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"
#include "support/TempTree.h"
#include "support/TextBlocks.h"
#include "support/TextPicture.h"

namespace marvokel::daemon {
namespace {

using json::Json;

// Answers each pass from a script and keeps the configurations it was given.
class FakeRecognizer final : public TextRecognizer {
 public:
  std::vector<std::string> supported;
  std::vector<std::expected<std::vector<TextObservation>, std::string>> passes;

  std::vector<std::string> supportedLanguages() override { return supported; }
  std::expected<std::vector<TextObservation>, std::string> recognize(const QImage&,
                                                                     const RecognitionConfig& config) override {
    std::lock_guard lock(mutex);
    configs.push_back(config);
    if (configs.size() > passes.size()) return std::vector<TextObservation>{};
    return passes[configs.size() - 1];
  }

  std::mutex mutex;
  std::vector<RecognitionConfig> configs;
};

std::vector<TextObservation> lines(std::vector<std::vector<std::string>> candidates) {
  std::vector<TextObservation> observations;
  for (auto& c : candidates) observations.push_back({std::move(c)});
  return observations;
}

QImage textImage(const QStringList& textLines) { return test::textPicture(textLines); }

class OCRModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::qt_app(); }

  Json call(OCRModule& module, const std::optional<protocol::Params>& params,
            std::chrono::milliseconds wait = test::kQtWait) {
    out.clear();
    module.handle("recognize", params, "r");
    EXPECT_TRUE(test::run_until([&] { return !out.lines().empty(); }, wait));
    return out.single();
  }
  static protocol::Params path(const std::filesystem::path& p) { return {{"imagePath", Json(p.string())}}; }

  std::filesystem::path savePng(const QImage& image, const std::string& name) {
    const auto file = tree / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
  }

  test::TempTree tree;
  test::RecordingLineWriter out;
};

TEST(OCRCandidateRule, FirstCandidateWithACJKIdeographWinsElseTheTopOne) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> observations;
    std::string text;
  };
  const std::vector<Case> cases{
      {"top candidates in order", {{"Hello"}, {"World"}}, "Hello\nWorld"},
      {"Chinese second candidate beats Latin top", {{"Zhong wen", "中文", "中丈"}}, "中文"},
      {"no ideograph: the top one", {{"abc", "abd", "abe"}}, "abc"},
      {"kana alone is not an ideograph", {{"abc", "かな"}}, "abc"},
      {"extension A ideograph counts", {{"x", "㐀x"}}, "㐀x"},
      {"compatibility ideograph counts", {{"x", "豈"}}, "豈"},
      {"just past the ranges does not", {{"x", "\xE4\xB7\x80"}}, "x"},  // U+4DC0, a hexagram
      {"bytes that are no UTF-8 hold none", {{"x", "\xE4\xB6\xC0"}}, "x"},
      {"an observation without candidates gives no line", {{"one"}, {}, {"two"}}, "one\ntwo"},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(collectText(lines(c.observations)), c.text) << c.what;
}

TEST_F(OCRModuleTest, FirstPassUsesTheSupportedPreferredLanguagesInPreferredOrder) {
  auto fake = std::make_shared<FakeRecognizer>();
  OCRModule module(out, fake);
  fake->supported = {"fr-FR", "en-US", "ko-KR", "zh-Hans"};
  EXPECT_EQ(module.firstPassLanguages(), (std::vector<std::string>{"zh-Hans", "en-US", "fr-FR"}));
  fake->supported = {"ko-KR"};
  EXPECT_EQ(module.firstPassLanguages(), std::nullopt);
  fake->supported = {};
  EXPECT_EQ(module.firstPassLanguages(), std::nullopt);
}

TEST_F(OCRModuleTest, SecondPassRunsOnlyWhenTheFirstFindsNothing) {
  const QImage blank(10, 10, QImage::Format_RGB32);
  {
    auto fake = std::make_shared<FakeRecognizer>();
    fake->supported = {"en-US"};
    fake->passes = {lines({{"  \n first pass \n"}})};
    OCRModule module(out, fake);
    EXPECT_EQ(module.performRecognition(blank, {}), "first pass");
  }
  const auto file = savePng(textImage({}), "any.png");
  struct Case {
    const char* what;
    std::vector<std::expected<std::vector<TextObservation>, std::string>> passes;
    std::expected<std::string, std::string> result;
    std::size_t passesRun;
  };
  const std::vector<Case> cases{
      {"pass 1 finds text", {lines({{"Hello"}})}, "Hello", 1},
      {"a Chinese lower candidate wins", {lines({{"Zhong wen", "中文"}, {"ok"}})}, "中文\nok", 1},
      {"pass 1 blank, pass 2 finds text", {lines({{"  "}}), lines({{"Bonjour"}})}, "Bonjour", 2},
      {"both blank", {lines({}), lines({})}, "", 2},
      {"pass 1 fails: no pass 2", {std::unexpected("engine broke")}, std::unexpected("engine broke"), 1},
      {"pass 2 fails", {lines({}), std::unexpected("late failure")}, std::unexpected("late failure"), 2},
  };
  for (const auto& c : cases) {
    auto fake = std::make_shared<FakeRecognizer>();
    fake->supported = {"ja-JP", "en-GB"};
    fake->passes = c.passes;
    OCRModule module(out, fake);
    EXPECT_EQ(module.recognizeText(file.string()), c.result) << c.what;
    ASSERT_EQ(fake->configs.size(), c.passesRun) << c.what;
    EXPECT_EQ(fake->configs[0].languages, (std::vector<std::string>{"en-GB", "ja-JP"})) << c.what;
    EXPECT_FALSE(fake->configs[0].languageCorrection);
    EXPECT_FALSE(fake->configs[0].automaticLanguageDetection);
    if (c.passesRun == 2) {
      EXPECT_EQ(fake->configs[1].languages, std::nullopt);
      EXPECT_TRUE(fake->configs[1].languageCorrection);
      EXPECT_TRUE(fake->configs[1].automaticLanguageDetection);
    }
  }
}

TEST_F(OCRModuleTest, BadRequestsAndUnreadableFilesAreAnsweredWithTheirErrors) {
  auto fake = std::make_shared<FakeRecognizer>();
  OCRModule module(out, fake);
  tree.add({"notes.txt", "folder/"});
  {
    std::ofstream(tree / "notes.txt") << "not a picture at all\n";
  }
  const auto missing = tree / "missing.png";
  const auto error = [](const char* code, const std::string& message) {
    return Json{{"id", "r"}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
  };
  EXPECT_EQ(call(module, std::nullopt), error("INVALID_PARAMS", "Missing imagePath parameter"));
  EXPECT_EQ(call(module, protocol::Params{}), error("INVALID_PARAMS", "Missing imagePath parameter"));
  EXPECT_EQ(call(module, protocol::Params{{"imagePath", Json(42)}}), error("INVALID_PARAMS", "Missing imagePath parameter"));
  EXPECT_EQ(call(module, path(missing)), error("FILE_NOT_FOUND", "Image file not found: " + missing.string()));
  EXPECT_EQ(call(module, path(tree / "notes.txt")), error("OCR_FAILED", "Failed to decode image"));
  EXPECT_EQ(call(module, path(tree / "folder")), error("OCR_FAILED", "Failed to decode image"));
  EXPECT_TRUE(fake->configs.empty());  // nothing reached the recogniser

  fake->passes = {std::unexpected("Tesseract gave up")};
  EXPECT_EQ(call(module, path(savePng(textImage({"x"}), "x.png"))), error("OCR_FAILED", "Tesseract gave up"));
}

TEST(TesseractLanguages, TagsMapToTheInstalledTraineddata) {
  struct Case {
    const char* tag;
    std::optional<std::string_view> language;
  };
  for (const Case& c : std::vector<Case>{{"zh-Hans", "chi_sim"}, {"zh-TW", "chi_tra"}, {"zh-HK", "chi_tra"},
                                         {"en-GB", "eng"}, {"ar", "ara"}, {"ja-JP", "jpn"}, {"ko-KR", std::nullopt}}) {
    EXPECT_EQ(backends::tesseractLanguageFor(c.tag), c.language) << c.tag;
  }
  test::TempTree data;
  data.add({"eng.traineddata", "osd.traineddata", "kor.traineddata", "jpn.traineddata", "readme.txt"});
  backends::TesseractTextRecognizer recognizer(data.root().string());
  EXPECT_EQ(recognizer.installedLanguages(), (std::vector<std::string>{"eng", "jpn", "kor"}));
  EXPECT_EQ(recognizer.supportedLanguages(), (std::vector<std::string>{"en-US", "en-GB", "ja-JP"}));
}

// Tesseract itself, on text that Qt draws. Four languages in each pass take
// seconds alone, and much longer while the whole suite runs.
constexpr std::chrono::milliseconds kTesseractWait{60000};

TEST_F(OCRModuleTest, TesseractReadsTwoLinesOfTextAndNothingFromABlankImage) {
  OCRModule module(out, std::make_shared<backends::TesseractTextRecognizer>());
  const auto text = savePng(textImage({"Invoice number 4721", "Shipped to Berlin today"}), "two-lines.png");
  EXPECT_EQ(call(module, path(text), kTesseractWait),
            (Json{{"id", "r"}, {"success", true}, {"result", {{"text", "Invoice number 4721\nShipped to Berlin today"}}}}));

  const auto blank = savePng(textImage({}), "blank.png");
  EXPECT_EQ(call(module, path(blank), kTesseractWait), (Json{{"id", "r"}, {"success", true}, {"result", {{"text", ""}}}}));
}

TEST_F(OCRModuleTest, ManyRequestsAtOnceAllAnswerAndShareOneEnginePerLanguageSet) {
  auto recognizer = std::make_shared<backends::TesseractTextRecognizer>();
  OCRModule module(out, recognizer);
  const auto text = savePng(textImage({"Invoice number 4721"}), "one-line.png");
  const auto blank = savePng(textImage({}), "blank.png");
  constexpr int kRequests = 6;  // more than one engine could serve at once
  out.clear();
  for (int i = 0; i < kRequests; ++i)
    module.handle("recognize", path(i % 3 == 2 ? blank : text), "r" + std::to_string(i));
  ASSERT_TRUE(test::run_until([&] { return out.lines().size() == kRequests; }, kTesseractWait * 2));
  for (const auto& line : out.lines()) {
    const Json answer = Json::parse(line);
    const int index = std::stoi(answer["id"].get<std::string>().substr(1));
    EXPECT_EQ(answer["result"]["text"], index % 3 == 2 ? "" : "Invoice number 4721") << line;
  }
  // Made once per language and pass, then shared: the same burst again makes none.
  const std::size_t made = recognizer->enginesMade();
  EXPECT_LT(made, std::size_t(kRequests));
  out.clear();
  for (int i = 0; i < kRequests; ++i)
    module.handle("recognize", path(i % 3 == 2 ? blank : text), "s" + std::to_string(i));
  ASSERT_TRUE(test::run_until([&] { return out.lines().size() == kRequests; }, kTesseractWait * 2));
  EXPECT_EQ(recognizer->enginesMade(), made);
}

// Lines as a screen shows them, each in a font made for its script.
struct ScriptLine {
  QString font;
  QString text;
  // Characters only this script writes so, and their forms in the other Chinese script.
  QString own;
  QString other;
};

const ScriptLine kTraditional{"WenQuanYi Micro Hei", "這些內容來自許多用戶的回饋，我們會盡快處理", "這內來許戶饋們會處",
                              "这内来许户馈们会处"};
const ScriptLine kSimplified{"WenQuanYi Micro Hei", "这些内容来自许多用户的反馈，我们会尽快处理", "这内来许户馈们会处",
                             "這內來許戶饋們會處"};
const ScriptLine kJapanese{"IPAGothic", "設定画面で言語を選んでから、アプリを再起動してください", "でをんからアプリてくださ", ""};
const ScriptLine kEnglish{"DejaVu Sans", "Choose the language in Settings, then restart the app", "", ""};

QImage scriptLines(const std::vector<ScriptLine>& lines) {
  QImage image(1000, 40 + 56 * int(lines.size()), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QFont font(lines[i].font);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(24, 52 + 56 * int(i), lines[i].text);
  }
  return image;
}

// How many of the characters of `set` the text holds.
int heldOf(const QString& text, const QString& set) {
  int held = 0;
  for (const QChar c : set) held += text.contains(c) ? 1 : 0;
  return held;
}

TEST_F(OCRModuleTest, TesseractGivesEachLineInItsOwnScript) {
  OCRModule module(out, std::make_shared<backends::TesseractTextRecognizer>());
  const std::vector<std::vector<ScriptLine>> pages = {
      {kTraditional, kSimplified, kJapanese, kEnglish},  // a simplified line after a traditional one
      {kSimplified, kJapanese, kTraditional, kEnglish},
      {kSimplified},
      {kTraditional},
  };
  int n = 0;
  for (const auto& page : pages) {
    const auto file = savePng(scriptLines(page), "scripts-" + std::to_string(++n) + ".png");
    const Json answer = call(module, path(file), kTesseractWait);
    ASSERT_EQ(answer["success"], true) << answer.dump();
    const QStringList got = QString::fromStdString(answer["result"]["text"].get<std::string>()).split('\n');
    ASSERT_EQ(got.size(), qsizetype(page.size())) << answer.dump();
    for (std::size_t i = 0; i < page.size(); ++i) {
      const ScriptLine& expected = page[i];
      const QString& line = got[qsizetype(i)];
      SCOPED_TRACE("page " + std::to_string(n) + ", line " + std::to_string(i + 1) + ": " + line.toStdString());
      if (expected.own.isEmpty()) {
        EXPECT_EQ(line, expected.text);
        continue;
      }
      // Nearly all of its own characters, none of the other script's.
      EXPECT_GE(heldOf(line, expected.own), expected.own.size() - 2);
      EXPECT_EQ(heldOf(line, expected.other), 0);
    }
  }
}

// Beside the tesseract command line given the block's own language: no
// block reads worse, whatever else is installed. Each block also at a small
// size, where the two readings come apart.
struct BlockCase {
  const char* id;
  test::TextBlock (*make)();
};

class OCRAccuracyTest : public OCRModuleTest, public ::testing::WithParamInterface<BlockCase> {
 protected:
  OCRModule module{out, std::make_shared<backends::TesseractTextRecognizer>()};
};

bool installed(const std::string& language) {
  const std::vector<std::string> languages = backends::TesseractTextRecognizer().installedLanguages();
  return std::ranges::find(languages, language) != languages.end();
}

TEST_P(OCRAccuracyTest, ReadsEachBlockAtLeastAsWellAsTheCommandLine) {
  const test::TextBlock block = GetParam().make();
  SCOPED_TRACE(block.name);
  const auto file = savePng(block.image, "block.png");
  const Json answer = call(module, path(file), kTesseractWait);
  ASSERT_EQ(answer["success"], true) << answer.dump();
  const QString ours = QString::fromStdString(answer["result"]["text"].get<std::string>());
  const QString expected = block.lines.join('\n');
  const std::string language = block.cliLanguages;
  if (!installed(language)) {
    EXPECT_EQ(ours, "") << "a script no installed language knows gives no text";
    return;
  }
  const std::optional<QString> cli = test::tesseractCommandLine(file, language, kTesseractWait);
  ASSERT_TRUE(cli) << "the tesseract command line failed";
  const QString& theirs = *cli;
  const double oursRate = test::characterErrorRate(expected, ours);
  const double cliRate = test::characterErrorRate(expected, theirs);
  EXPECT_LE(oursRate, cliRate) << "ours:\n" << ours.toStdString() << "\ncommand line:\n" << theirs.toStdString();
  // The block is one the command line reads, so the comparison means something.
  EXPECT_LT(cliRate, 0.2) << theirs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, OCRAccuracyTest,
    ::testing::Values(BlockCase{"English", [] { return test::englishParagraph(); }},
                      BlockCase{"EnglishSmall", [] { return test::englishParagraph(13); }},
                      BlockCase{"SimplifiedChinese", [] { return test::simplifiedChinese(); }},
                      BlockCase{"SimplifiedChineseSmall", [] { return test::simplifiedChinese(15); }},
                      BlockCase{"TraditionalChinese", [] { return test::traditionalChinese(); }},
                      BlockCase{"TraditionalChineseSmall", [] { return test::traditionalChinese(15); }},
                      BlockCase{"Japanese", [] { return test::japanese(); }},
                      BlockCase{"JapaneseSmall", [] { return test::japanese(15); }},
                      BlockCase{"TableOfFigures", [] { return test::numberTable(); }},
                      BlockCase{"CrampedTableOfFigures", [] { return test::numberTable(true); }},
                      BlockCase{"SignsAndFigures", [] { return test::signsAndFigures(); }},
                      BlockCase{"SignsAndFiguresSmall", [] { return test::signsAndFigures(13); }},
                      BlockCase{"CodeEditor", [] { return test::codeEditor(); }},
                      BlockCase{"CodeEditorSmall", [] { return test::codeEditor(13); }},
                      BlockCase{"Hebrew", [] { return test::hebrew(); }},
                      BlockCase{"HebrewSmall", [] { return test::hebrew(15); }}),
    [](const auto& info) { return std::string(info.param.id); });

// Tesseract's data folder as installed, without some of its languages.
std::filesystem::path dataWithout(const test::TempTree& tree, const std::vector<std::string>& left) {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  const std::filesystem::path installed =
      prefix != nullptr && *prefix != '\0' ? prefix : "/usr/share/tesseract-ocr/5/tessdata";
  const std::filesystem::path folder = tree / "tessdata";
  std::filesystem::create_directories(folder);
  for (const std::string& language : backends::TesseractTextRecognizer().installedLanguages()) {
    if (std::ranges::find(left, language) != left.end()) continue;
    const std::string file = language + ".traineddata";
    std::filesystem::create_symlink(installed / file, folder / file);
  }
  return folder;
}

TEST_F(OCRModuleTest, AScriptOutsideThePreferredLanguagesIsReadInItsOwnPackOrNotAtAll) {
  const test::TextBlock hebrew = test::hebrew();
  const auto page = savePng(hebrew.image, "hebrew.png");
  const auto text = [&](OCRModule& m, const std::filesystem::path& file) {
    const Json answer = call(m, path(file), kTesseractWait);
    return answer["result"]["text"].get<std::string>();
  };
  {
    // Without its pack Hebrew is no text, never Latin or Chinese junk.
    const auto folder = dataWithout(tree, {"heb"});
    OCRModule without(out, std::make_shared<backends::TesseractTextRecognizer>(folder.string()));
    EXPECT_EQ(text(without, page), "");
  }
  if (!installed("heb")) GTEST_SKIP() << "the Hebrew pack is not installed";
  OCRModule module(out, std::make_shared<backends::TesseractTextRecognizer>());
  EXPECT_LT(test::characterErrorRate(hebrew.lines.join('\n'), QString::fromStdString(text(module, page))), 0.1);
  // Beside English the first pass finds text, and the Hebrew lines it cannot read are left out.
  const std::vector<test::DrawnLine> mixed{{"Settings are saved when the window closes", "DejaVu Sans"},
                                           {hebrew.lines[0], "DejaVu Sans"},
                                           {"Press the shortcut again to stop", "DejaVu Sans"}};
  EXPECT_EQ(text(module, savePng(test::drawLines(mixed, 22, 44), "mixed.png")),
            "Settings are saved when the window closes\nPress the shortcut again to stop");
}

}  // namespace
}  // namespace marvokel::daemon
