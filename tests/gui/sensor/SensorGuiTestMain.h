#pragma once

#include <QApplication>
#include <QTest>

// The application of the information page's tests, at 96 dots per inch like the other
// widget tests that measure the page.
#define TREVANO_SENSOR_GUI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                                        \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
