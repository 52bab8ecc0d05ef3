#pragma once

#include <QString>

/** @brief Exit codes shared by both programs' command lines. */
namespace ExitCode {
constexpr int Success = 0;
/** The work itself failed (conversion, authoring, writing). */
constexpr int Failed = 1;
/** The command line makes no sense (unknown option, bad value, missing argument). */
constexpr int BadArguments = 2;
/** An input cannot be used (missing or unreadable project, video or picture). */
constexpr int BadInput = 3;
/** Stopped by SIGINT or SIGTERM; partial outputs removed. */
constexpr int Interrupted = 130;

/** The table printed by --help. */
QString helpText();
} // namespace ExitCode
