#include "core/common/DecimalCommaMode.h"

#include <QLocale>
#include <QTest>

using trevano::DecimalCommaMode;

class TestDecimalCommaMode : public QObject {
    Q_OBJECT
private slots:
    void separator_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::newRow("comma") << QStringLiteral(",") << DecimalCommaMode::Comma;
        QTest::newRow("point") << QStringLiteral(".") << DecimalCommaMode::Point;
        QTest::newRow("two characters starting with comma") << QStringLiteral(",.") << DecimalCommaMode::Point;
        QTest::newRow("arabic separator") << QStringLiteral("\u066B") << DecimalCommaMode::Point;
        QTest::newRow("unreadable") << QStringLiteral(" ") << DecimalCommaMode::Point;
    }
    void separator() {
        QFETCH(QString, separator);
        QFETCH(DecimalCommaMode, mode);
        QCOMPARE(trevano::decimalCommaModeFor(separator), mode);
    }

    void locale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::newRow("German") << QStringLiteral("de_DE") << DecimalCommaMode::Comma;
        QTest::newRow("French") << QStringLiteral("fr_FR") << DecimalCommaMode::Comma;
        QTest::newRow("US English") << QStringLiteral("en_US") << DecimalCommaMode::Point;
        QTest::newRow("Korean") << QStringLiteral("ko_KR") << DecimalCommaMode::Point;
    }
    void locale() {
        QFETCH(QString, locale);
        QFETCH(DecimalCommaMode, mode);
        QCOMPARE(trevano::decimalCommaModeFor(QLocale(locale)), mode);
    }
};

QTEST_GUILESS_MAIN(TestDecimalCommaMode)
#include "tst_decimal_comma_mode.moc"
