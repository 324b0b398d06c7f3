// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/chinese_ui.h"

#include <QApplication>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarvelio {

QStringList simplified_chinese_families() {
  // Linux's first, then Windows' own (there on every Windows 10 and 11), which would otherwise
  // leave the CJK glyphs to a fallback that follows the system's locale.
  return {QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("Source Han Sans SC"),
          QStringLiteral("Source Han Sans CN"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("WenQuanYi Zen Hei"),  QStringLiteral("Droid Sans Fallback"),
          QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei")};
}

QTranslator* install_toolkit_translations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

QFont with_chinese_fallback(const QFont& font) {
  // The resolved family, not the requested one: a generic name such as "monospace" is no
  // family of the font database and would hand the Latin glyphs to the fallback too.
  QStringList families{QFontInfo(font).family()};
  for (const QString& family : simplified_chinese_families()) {
    if (!families.contains(family, Qt::CaseInsensitive)) families.append(family);
  }
  QFont result = font;
  result.setFamilies(families);
  return result;
}

void prefer_chinese_fonts() {
  QFont font = QApplication::font();
  QStringList families = simplified_chinese_families();
  families.append(QFontInfo(font).family());
  font.setFamilies(families);
  QApplication::setFont(font);
  // Faces that are absent on most Linux systems or aliased by fontconfig to a Latin-only
  // face, whose CJK glyphs would otherwise come from the locale's preferred CJK font.
  for (const char* face : {"Arial", "Microsoft YaHei UI"}) {
    QStringList substitutes = simplified_chinese_families();
    substitutes.removeAll(QString::fromLatin1(face));
    QFont::insertSubstitutions(QString::fromLatin1(face), substitutes);
  }
}

}  // namespace tarvelio
