// A scratch folder whose settings file $TARVO_INI names, as the program finds
// it at start; the diskette drives installed during a test are removed after it.
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/scoped_environment.h"
#include "platform/diskette_drives.h"

class DisketteSettingsFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        ini_.emplace("TARVO_INI", File("tarvo.ini"));
    }
    void TearDown() override {
        platform::InstallDiskettes(nullptr);
        ini_.reset();
    }
    std::string File(const std::string& name) const {
        return scratch.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir scratch;

private:
    std::optional<ScopedEnvironment> ini_;
};
