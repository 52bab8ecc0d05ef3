#pragma once

#include <QStringList>

/** @brief Pictavio's window-less modes: --convert, --make-sample, --help. */
namespace CommandLine {
/** True when @p arguments ask for a command-line mode. */
bool wanted(const QStringList &arguments);
/** Runs it; returns the exit status. */
int run(const QStringList &arguments);
/** The usage text. */
QString usage();
} // namespace CommandLine
