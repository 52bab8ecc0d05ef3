#include "common/platform/SettingsStore.h"

#include <QStringList>

#include "common/platform/TimeText.h"

SettingsStore::SettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zembrik"),
                 QStringLiteral("Orvanta"))
{
}

namespace {

// The INI reader turns an unquoted "a, b" into a list; the programs only ever
// store plain text, so read such a value back as the text it was.
QString asText(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

QString SettingsStore::value(const QString &name, const QString &defaultValue)
{
    const QString stored = asText(m_settings.value(name));
    // An empty value counts as missing: its default is written back.
    if (stored.isEmpty()) {
        m_settings.setValue(name, defaultValue);
        return defaultValue;
    }
    return stored;
}

std::optional<int> SettingsStore::intValue(const QString &name, int defaultValue)
{
    return DecimalText::toInt(value(name, QString::number(defaultValue)));
}

int SettingsStore::intValueOr(const QString &name, int defaultValue)
{
    return intValue(name, defaultValue).value_or(defaultValue);
}

void SettingsStore::setValue(const QString &name, const QString &value)
{
    m_settings.setValue(name, value);
}

void SettingsStore::setValue(const QString &name, int value)
{
    m_settings.setValue(name, QString::number(value));
}

bool SettingsStore::contains(const QString &name) const
{
    return m_settings.contains(name);
}

void SettingsStore::sync()
{
    m_settings.sync();
}
