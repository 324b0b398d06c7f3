// SPDX-License-Identifier: GPL-3.0-or-later
// What makes the toolkit's own parts Chinese: its translations of standard buttons and dialogs,
// and fonts whose CJK glyphs take their Simplified-Chinese forms whatever the system locale.
#pragma once

#include <QFont>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace tarvelio {

// Simplified-Chinese families in order of preference; absent ones are skipped by Qt.
QStringList simplified_chinese_families();

// Loads the toolkit's own zh_CN translations from its translations folder and installs them
// on `app`, which owns the translator. Null when they are not installed.
QTranslator* install_toolkit_translations(QCoreApplication& app);

// `font` as it resolves on this system, then the Simplified-Chinese families for the glyphs it
// lacks. Size, weight and style are kept.
QFont with_chinese_fallback(const QFont& font);

// The application font prefers a Simplified-Chinese family (at the default size), and the
// named faces the window asks for fall back to one too, so that no locale-dependent CJK
// fallback is ever chosen.
void prefer_chinese_fonts();

}  // namespace tarvelio
