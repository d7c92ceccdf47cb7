#pragma once
// The QApplication of a widget test program (gtest_main owns main): created on first use, kept
// until the process ends. Run the programs offscreen (QT_QPA_PLATFORM=offscreen, kavro_test QT).
#include <QApplication>
#include <gtest/gtest.h>

namespace testing_support {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "kavro-test";
    static char* argv[] = {name, nullptr};
    // Widget tests never need a display; a run outside CTest gets the same platform.
    if (!QApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: widgets of static test objects may outlive main.
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app ? *app : *static_cast<QApplication*>(QApplication::instance());
}

/// Base of fixtures whose members are widgets: the QApplication exists before they are built.
class QtFixture : public ::testing::Test {
protected:
    QtFixture() { qtApp(); }
};

} // namespace testing_support
