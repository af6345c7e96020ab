#include "core/common/DisplayName.h"

#include <QTest>

#include <algorithm>

using trevano::DisplayName;

class TestDisplayName : public QObject {
    Q_OBJECT
private slots:
    void singleLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ordinary name")
            << QStringLiteral("rec_141023_090000_1.mp4") << QStringLiteral("rec_141023_090000_1.mp4");
        QTest::newRow("markup stays literal")
            << QStringLiteral("rec_<b>BOLD<i>ITAL_1.mp4") << QStringLiteral("rec_<b>BOLD<i>ITAL_1.mp4");
        QTest::newRow("accented letters") << QStringLiteral("rec_caf\u00e9_\u00fcber_1.mp4")
                                          << QStringLiteral("rec_caf\u00e9_\u00fcber_1.mp4");
        QTest::newRow("japanese") << QStringLiteral("rec_\u65e5\u672c_1.mp4")
                                  << QStringLiteral("rec_\u65e5\u672c_1.mp4");
        QTest::newRow("hebrew letters") << QStringLiteral("rec_\u05e9\u05dc\u05d5\u05dd.mp4")
                                        << QStringLiteral("rec_\u05e9\u05dc\u05d5\u05dd.mp4");
        QTest::newRow("emoji beyond the first plane")
            << QStringLiteral("rec_\U0001F697_1.mp4") << QStringLiteral("rec_\U0001F697_1.mp4");
        QTest::newRow("joiners in an emoji sequence")
            << QStringLiteral("\U0001F469\u200D\U0001F692 \u0645\u06cc\u200C\u062e\u0648\u0627\u0647\u0645")
            << QStringLiteral("\U0001F469\u200D\U0001F692 \u0645\u06cc\u200C\u062e\u0648\u0627\u0647\u0645");
        QTest::newRow("right-to-left override")
            << QStringLiteral("rec_\u202e4pm.exe.mp4") << QStringLiteral("rec_\\u202E4pm.exe.mp4");
        QTest::newRow("embeddings and pop") << QStringLiteral("\u202aa\u202bb\u202cc\u202dd")
                                            << QStringLiteral("\\u202Aa\\u202Bb\\u202Cc\\u202Dd");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069")
                                  << QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069");
        QTest::newRow("marks") << QStringLiteral("a\u200eb\u200fc\u061cd")
                               << QStringLiteral("a\\u200Eb\\u200Fc\\u061Cd");
        QTest::newRow("line feed") << QStringLiteral("rec_1.mp4\nrec_2.mp4")
                                   << QStringLiteral("rec_1.mp4\\u000Arec_2.mp4");
        QTest::newRow("carriage return and tab")
            << QStringLiteral("a\rb\tc") << QStringLiteral("a\\u000Db\\u0009c");
        QTest::newRow("terminal colour sequence") << QStringLiteral("rec_\x1b[31mRED\x1b[0m.mp4")
                                                  << QStringLiteral("rec_\\u001B[31mRED\\u001B[0m.mp4");
        QTest::newRow("nul, bell and delete") << QString::fromUtf16(u"a\u0000b\u0007c\u007fd", 7)
                                              << QStringLiteral("a\\u0000b\\u0007c\\u007Fd");
        QTest::newRow("C1 sequence introducer and next line")
            << QStringLiteral("a\u009bb\u0085c") << QStringLiteral("a\\u009Bb\\u0085c");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
        QTest::newRow("zero-width space and byte order mark")
            << QStringLiteral("a\u200bb\ufeffc") << QStringLiteral("a\\u200Bb\\uFEFFc");
        QTest::newRow("tag character beyond the first plane")
            << QStringLiteral("a\U000E0041b") << QStringLiteral("a\\U000E0041b");
        QTest::newRow("unpaired surrogate")
            << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("\\uD800x");
        QTest::newRow("backslash stays") << QStringLiteral("a\\u202Eb") << QStringLiteral("a\\u202Eb");
        QTest::newRow("empty") << QString() << QString();
    }
    void singleLine() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayName::singleLine(text), shown);
    }

    void multiLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lines kept") << QStringLiteral("Make database complete\n\nrec_1.mp4: too short")
                                    << QStringLiteral("Make database complete\n\nrec_1.mp4: too short");
        QTest::newRow("override escaped") << QStringLiteral("a\u202eb\nc") << QStringLiteral("a\\u202Eb\nc");
        QTest::newRow("carriage return escaped") << QStringLiteral("a\r\nb") << QStringLiteral("a\\u000D\nb");
        QTest::newRow("escape escaped") << QStringLiteral("\x1b[2Jx") << QStringLiteral("\\u001B[2Jx");
    }
    void multiLine() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayName::multiLine(text), shown);
    }

    // Across the first three planes: a character that is invisible or moves other text
    // comes out as a printable ASCII escape, every other character comes out as it went in.
    void everyCharacterIsShownOrEscaped() {
        for (char32_t code_point = 0; code_point < 0x30000; ++code_point) {
            if (QChar::isSurrogate(code_point))
                continue;
            // Not QString::fromUcs4: it takes a leading U+FEFF for a byte order mark and drops it.
            const QString text = QStringView(QChar::fromUcs4(code_point)).toString();
            const QString shown = DisplayName::singleLine(text);
            const QChar::Category category = QChar::category(code_point);
            const bool hidden =
                (category == QChar::Other_Control || category == QChar::Other_Format ||
                 category == QChar::Separator_Line || category == QChar::Separator_Paragraph) &&
                code_point != 0x200C && code_point != 0x200D;
            const QString where = QString::number(uint(code_point), 16);
            if (!hidden) {
                if (shown != text)
                    QFAIL(qPrintable(where + QStringLiteral(" changed to ") + shown));
                continue;
            }
            const bool printable_ascii =
                std::all_of(shown.begin(), shown.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
            if (!shown.startsWith(QLatin1Char('\\')) || !printable_ascii)
                QFAIL(qPrintable(where + QStringLiteral(" not escaped: ") + shown));
        }
    }
};

QTEST_APPLESS_MAIN(TestDisplayName)
#include "tst_display_name.moc"
