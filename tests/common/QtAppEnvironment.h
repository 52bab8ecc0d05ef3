#pragma once

#include <memory>

#include <QGuiApplication>
#include <gtest/gtest.h>

/** Fonts, pictures and painters need a QGuiApplication (offscreen in tests);
 *  a suite registers this once with AddGlobalTestEnvironment. */
class QtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "orvanta_test";
        static char *argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
