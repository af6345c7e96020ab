#pragma once

#include "gui/common/WebViewSetup.h"

#include <QApplication>
#include <QTest>

// The information page holds a web view, which needs settings made before the
// application exists (QTEST_MAIN cannot make them).
#define TREVANO_SENSOR_GUI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                                        \
        trevano::WebViewSetup::beforeApplication();                                                          \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
