/*
 * Keeps decimal points in C form for this process and for child tools, leaving the other locale
 * settings alone.
 */
#include "NumberLocale.h"

#include <clocale>

namespace NumberLocale {

void useCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

QProcessEnvironment toolEnvironment(QProcessEnvironment from)
{
    const QString all = from.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        for (const char *category :
             {"LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_TIME", "LC_PAPER", "LC_NAME",
              "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            from.insert(QLatin1String(category), all);
        from.remove(QStringLiteral("LC_ALL"));
    }
    // Set after LC_ALL is gone, so nothing in the child's environment outranks it.
    from.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C"));
    return from;
}

} // namespace NumberLocale
