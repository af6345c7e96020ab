#include "gui/app/PageSelector.h"

#include "gui/common/SkinLibrary.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>

namespace trevano {

namespace {

// "tab1_" while the search page is active, "tab_" while the information page is.
QString prefixFor(int active_page) {
    return active_page != 0 ? QStringLiteral("tab_") : QStringLiteral("tab1_");
}

} // namespace

PageSelector::Pictures PageSelector::picturesForPageChange(int new_page) {
    const QString prefix = prefixFor(new_page);
    return {prefix + QStringLiteral("search_nor"), prefix + QStringLiteral("info_nor")};
}

PageSelector::Pictures PageSelector::picturesForMouse(Selector selector, MouseEvent event, int active_page) {
    const QString prefix = prefixFor(active_page);
    if (selector == Selector::Search) {
        switch (event) {
        case MouseEvent::Down:
            return {QStringLiteral("tab1_search_sel"), QStringLiteral("tab1_info_nor")};
        case MouseEvent::Enter:
            return {prefix + QStringLiteral("search_over"), {}};
        case MouseEvent::Leave:
        case MouseEvent::Up:
            return {prefix + QStringLiteral("search_nor"), {}};
        }
    } else {
        switch (event) {
        case MouseEvent::Down:
            return {QStringLiteral("tab_search_nor"), QStringLiteral("tab_info_sel")};
        case MouseEvent::Enter:
            return {{}, prefix + QStringLiteral("info_over")};
        case MouseEvent::Leave:
        case MouseEvent::Up:
            return {{}, prefix + QStringLiteral("info_nor")};
        }
    }
    return {};
}

PageSelector::PageSelector(QLabel& search_selector, QLabel& information_selector, QTabWidget& pager,
                           const SkinLibrary& skin, QObject* parent)
    : QObject(parent)
    , search_selector_(search_selector)
    , information_selector_(information_selector)
    , pager_(pager)
    , skin_(skin) {
    search_selector_.installEventFilter(this);
    information_selector_.installEventFilter(this);
    connect(&pager_, &QTabWidget::currentChanged, this, &PageSelector::tabSearchInfoChange);
}

bool PageSelector::showInitial() {
    if (!skin_.loadBitmap(&search_selector_, QStringLiteral("tab1_search_nor")))
        return false;
    if (!skin_.loadBitmap(&information_selector_, QStringLiteral("tab1_info_nor")))
        return false;
    setActivePage(Page::Search);
    return true;
}

void PageSelector::setActivePage(Page page) {
    pager_.setCurrentIndex(static_cast<int>(page));
}

bool PageSelector::apply(const Pictures& pictures) {
    if (!pictures.search.isEmpty() && !skin_.loadBitmap(&search_selector_, pictures.search))
        return false;
    if (!pictures.information.isEmpty() && !skin_.loadBitmap(&information_selector_, pictures.information))
        return false;
    return true;
}

void PageSelector::tabSearchInfoChange(int new_page) {
    apply(picturesForPageChange(new_page));
}

void PageSelector::imgTabSearchClick() {
    setActivePage(Page::Search);
    // A click ends with the pictures of the active page even when the page did not change.
    apply(picturesForPageChange(pager_.currentIndex()));
}

void PageSelector::imgTabInformationClick() {
    setActivePage(Page::Information);
    apply(picturesForPageChange(pager_.currentIndex()));
}

bool PageSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &search_selector_ && watched != &information_selector_)
        return QObject::eventFilter(watched, event);
    const Selector selector = watched == &search_selector_ ? Selector::Search : Selector::Information;
    const int active_page = pager_.currentIndex();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            apply(picturesForMouse(selector, MouseEvent::Down, active_page));
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        apply(picturesForMouse(selector, MouseEvent::Up, active_page));
        if (static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) {
            if (selector == Selector::Search)
                imgTabSearchClick();
            else
                imgTabInformationClick();
        }
        return true;
    }
    case QEvent::Enter:
        apply(picturesForMouse(selector, MouseEvent::Enter, active_page));
        return false;
    case QEvent::Leave:
        apply(picturesForMouse(selector, MouseEvent::Leave, active_page));
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace trevano
