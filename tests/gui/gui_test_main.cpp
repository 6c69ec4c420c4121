// Runs the GUI tests inside one QApplication, offscreen unless the caller chose a platform.
#include <QApplication>

#include <gtest/gtest.h>

// Under AddressSanitizer: what Qt keeps until the process ends is no leak of ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
