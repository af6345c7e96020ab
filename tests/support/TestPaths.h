#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Locations inside the build tree, seen from a test program in build/tests.
namespace trevano::test {

inline QString programDir() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
}

inline QString skinBundlePath() {
    return programDir() + QStringLiteral("/DovuzAdor.rcc");
}

} // namespace trevano::test
