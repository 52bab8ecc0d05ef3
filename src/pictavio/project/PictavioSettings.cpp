/*
 * Reads four integer settings from the store and keeps outputKind within 1..8. A flag key's
 * presence decides the large-picture check, and the store is synced once after every read and
 * write.
 */
#include "pictavio/project/PictavioSettings.h"

#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"

PictavioSettings PictavioSettings::load(SettingsStore &store, QString *error)
{
    PictavioSettings s;
    auto read = [&](const char *name, int defaultValue, int *target) {
        const QString key = QLatin1String(name);
        QString text = store.value(key, QString::number(defaultValue));
        // A stored value of only blanks is replaced, in the store too, by the default.
        if (text.trimmed().isEmpty()) {
            store.setValue(key, QString::number(defaultValue));
            text = QString::number(defaultValue);
        }
        // On a bad number the struct's default stays, and only the first such error is reported.
        if (const std::optional<int> value = DecimalText::toInt(text))
            *target = *value;
        else if (error && error->isEmpty())
            *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    };
    read("peach", 2, &s.peach);
    read("tstep", 6, &s.tstep);
    read("crate", 1, &s.crate);
    read("otype", 1, &s.outputKind);
    // Out-of-range kinds such as 0 or 9 become 1.
    if (s.outputKind < 1 || s.outputKind > 8)
        s.outputKind = 1;
    // Only the presence of this value matters: the check runs on the first start.
    s.largePictureCheck = !store.contains(QStringLiteral("is_process_bigpictures"));
    if (s.largePictureCheck)
        store.setValue(QStringLiteral("is_process_bigpictures"), QStringLiteral("1"));
    store.sync();
    return s;
}
