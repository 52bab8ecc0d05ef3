#pragma once

#include <optional>

#include <QSettings>
#include <QString>

/**
 * @brief The shared settings of both programs: string values under the
 * organisation "Zembrik", application "Orvanta", in an INI file.
 *
 * Reading a missing value writes its default first, so the file always shows
 * every value a program uses.
 */
class SettingsStore
{
public:
    SettingsStore();

    /** The stored text; when missing, @p defaultValue is written and returned. */
    QString value(const QString &name, const QString &defaultValue);
    /** The stored number; a missing value writes the default. A stored text
     *  that is not a decimal integer gives std::nullopt (the caller decides). */
    std::optional<int> intValue(const QString &name, int defaultValue);
    /** Like intValue, but falls back to @p defaultValue for a non-number. */
    int intValueOr(const QString &name, int defaultValue);
    void setValue(const QString &name, const QString &value);
    void setValue(const QString &name, int value);
    bool contains(const QString &name) const;
    void sync();

private:
    QSettings m_settings;
};
