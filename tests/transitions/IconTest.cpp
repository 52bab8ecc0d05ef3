/*
 * Checks that transitionIcons yields 154 images of 16x16 pixels, that building them leaves the
 * TransitionRandom seed as it was, and that more than 100 of them differ.
 */
#include <set>

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "pictavio/transitions/TransitionIcons.h"
#include "pictavio/transitions/TransitionRandom.h"

TEST(TransitionIcons, OneSmallIconPerIndexWithoutTouchingTheRandomSequence)
{
    TransitionRandom::reseed(1234);
    const QList<QImage> icons = transitionIcons();
    EXPECT_EQ(TransitionRandom::seed(), 1234u);
    ASSERT_EQ(icons.size(), 154);
    std::set<QByteArray> distinct;
    for (int i = 0; i < icons.size(); ++i) {
        ASSERT_EQ(icons[i].size(), QSize(16, 16)) << i;
        const QImage rgb = icons[i].convertToFormat(QImage::Format_RGB32);
        // The raw RGB32 bytes serve as the set key, so icons with equal pixels count only once.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(rgb.constBits()), rgb.sizeInBytes()));
    }
    // Directions must be told apart: the icons are not all alike.
    EXPECT_GT(distinct.size(), 100u);
    EXPECT_NE(icons[5], icons[6]);
    EXPECT_NE(icons[151], icons[152]);
}
