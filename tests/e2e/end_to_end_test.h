#pragma once

// What every end-to-end test starts from: a private display, a home folder of its own, and the
// folder its screenshots go to.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "e2e_harness.h"

namespace e2e {

class EndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    XDisplay display;

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "no Xvfb";
        QDir().mkpath(QStringLiteral(E2E_SCREENSHOT_DIR));
    }
};

}  // namespace e2e
