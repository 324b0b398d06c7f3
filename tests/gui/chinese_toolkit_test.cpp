// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's own parts in Chinese: standard buttons of the real message boxes and the save
// dialog, the fonts the window asks for, and where the save dialog starts.
#include "gui/chinese_ui.h"
#include "gui/dialogs.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tarvelio {
namespace {

// A button's caption without its keyboard mnemonic: "是(&Y)" and "&Yes" read "是" and "Yes".
QString caption(const QAbstractButton* button) {
  QString text = button->text();
  // The bracketed mnemonic has to go first and as a whole. With the bare ampersand removed first,
  // "保存(&S)" would become "保存(S)", which this pattern no longer matches.
  text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
  text.remove(QLatin1Char('&'));
  return text;
}

// Sorted so that the expected lists do not depend on the button order the platform's style picks.
// The order is by character code, so "否" (U+5426) comes before "是" (U+662F).
QStringList captions(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* button : buttons) texts << caption(button);
  texts.sort();
  return texts;
}

// Runs `answer` on the next modal dialog as soon as it is shown, from inside its event loop.
void when_modal_shows(std::function<void(QWidget*)> answer) {
  // A modal dialog blocks its caller until it closes, so this must be called before the code that
  // opens the dialog; the timer then ticks inside the dialog's event loop. The qApp parent keeps
  // the timer alive after this function returns.
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Stopped before answering, so that one call answers one dialog even if `answer` spins an
    // event loop itself. Deletion is deferred because the lambda now running, with `answer` inside
    // it, belongs to this timer's connection.
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

// Gives nullptr when no caption matches, so callers check the result before clicking.
QAbstractButton* button_captioned(const QList<QAbstractButton*>& buttons, const QString& text) {
  for (QAbstractButton* button : buttons) {
    if (caption(button) == text) return button;
  }
  return nullptr;
}

// The real main window with the real boxes, and the toolkit's translations installed for the
// test only.
class ChineseToolkit : public test::WindowTest {
 protected:
  void SetUp() override {
    translator_ = install_toolkit_translations(*qApp);
    // A skip here leaves out the test body, but GoogleTest still calls TearDown(), which therefore
    // has to cope with a null translator_.
    if (!translator_) GTEST_SKIP() << "qtbase_zh_CN.qm is not installed";
  }
  // The application object outlives the test, so the translator is taken off it again; left
  // installed, it would turn captions Chinese in later tests. The base class tears down first,
  // while the translator is still in place.
  void TearDown() override {
    test::WindowTest::TearDown();
    if (translator_) {
      QCoreApplication::removeTranslator(translator_);
      delete translator_;
    }
  }

  QTranslator* translator_ = nullptr;
};

TEST_F(ChineseToolkit, ClearConfirmationAsksYesOrNoAndMessageBoxesSayOk) {
  // Real dialogs are passed in, so the calls below open modal boxes and return only once an armed
  // answer has closed them. That is also why the answers may capture locals by reference.
  open(WindowOptions{.dialogs = std::make_shared<QtDialogs>()});
  window->_log(QStringLiteral("报告"));

  QStringList asked;
  when_modal_shows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    asked = captions(box->buttons());
    // Picked by its standard role, not by caption, so this round only reads the captions.
    // Declining must leave the logged line in the pane.
    box->button(QMessageBox::No)->click();
  });
  window->_clear();
  EXPECT_EQ(asked, (QStringList{"否", "是"}));
  EXPECT_EQ(pane(), QStringLiteral("报告\n"));

  when_modal_shows([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    // This time the button is found by its Chinese caption, which ties "是" to the answer that
    // really empties the pane.
    ASSERT_NE(button_captioned(box->buttons(), QStringLiteral("是")), nullptr);
    button_captioned(box->buttons(), QStringLiteral("是"))->click();
  });
  window->_clear();
  EXPECT_EQ(pane(), QString());

  QStringList told;
  when_modal_shows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    told = captions(box->buttons());
    box->buttons().front()->click();
  });
  window->_show_about();
  EXPECT_EQ(told, (QStringList{"确定"}));
}

TEST_F(ChineseToolkit, SaveDialogSpeaksChineseAndStartsWhereTheUserCanWrite) {
  const test::TempDir scratch;
  SaveFileRequest request;
  // Only a path is made up here; no such directory is created, so the dialog has to start
  // somewhere else.
  request.directory = QString::fromStdString(scratch.file("不存在的目录"));
  request.file_name = QStringLiteral("七星彩分析结果.txt");
  request.default_suffix = QStringLiteral("txt");
  request.filters = {QStringLiteral("文本文件 (*.txt)")};

  QStringList buttons;
  QString started_in;
  when_modal_shows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Reading the buttons this way needs Qt's own widget dialog, whose buttons sit in a
    // QDialogButtonBox child.
    buttons = captions(dialog->findChild<QDialogButtonBox*>()->buttons());
    started_in = dialog->directory().absolutePath();
    dialog->reject();
  });
  QtDialogs dialogs;
  EXPECT_EQ(dialogs.save_file_name(nullptr, request), std::nullopt);
  EXPECT_EQ(buttons, (QStringList{"保存", "取消"}));
  EXPECT_EQ(started_in, QDir(save_start_directory(request.directory)).absolutePath());
  // Needed beside the check above, which would also hold if save_start_directory() simply handed
  // the missing directory back.
  EXPECT_NE(started_in, request.directory);
}

TEST(SaveStartDirectory, FallsBackToDocumentsThenHome) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString app_dir = QStringLiteral("/usr/bin");
  // The predicate stands in for the disk check, so the outcome does not depend on the rights of
  // whoever runs the test. Accepting everything keeps the first choice, accepting only the
  // documents folder moves on to it, and refusing everything ends at home, which is returned even
  // though the predicate refuses it too.
  EXPECT_EQ(save_start_directory(app_dir, [](const QString&) { return true; }), app_dir);
  EXPECT_EQ(save_start_directory(app_dir, [&](const QString& d) { return d == documents; }),
            documents);
  EXPECT_EQ(save_start_directory(app_dir, [](const QString&) { return false; }), QDir::homePath());

  const test::TempDir scratch;
  const QString here = QString::fromStdString(scratch.path().string());
  // The real check on disk: an existing folder passes, while a missing child of it and an empty
  // path both fail.
  EXPECT_TRUE(is_writable_directory(here));
  EXPECT_FALSE(is_writable_directory(here + QStringLiteral("/没有")));
  EXPECT_FALSE(is_writable_directory(QString()));
}

// The families a font's text is drawn with, in order of first use.
QStringList drawn_with(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  // Glyph runs exist only after a line has been laid out. Layout is where Qt picks a face for each
  // character, so the runs name the fonts really used and not just those asked for.
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
  return families;
}

TEST(ChineseFonts, CjkFallbackIsSimplifiedChineseAndTheRestIsKept) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont pane = with_chinese_fallback(fixed);
  const QStringList families = pane.families();
  // Guards front() and mid(1) below, and shows that at least one Chinese family was added after
  // the fixed-width one.
  ASSERT_GE(families.size(), 2);
  EXPECT_EQ(families.front(), QFontInfo(fixed).family());  // a real family, not "monospace"
  EXPECT_EQ(families.mid(1), simplified_chinese_families());
  EXPECT_EQ(pane.pointSizeF(), fixed.pointSizeF());

  // Checked only now, so that the family list above is tested even on machines without the font.
  if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC"))) {
    GTEST_SKIP() << "Noto Sans CJK SC is not installed; the drawn glyphs cannot be checked";
  }
  // Latin from the fixed-width face, the Chinese characters from the SC face.
  const QStringList drawn = drawn_with(pane, QStringLiteral("A值："));
  EXPECT_TRUE(drawn.contains(QFontInfo(fixed).family())) << drawn.join(", ").toStdString();
  EXPECT_TRUE(drawn.contains(QStringLiteral("Noto Sans CJK SC"))) << drawn.join(", ").toStdString();
}

TEST(ChineseFonts, ApplicationAndNamedFacesPreferSimplifiedChinese) {
  const QFont before = QApplication::font();
  // Changes the application font and the substitution table, both shared by the whole process.
  prefer_chinese_fonts();
  const QFont after = QApplication::font();
  // (Drawn only where the face is there to be found: under Wine a glyph run of a face it lacks
  // has no font, and asking for its family crashes.)
  const bool noto = QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC"));
  const QStringList drawn =
      noto ? drawn_with(QFont(QStringLiteral("Arial"), 10), QStringLiteral("值")) : QStringList();
  // Undone before the first expectation, so that a failed assertion cannot leave the changed fonts
  // to later tests. The sample above had to be drawn earlier, while the substitution for Arial was
  // in force.
  QApplication::setFont(before);
  for (const char* face : {"Arial", "Microsoft YaHei UI"}) {
    QFont::removeSubstitutions(QString::fromLatin1(face));
  }

  // The reverse of the result pane's order: here the Chinese face leads and the previous
  // application face moves to the end.
  EXPECT_EQ(after.families().front(), simplified_chinese_families().front());
  EXPECT_EQ(after.families().back(), QFontInfo(before).family());
  EXPECT_EQ(after.pointSizeF(), before.pointSizeF());
  if (noto) {
    ASSERT_EQ(drawn.size(), 1);
    // Case is ignored because QFont keeps substitute names in lower case.
    EXPECT_EQ(drawn.front().compare(QStringLiteral("Noto Sans CJK SC"), Qt::CaseInsensitive), 0)
        << drawn.front().toStdString();
  }
}

TEST(ChineseFonts, ResultPaneUsesTheFixedFontWithChineseFallback) {
  test::InTempFolder in_temp_folder;
  QXCLotteryAnalysisGUI window(
      WindowOptions{.dialogs = std::make_shared<test::RecordingDialogs>()});
  const QFont font = window.findChild<QPlainTextEdit*>(QStringLiteral("txt"))->font();
  // Compares the whole family list, so both the fixed-width face in front and the order of the
  // Chinese faces behind it must match.
  EXPECT_EQ(font.families(),
            with_chinese_fallback(QFontDatabase::systemFont(QFontDatabase::FixedFont)).families());
}

}  // namespace
}  // namespace tarvelio
