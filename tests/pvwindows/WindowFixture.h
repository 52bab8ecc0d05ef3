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
 * small generated pictures.
 */
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Writes @p count pictures p1.png .. (each a different size and colour). */
    QStringList makePictures(int count);
    /** A file that is no picture. */
    QString makeTextFile(const QString &name);

    std::shared_ptr<RecordingDialogService> m_dialogs;
    QTemporaryDir m_dir;
};
