#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "lumevora/burner/BurnEngine.h"

class CancelToken;

/**
 * @brief The burner's command-line modes:
 *   --burn [--device N | --iso FILE] [--volume-id TEXT] [--verify] [--test-write]
 *   --list-devices
 * They write the DVD folder of the last build with the same engine, checks and
 * messages as the burner window. Exit codes (ExitCode): Success written (and
 * matched), Failed the write failed or was cancelled, BadArguments for the
 * options, BadInput when there is nothing to write or no such writer.
 */
struct BurnCommandIo
{
    BurnCommandIo(QTextStream &out_, QTextStream &err_) : out(out_), err(err_) {}

    QTextStream &out;
    QTextStream &err;
    /** Progress lines and the bar; when unset, plain lines go to out. */
    std::function<void(const QString &line)> line;
    std::function<void(const QString &phase, int percent)> progress;
    std::function<void()> done;
    /** Raised (e.g. by SIGINT) to cancel the write half-way. */
    std::shared_ptr<const CancelToken> cancel;
    BurnEngine::Options engine;
    /** Empty: the DVD folder of the last build. */
    QString dvdFolder;
};

/** Arguments start with "--burn". Needs a QCoreApplication. */
int runBurnCommand(const QStringList &arguments, BurnCommandIo &io);
/** Prints the writers libburn sees, "N: name" per line, or says there is none. */
int runListDevices(BurnCommandIo &io);

namespace BurnCommand {
/** data folder + "lumevora/dvd". */
QString dvdFolder();
QString usage();
} // namespace BurnCommand
