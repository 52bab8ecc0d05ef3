#pragma once

#include <QProcessEnvironment>

/**
 * @brief Numbers written and read with a point, whatever the desktop's language.
 *
 * Qt applies the user's locale to the C library when the application object
 * is made. FFmpeg, libburn and the outside tools then read "0.7" as an error
 * under a comma-decimal locale. What a person reads keeps the user's format
 * through QLocale, which does not depend on the C library's locale.
 */
namespace NumberLocale {

/** Puts the C library's numbers back to the C locale; call right after the
 *  Q*Application is made. Everything else of the user's locale stays. */
void useCNumbers();

/** @p from with LC_NUMERIC=C for a child process. A set LC_ALL would win over
 *  it, so its value is given to each other category instead. */
QProcessEnvironment toolEnvironment(QProcessEnvironment from = QProcessEnvironment::systemEnvironment());

} // namespace NumberLocale
