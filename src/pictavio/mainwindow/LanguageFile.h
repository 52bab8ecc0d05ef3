#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QWidget;

/**
 * @brief A language file: INI text with one section per window, keys naming
 * the window or one of its controls and the text to use ("TForm1.Caption",
 * "TForm1.ToolButton1.Hint", "TForm1.Memo1.lines[0]", "TForm1.RadioGroup1.items[2]").
 */
namespace LanguageFile {

using Section = QHash<QString, QString>;
using Sections = QHash<QString, Section>;

/** Sections of INI text (CR LF or LF lines; ";" comments; keys and section
 *  names as written). */
Sections parse(const QByteArray &text);
/** Sections of a file; empty when it cannot be read. */
Sections read(const QString &fileName);

/** Applies the section named like @p window's object name. Every present key
 *  replaces the text; missing keys and unknown controls change nothing;
 *  the value "fsdef" leaves a memo line as it is. Returns how many texts
 *  were replaced. */
int apply(QWidget *window, const Sections &sections);

} // namespace LanguageFile
