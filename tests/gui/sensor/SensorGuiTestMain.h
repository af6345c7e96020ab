#pragma once

#include <QApplication>
#include <QTest>

// The information page holds a web view, so the application must share OpenGL contexts
// from the start (QTEST_MAIN cannot set that attribute before creating the application).
#define TREVANO_SENSOR_GUI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
