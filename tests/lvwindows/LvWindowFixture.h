#pragma once

#include <memory>
#include <ostream>

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/platform/DialogService.h"

/** Readable failure messages for texts. */
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

/** One QApplication for the whole test program. */
void ensureApplication();

/**
 * @brief Window tests: a recording dialog service, a temporary folder and
 * small clips made with the ffmpeg command line.
 */
class LvWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A clip of @p seconds (testsrc picture, sine tone) named @p name in the temporary folder. */
    QString makeClip(const QString &name, int seconds, const QString &size = QStringLiteral("320x240"));
    /** Copies of one short clip: c1.avi .. c<count>.avi. */
    QStringList makeClips(int count);
    QString makeFile(const QString &name, const QByteArray &bytes);
    /** Messages shown so far. */
    QStringList messages() const { return m_dialogs->messages(); }

    std::shared_ptr<RecordingDialogService> m_dialogs;
    QTemporaryDir m_data;
    QTemporaryDir m_dir;
};

/** Spins the event loop until @p done or @p ms pass; returns done(). */
bool waitUntil(const std::function<bool()> &done, int ms = 60000);
