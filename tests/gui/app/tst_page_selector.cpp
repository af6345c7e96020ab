#include "gui/app/PageSelector.h"
#include "gui/common/SkinLibrary.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>

using trevano::PageSelector;
using Selector = PageSelector::Selector;
using MouseEvent = PageSelector::MouseEvent;

Q_DECLARE_METATYPE(Selector)
Q_DECLARE_METATYPE(MouseEvent)

class TestPageSelector : public QObject {
    Q_OBJECT
private slots:
    void pageChange_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("information");
        QTest::newRow("to search") << 0 << "tab1_search_nor"
                                   << "tab1_info_nor";
        QTest::newRow("to information") << 1 << "tab_search_nor"
                                        << "tab_info_nor";
    }
    void pageChange() {
        QFETCH(int, page);
        QFETCH(QString, search);
        QFETCH(QString, information);
        const auto pictures = PageSelector::picturesForPageChange(page);
        QCOMPARE(pictures.search, search);
        QCOMPARE(pictures.information, information);
    }

    // Empty expected name = that picture stays as it is.
    void mouse_data() {
        QTest::addColumn<Selector>("selector");
        QTest::addColumn<MouseEvent>("event");
        QTest::addColumn<int>("activePage");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("information");

        for (int page : {0, 1}) {
            const QByteArray on = page == 0 ? " on search page" : " on information page";
            QTest::newRow("search down" + on)
                << Selector::Search << MouseEvent::Down << page << "tab1_search_sel"
                << "tab1_info_nor";
            QTest::newRow("information down" + on)
                << Selector::Information << MouseEvent::Down << page << "tab_search_nor"
                << "tab_info_sel";
        }
        QTest::newRow("search enter, search active")
            << Selector::Search << MouseEvent::Enter << 0 << "tab1_search_over"
            << "";
        QTest::newRow("search enter, information active")
            << Selector::Search << MouseEvent::Enter << 1 << "tab_search_over"
            << "";
        QTest::newRow("search leave, search active")
            << Selector::Search << MouseEvent::Leave << 0 << "tab1_search_nor"
            << "";
        QTest::newRow("search up, information active")
            << Selector::Search << MouseEvent::Up << 1 << "tab_search_nor"
            << "";
        QTest::newRow("information enter, search active")
            << Selector::Information << MouseEvent::Enter << 0 << ""
            << "tab1_info_over";
        QTest::newRow("information enter, information active")
            << Selector::Information << MouseEvent::Enter << 1 << ""
            << "tab_info_over";
        QTest::newRow("information leave, search active")
            << Selector::Information << MouseEvent::Leave << 0 << ""
            << "tab1_info_nor";
        QTest::newRow("information up, information active")
            << Selector::Information << MouseEvent::Up << 1 << ""
            << "tab_info_nor";
    }
    void mouse() {
        QFETCH(Selector, selector);
        QFETCH(MouseEvent, event);
        QFETCH(int, activePage);
        QFETCH(QString, search);
        QFETCH(QString, information);
        const auto pictures = PageSelector::picturesForMouse(selector, event, activePage);
        QCOMPARE(pictures.search, search);
        QCOMPARE(pictures.information, information);
    }

    // A real click on the information picture switches the page and ends with the
    // pictures of the page change, whatever the order of button-up and click.
    void clickSwitchesPageAndPictures() {
        trevano::ScriptedUserDialogs dialogs;
        trevano::SkinLibrary skin(trevano::test::skinBundlePath(), dialogs);
        QVERIFY(skin.load());
        QWidget window;
        QLabel search(&window), information(&window);
        search.setGeometry(0, 0, 254, 25);
        information.setGeometry(256, 0, 254, 25);
        QTabWidget pager(&window);
        pager.addTab(new QWidget, QStringLiteral("s"));
        pager.addTab(new QWidget, QStringLiteral("i"));
        PageSelector selector(search, information, pager, skin);
        QVERIFY(selector.showInitial());
        window.show();

        QTest::mouseClick(&information, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pager.currentIndex(), 1);
        QCOMPARE(search.pixmap().toImage(), skin.image(QStringLiteral("tab_search_nor")).toImage());
        QCOMPARE(information.pixmap().toImage(), skin.image(QStringLiteral("tab_info_nor")).toImage());

        QTest::mouseClick(&search, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pager.currentIndex(), 0);
        QCOMPARE(search.pixmap().toImage(), skin.image(QStringLiteral("tab1_search_nor")).toImage());
        QCOMPARE(information.pixmap().toImage(), skin.image(QStringLiteral("tab1_info_nor")).toImage());
        QVERIFY(dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestPageSelector)
#include "tst_page_selector.moc"
