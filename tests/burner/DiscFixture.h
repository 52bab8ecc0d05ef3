#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/** Helpers shared by the burner suites: outside tools and the test discs. */
namespace DiscFixture {

struct ToolResult
{
    int code = -1;
    QString out;
    QString err;
};

ToolResult runTool(const QString &program, const QStringList &args,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
QString debianTool(const QString &name);
/** Empty when every tool is there, else the missing one's name. */
QString missingTool();

/** A DVD folder (with VIDEO_TS and AUDIO_TS) built once per run by
 *  `lumevora --build` from two short generated clips: one title of 3 s
 *  and one of 2 s. Empty (with a failure recorded) when the build fails. */
QString builtDvd();
/** A DVD folder of about 220 MB (one clip repeated), for writes long enough
 *  to be cancelled half-way; it lies in a data folder (…/data/Tollavan/lumevora/dvd). */
QString bigDvd();
/** Copies a folder tree; false on any failure. */
bool copyTree(const QString &from, const QString &to);
/** The hidden files an image is written under in @p folder until complete. */
QStringList partFiles(const QString &folder);
/** The size of the first of them (0 when there is none). */
qint64 partSize(const QString &folder);
/** The environment a child lumevora runs in (its own data folder). */
QProcessEnvironment lumevoraEnvironment(const QString &dataHome);

} // namespace DiscFixture
