#pragma once

#include <QString>

namespace XmlText {
/** @p value escaped for a double-quoted XML attribute (&, <, >, ", '). */
QString attribute(const QString &value);
} // namespace XmlText
