#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTabWidget;

namespace trevano {

class SkinLibrary;

// The two picture tabs above the search/information pager. The pager's own tabs are
// hidden, so these pictures are the only way to switch pages.
class PageSelector : public QObject {
    Q_OBJECT
public:
    enum class Page { Search = 0, Information = 1 };
    enum class Selector { Search, Information };
    enum class MouseEvent { Down, Enter, Leave, Up };

    // Picture names for one event; an empty name leaves that picture unchanged.
    struct Pictures {
        QString search;
        QString information;
        bool operator==(const Pictures&) const = default;
    };

    static Pictures picturesForPageChange(int new_page);
    static Pictures picturesForMouse(Selector selector, MouseEvent event, int active_page);

    PageSelector(QLabel& search_selector, QLabel& information_selector, QTabWidget& pager, const SkinLibrary& skin,
                 QObject* parent = nullptr);

    // Pictures of the active page with the search page made active (first showing).
    // False when a picture is missing; the caller's handler ends there.
    bool showInitial();

    void setActivePage(Page page);

public slots:
    void tabSearchInfoChange(int new_page);
    void imgTabSearchClick();
    void imgTabInformationClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool apply(const Pictures& pictures);

    QLabel& search_selector_;
    QLabel& information_selector_;
    QTabWidget& pager_;
    const SkinLibrary& skin_;
};

} // namespace trevano
